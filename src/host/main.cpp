// solicitacao-host: the program that loads the purchase-requisition module the way the ERP does.
// It opens a session of the embedded engine as a user, leaves the session parameters in the
// session table, loads libsolicitacao.so, hands it the session with DBSync and opens the screen
// with executa_solicitacao2; LibExit and unloading end it.

#include <dlfcn.h>
#include <libpq-fe.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/Errors.h"
#include "server/Session.h"
#include "solicitacao/solicitacao.h"

namespace {

constexpr const char* kListWindowClass = "TF_Solicitacao_Compra2_Novo";
const QString kTitle = QStringLiteral("Solicitação de Compra");

// One clear line on standard error: everything a person needs when the host cannot start.
[[noreturn]] void fail(const QString& text) {
    std::fprintf(stderr, "solicitacao-host: %s\n", text.simplified().toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

QString defaultDatabase() {
    const QString named = qEnvironmentVariable("SOLICITACAO_DB");
    if (!named.isEmpty()) return named;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("solicitacao/demo.db"));
}

QString defaultModule() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libsolicitacao.so"));
    if (QFileInfo::exists(beside)) return beside;
    return QStringLiteral(SOLICITACAO_MODULE_BUILD_PATH);
}

// The role a PostgreSQL connection string logs in as, in upper case as the module names its users;
// empty when it names none (or cannot be read: opening the session says why).
QString connectionRole(const QString& target) {
    if (!server::isConnectionString(target.toStdString())) return {};
    PQconninfoOption* options = PQconninfoParse(target.toUtf8().constData(), nullptr);
    if (!options) return {};
    QString role;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::string_view(o->keyword) == "user" && o->val) role = QString::fromUtf8(o->val).toUpper();
    PQconninfoFree(options);
    return role;
}

// Reads a password from the terminal without echoing it; none when there is no terminal.
std::optional<std::string> promptPassword(const QString& user) {
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    std::fprintf(stderr, "Senha de %s: ", user.toLocal8Bit().constData());
    std::fflush(stderr);
    termios before{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        termios silent = before;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
    std::fprintf(stderr, "\n");
    return password;
}

// Opens the session as the user. The password comes from SOLICITACAO_DB_PASSWORD; when that is not
// set and the engine refuses the user without one, it is asked for on the terminal.
std::unique_ptr<server::Session> openSession(const QString& file, const QString& user,
                                             std::optional<std::string>& password) {
    if (!server::isConnectionString(file.toStdString()) && !QFileInfo(file).isFile())
        fail(QStringLiteral("o banco de dados %1 não existe.").arg(file));
    server::SessionOptions options;
    options.user = user.toStdString();
    if (qEnvironmentVariableIsSet("SOLICITACAO_DB_PASSWORD"))
        password = qEnvironmentVariable("SOLICITACAO_DB_PASSWORD").toStdString();
    options.password = password;
    try {
        return server::Session::open(file.toStdString(), options);
    } catch (const server::DatabaseError& e) {
        const bool refused = e.code() == 1017;
        if (refused && !password) {
            if (auto typed = promptPassword(user)) {
                password = typed;
                options.password = typed;
                try {
                    return server::Session::open(file.toStdString(), options);
                } catch (const server::DatabaseError& again) {
                    fail(QStringLiteral("não foi possível entrar em %1 como %2: %3")
                             .arg(file, user, QString::fromUtf8(again.what())));
                }
            }
        }
        fail(QStringLiteral("não foi possível entrar em %1 como %2: %3")
                 .arg(file, user, QString::fromUtf8(e.what())));
    }
}

// The host's own session context, as the ERP's login leaves it.
void prepareSession(server::Session& session, int company) {
    session.execute("BEGIN DUDEV.SET_NLS_PARAMETERS; END;");
    server::Binds binds;
    binds.set("empresa", server::Value::real(company));
    session.execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", binds);
}

// The session parameters the module takes over in DBSync. The password is never among them.
void leaveSessionParameters(server::Session& session, const QString& file, const QString& user, int company,
                            int language) {
    const std::pair<const char*, QString> rows[] = {
        {"SERVER NAME", file},
        {"USER NAME", user},
        {"DEFAULT COMPANY", QString::number(company)},
        {"LANGUAGE", QString::number(language)},
    };
    std::int64_t order = 0;
    for (const auto& [name, value] : rows) {
        server::Binds binds;
        binds.set("name", server::Value::text(std::string("*BDE*") + name));
        binds.set("n_value", server::Value::integer(++order));
        binds.set("c_value", server::Value::text(value.toStdString()));
        session.execute(
            "INSERT INTO dudev.dudev_session (name, n_value, c_value) VALUES (:name, :n_value, :c_value)",
            binds);
    }
}

// The module's three functions, loaded and resolved.
struct Module {
    void* library = nullptr;
    SolicitacaoDBSyncFn dbSync = nullptr;
    SolicitacaoExecutaFn executa = nullptr;
    SolicitacaoLibExitFn libExit = nullptr;
};

Module loadModule(const QString& path) {
    Module m;
    m.library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m.library)
        fail(QStringLiteral("não foi possível carregar o módulo %1: %2")
                 .arg(path, QString::fromLocal8Bit(::dlerror())));
    m.dbSync = reinterpret_cast<SolicitacaoDBSyncFn>(::dlsym(m.library, "DBSync"));
    m.executa = reinterpret_cast<SolicitacaoExecutaFn>(::dlsym(m.library, "executa_solicitacao2"));
    m.libExit = reinterpret_cast<SolicitacaoLibExitFn>(::dlsym(m.library, "LibExit"));
    if (!m.dbSync || !m.executa || !m.libExit)
        fail(QStringLiteral("o módulo %1 não exporta DBSync, executa_solicitacao2 e LibExit.").arg(path));
    return m;
}

// The error of the module's last call, shown as the host shows its own errors; true when there was
// one. Without a screen (--screenshot) it goes to standard error only.
bool moduleFailed(const QString& during, bool showBox) {
    const QString text = qApp->property(SOLICITACAO_ERROR_PROPERTY).toString();
    if (text.isEmpty()) return false;
    std::fprintf(stderr, "solicitacao-host: %s: %s\n", during.toLocal8Bit().constData(),
                 text.simplified().toLocal8Bit().constData());
    if (showBox) QMessageBox::critical(nullptr, kTitle, during + QStringLiteral(":\n") + text);
    return true;
}

// Saves a picture of the list window once it has painted its first page, then closes it. Any other
// window that asks for the person meanwhile (a warning, an error) is reported and closed, as there
// is nobody to answer it.
class Screenshot : public QObject {
  public:
    explicit Screenshot(QString file) : file_(std::move(file)) {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(50);
    }
    bool saved() const { return saved_; }
    bool finished() const { return finished_; }
    const QString& problem() const { return problem_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_ = true;
        return QObject::eventFilter(watched, event);
    }

  private:
    static QWidget* listWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() &&
                QLatin1String(w->metaObject()->className()) == QLatin1String(kListWindowClass))
                return w;
        return nullptr;
    }

    void finish() {
        finished_ = true;
        timer_.stop();
    }

    void poll() {
        if (finished_) return;
        QWidget* window = listWindow();
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
            QString text = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
            problem_ = QStringLiteral("a janela \"%1\" pediu uma resposta: %2")
                           .arg(QLatin1String(modal->metaObject()->className()), text);
            modal->close();
            return;
        }
        if (++ticks_ > 20 * 120) {
            problem_ = QStringLiteral("a janela da lista não apareceu em 2 minutos.");
            finish();
            QApplication::quit();
            return;
        }
        if (!window || !window->windowHandle() || !window->windowHandle()->isExposed()) return;
        if (watched_ != window) {
            watched_ = window;
            window->installEventFilter(this);
            window->update();
            return;
        }
        // The grid reads its first page from zero-delay timers after the window shows: a few turns
        // of the event loop after its first paint it has them.
        if (!painted_ || ++settled_ < 4) return;
        saved_ = window->grab().save(file_, "PNG");
        if (!saved_) problem_ = QStringLiteral("não foi possível gravar %1.").arg(file_);
        finish();
        window->close();
    }

    QString file_;
    QTimer timer_;
    QPointer<QWidget> watched_;
    bool painted_ = false;
    int settled_ = 0;
    int ticks_ = 0;
    bool saved_ = false;
    bool finished_ = false;
    QString problem_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solicitacao-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Carrega o módulo Solicitação de Compra como o ERP o carrega e abre a sua tela."));
    parser.addHelpOption();
    const QCommandLineOption dbOption(
        QStringLiteral("db"),
        QStringLiteral("O banco de dados: um arquivo, ou uma cadeia de conexão do "
                       "PostgreSQL (postgresql://... ou host=... dbname=...; a "
                       "senha vem de PGPASSWORD ou do arquivo de senhas) "
                       "(padrão: %1).")
            .arg(defaultDatabase()),
        QStringLiteral("FILE|URI"), defaultDatabase());
    const QCommandLineOption userOption(
        QStringLiteral("user"),
        QStringLiteral("O usuário da sessão (padrão: o papel que a cadeia de conexão do PostgreSQL nomeia, "
                       "senão DUDEV). A senha vem de SOLICITACAO_DB_PASSWORD ou é pedida no terminal."),
        QStringLiteral("NAME"), QStringLiteral("DUDEV"));
    const QCommandLineOption languageOption(
        QStringLiteral("language"), QStringLiteral("Idioma: 1 português, 2 espanhol, 3 inglês (padrão: 1)."),
        QStringLiteral("1|2|3"), QStringLiteral("1"));
    const QCommandLineOption companyOption(QStringLiteral("company"),
                                           QStringLiteral("A empresa da sessão (padrão: 1)."),
                                           QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption modelessOption(QStringLiteral("modeless"),
                                            QStringLiteral("Abre a tela sem modo; o host continua aberto."));
    const QCommandLineOption noSyncOption(
        QStringLiteral("no-sync"),
        QStringLiteral("Não chama DBSync: o módulo entra no banco por conta própria, com o solicitacao.ini "
                       "ou o ambiente (SOLICITACAO_DB_SERVER etc.); --db e --user, quando dados, valem "
                       "sobre eles."));
    const QCommandLineOption moduleOption(
        QStringLiteral("module"), QStringLiteral("O módulo a carregar (padrão: %1).").arg(defaultModule()),
        QStringLiteral("PATH"), defaultModule());
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Grava um PNG da janela da lista depois que ela mostra a primeira página e a fecha."),
        QStringLiteral("FILE"));
    parser.addOptions({dbOption, userOption, languageOption, companyOption, modelessOption, noSyncOption,
                       moduleOption, screenshotOption});
    if (!parser.parse(QCoreApplication::arguments())) fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        fail(QStringLiteral("argumento desconhecido: %1").arg(parser.positionalArguments().first()));

    const QString target = parser.value(dbOption);
    const QString file =
        server::isConnectionString(target.toStdString()) ? target : QFileInfo(target).absoluteFilePath();
    // A server's connection string that names a role is that role's login: it is the user unless
    // another is asked for (DUDEV, the schemas' owner, has no password there).
    const QString role = connectionRole(target);
    const QString user =
        parser.isSet(userOption) || role.isEmpty() ? parser.value(userOption).toUpper() : role;
    bool ok = false;
    const int language = parser.value(languageOption).toInt(&ok);
    if (!ok || language < 1 || language > 3) fail(QStringLiteral("--language deve ser 1, 2 ou 3."));
    const int company = parser.value(companyOption).toInt(&ok);
    if (!ok || company < 1) fail(QStringLiteral("--company deve ser um número inteiro positivo."));
    const bool modeless = parser.isSet(modelessOption);
    const bool sync = !parser.isSet(noSyncOption);
    const QString screenshotFile = parser.value(screenshotOption);
    const bool headless = !screenshotFile.isEmpty();

    std::unique_ptr<server::Session> session;
    if (sync) {
        std::optional<std::string> password;
        session = openSession(file, user, password);
        // A PostgreSQL connection string may name the role it logs in as, and the server then knows
        // the session by that role: its companies, rights and name are that role's. Going on under
        // another user's name would show the screen with none of that user's companies.
        if (session->user() != user.toStdString())
            fail(
                QStringLiteral("a cadeia de conexão entra no PostgreSQL como %1, não como %2: tire o usuário "
                               "da cadeia de conexão (a sessão entra então como %2) ou use --user %1.")
                    .arg(QString::fromStdString(session->user()), user));
        try {
            prepareSession(*session, company);
            leaveSessionParameters(*session, file, user, company, language);
        } catch (const std::exception& e) {
            fail(QStringLiteral("não foi possível preparar a sessão: %1").arg(QString::fromUtf8(e.what())));
        }
    } else {
        // Without DBSync the module logs in by itself from solicitacao.ini or the environment and is
        // handed neither a language nor a company: options it would ignore are refused rather than
        // silently dropped.
        if (parser.isSet(languageOption) || parser.isSet(companyOption))
            fail(
                QStringLiteral("--language e --company valem só com DBSync: com --no-sync o módulo entra "
                               "por conta própria e não recebe idioma nem empresa do host."));
        // Only what the command line gave goes into the environment, where it wins over the
        // settings file; the rest (and the password, SOLICITACAO_DB_PASSWORD or the file's) is the
        // module's own settings.
        if (parser.isSet(dbOption)) {
            if (!server::isConnectionString(file.toStdString()) && !QFileInfo(file).isFile())
                fail(QStringLiteral("o banco de dados %1 não existe.").arg(file));
            qputenv("SOLICITACAO_DB_SERVER", QFile::encodeName(file));
        }
        if (parser.isSet(userOption)) qputenv("SOLICITACAO_DB_USER", user.toUtf8());
    }

    Module module = loadModule(parser.value(moduleOption));
    int status = 0;
    std::unique_ptr<Screenshot> screenshot;
    if (headless) screenshot = std::make_unique<Screenshot>(screenshotFile);

    if (sync) {
        module.dbSync(0, session->handle(), 0);
        if (moduleFailed(QStringLiteral("DBSync falhou"), !headless)) status = 1;
    }
    std::unique_ptr<QWidget> hostWindow;
    if (status == 0) {
        module.executa(0, modeless ? 0 : 1);
        if (moduleFailed(QStringLiteral("executa_solicitacao2 falhou"), !headless)) status = 1;
    }
    if (status == 0 && modeless) {
        if (headless) {
            // Runs until the picture is taken.
            QTimer done;
            QObject::connect(&done, &QTimer::timeout, &app, [&] {
                if (screenshot->finished()) QApplication::quit();
            });
            done.start(50);
            QApplication::exec();
        } else {
            // The ERP's own window stays while the screen comes and goes.
            hostWindow = std::make_unique<QWidget>();
            hostWindow->setWindowTitle(QStringLiteral("solicitacao-host"));
            auto* layout = new QVBoxLayout(hostWindow.get());
            layout->addWidget(new QLabel(QStringLiteral("Sessão de %1 em %2").arg(user, file)));
            auto* open = new QPushButton(QStringLiteral("Abrir Solicitação de Compra"));
            auto* quit = new QPushButton(QStringLiteral("Sair"));
            layout->addWidget(open);
            layout->addWidget(quit);
            QObject::connect(open, &QPushButton::clicked, &app, [&] {
                module.executa(0, 0);
                moduleFailed(QStringLiteral("executa_solicitacao2 falhou"), true);
            });
            QObject::connect(quit, &QPushButton::clicked, hostWindow.get(), &QWidget::close);
            hostWindow->show();
            QApplication::exec();
        }
    }
    if (screenshot) {
        if (!screenshot->problem().isEmpty()) {
            std::fprintf(stderr, "solicitacao-host: %s\n", screenshot->problem().toLocal8Bit().constData());
            status = 1;
        } else if (!screenshot->saved() && status == 0) {
            std::fprintf(stderr, "solicitacao-host: a janela da lista não foi mostrada.\n");
            status = 1;
        }
        screenshot.reset();
    }

    hostWindow.reset();
    // Screens the person left open are closed before the module that shows them is released.
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.libExit();
    if (moduleFailed(QStringLiteral("LibExit falhou"), !headless)) status = 1;
    ::dlclose(module.library);
    session.reset();
    return status;
}
