#include "frame/DataModule_Library.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "frame/SessionSettings.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"

TDataModule_Library* DataModule_Library = nullptr;

namespace {

const QString kSetEmpresa = QStringLiteral("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;");

// The role statement cannot bind its name or its password, so both go into the text: the name
// only as a plain word, or the settings could smuggle a second statement in.
bool isPlainRoleName(const QString& name) {
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    return word.match(name).hasMatch();
}
// The password goes in as an Oracle quoted password, which holds anything but a double quote, a
// line break or a NUL: nothing else can end it early.
bool fitsQuotedPassword(const QString& password) {
    for (QChar c : password)
        if (c == u'"' || c == u'\n' || c == u'\r' || c == QChar(0)) return false;
    return true;
}

// "DEFAULT COMPANY" read the way the process reads numbers; 1 when missing or not a number.
double defaultCompany(const db::Connection& connection) {
    const QString text = connection.paramValue(QStringLiteral("DEFAULT COMPANY"));
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    return ok && std::isfinite(value) ? value : 1.0;
}

QStringList designTimeParameters(const frame::SessionSettings& s) {
    return {
        QStringLiteral("SERVER NAME=") + s.serverName,
        QStringLiteral("USER NAME=") + s.userName,
        QStringLiteral("PASSWORD=") + s.password,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

}  // namespace

TDataModule_Library::TDataModule_Library(QString hostFolder)
    : Database1(QStringLiteral("Data_Base")),
      siLangDispatcher_Main(
          {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}, 1),
      hostFolder_(hostFolder.isEmpty() ? frame::executableFolder() : std::move(hostFolder)) {
    const frame::SessionSettings settings = frame::readSessionSettings(hostFolder_);
    Database1.params() = designTimeParameters(settings);
    roleName_ = settings.roleName;
    rolePassword_ = settings.rolePassword;
    Database1.setAfterConnect([this](db::Connection& connection) { Database1AfterConnect(connection); });
    siLangDispatcher_Main.registerClient(&windowsLanguage_);
    ui::setUiLanguage(siLangDispatcher_Main.activeLanguage());
    DataModuleCreate();
}

void TDataModule_Library::WindowsLanguage::languageChanged(int language) { ui::setUiLanguage(language); }

TDataModule_Library::~TDataModule_Library() {
    siLangDispatcher_Main.unregisterClient(&windowsLanguage_);
    // The next data module starts in the dispatcher's first language again.
    ui::setUiLanguage(1);
    Database1.setAfterConnect({});
    // An adopted handle is only released; a session of our own is closed.
    try {
        Database1.close();
    } catch (...) {
        // Nothing useful can be done about a failing close while the module goes away.
    }
}

void TDataModule_Library::DataModuleCreate() {
    const QString path = QDir(hostFolder_).filePath(QString::fromLatin1(kTranslationFileName));
    if (!QFileInfo::exists(path)) return;
    cxLocalizer.load(path);
    cxLocalizer.selectLanguage(1);
    cxLocalizer.setActive(true);
}

void TDataModule_Library::Database1AfterConnect(db::Connection& connection) {
    if (!isPlainRoleName(roleName_))
        throw db::DatabaseError("The role name in the settings is not a plain name: " +
                                roleName_.toStdString());
    if (!fitsQuotedPassword(rolePassword_))
        throw db::DatabaseError(
            "A senha do papel nas configurações não pode conter aspas duplas (\") nem "
            "quebras de linha.");

    db::Query query(connection.alias());

    // 1. The role. Without a configured password the role is set as one that needs none.
    {
        const QString secretPart = QStringLiteral(" IDENTIFIED BY \"") + rolePassword_ + u'"';
        QString statement = QStringLiteral("SET ROLE ") + roleName_;
        if (!rolePassword_.isEmpty()) statement += secretPart;
        query.setSql({statement});
        try {
            query.execSql();
        } catch (const db::DatabaseError& e) {
            query.setSql({});
            // The engine never quotes the password; the error leaves with the engine's text alone,
            // and should a layer in between ever attach the statement, its secret part is cut out.
            std::string text = e.what();
            if (!rolePassword_.isEmpty()) {
                const std::string secret = secretPart.toStdString();
                for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
                    text.erase(at, secret.size());
            }
            throw db::DatabaseError(text, e.code());
        }
        query.setSql({});
    }

    // 2. The session's national-language settings.
    query.setSql({QStringLiteral("BEGIN DUDEV.SET_NLS_PARAMETERS; END;")});
    query.execSql();

    // 3. The company.
    query.setSql({kSetEmpresa});
    query.paramByName(QStringLiteral("empresa")).setAsFloat(defaultCompany(connection));
    query.execSql();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    db::Query query(Database1.alias());
    query.setSql({kSetEmpresa});
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSql();
}
