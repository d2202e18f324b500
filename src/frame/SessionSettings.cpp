#include "frame/SessionSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace frame {

namespace {

// QSettings reads an unquoted value holding commas as a list; a password may hold commas.
QString entry(const QSettings& file, const char* key) {
    const QVariant v = file.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
    return v.toString();
}

void fromEnvironment(const char* name, QString& target) {
    if (qEnvironmentVariableIsSet(name)) target = qEnvironmentVariable(name);
}

}  // namespace

QString executableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // A library loaded by a host without a Qt application object: ask the kernel where the
    // running program lives.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

SessionSettings readSessionSettings(const QString& folder) {
    SessionSettings s;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kSettingsFileName));
    if (QFileInfo::exists(path)) {
        const QSettings file(path, QSettings::IniFormat);
        s.serverName = entry(file, "database/server");
        s.userName = entry(file, "database/user");
        s.password = entry(file, "database/password");
        s.roleName = entry(file, "database/role");
        s.rolePassword = entry(file, "database/role_password");
    }
    fromEnvironment("SOLICITACAO_DB_SERVER", s.serverName);
    fromEnvironment("SOLICITACAO_DB_USER", s.userName);
    fromEnvironment("SOLICITACAO_DB_PASSWORD", s.password);
    fromEnvironment("SOLICITACAO_ROLE", s.roleName);
    fromEnvironment("SOLICITACAO_ROLE_PASSWORD", s.rolePassword);
    if (s.roleName.trimmed().isEmpty()) s.roleName = QStringLiteral("DUDEV_USER");
    return s;
}

}  // namespace frame
