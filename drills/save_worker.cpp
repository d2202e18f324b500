// save-worker: one user saving requisitions through the screen's own save path, as a drill's
// process. The list window is opened on the database as that user, and every requisition goes the
// way a person's does: "&Novo" in the list, the detail window filled in, "&Grava" (which posts the
// list's query with its save rules and applies it inside a transaction). Windows are offscreen and
// every question is answered by a script.
//
//   save-worker --db FILE|CONNECTION-STRING [--user NAME] [--company N] [--count N] [--material M]
//               [--warehouse W] [--quantity Q] [--requester R] [--commitment C] [--cost-object O]
//
// Prints "saved YEAR NUMBER" for every requisition committed and "drawn NUMBER" for every number the
// window took from the sequence, both flushed at once, so a process killed at any moment has told
// what it did. Any message box other than the expected questions ends it with status 1 and the
// message on standard error; "database is locked" among them is the failure the drills look for.
// The password comes from SOLICITACAO_DB_PASSWORD.

#include <QApplication>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Errors.h"
#include "server/Session.h"

namespace {

struct Options {
    std::string db;
    std::string user = "DUDEV";
    int company = 1;  // the session's company, as the host leaves it
    int count = 10;
    // A requisition the demo database's rules accept for its owner.
    int material = 0;
    int warehouse = 0;
    double quantity = 1;
    int requester = 0;
    int commitment = 0;
    int costObject = 0;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "save-worker: %s\nusage: save-worker --db FILE|CONNECTION-STRING [--user NAME] [--count N] "
                 "[--material M] [--warehouse W] [--quantity Q] [--requester R] [--commitment C] "
                 "[--cost-object O]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) usage("every option needs a value");
        const char* value = argv[++i];
        const auto number = [&] {
            char* end = nullptr;
            const double v = std::strtod(value, &end);
            if (!end || *end) usage("a number was expected");
            return v;
        };
        if (opt == "--db")
            o.db = value;
        else if (opt == "--user")
            o.user = value;
        else if (opt == "--company")
            o.company = static_cast<int>(number());
        else if (opt == "--count")
            o.count = static_cast<int>(number());
        else if (opt == "--material")
            o.material = static_cast<int>(number());
        else if (opt == "--warehouse")
            o.warehouse = static_cast<int>(number());
        else if (opt == "--quantity")
            o.quantity = number();
        else if (opt == "--requester")
            o.requester = static_cast<int>(number());
        else if (opt == "--commitment")
            o.commitment = static_cast<int>(number());
        else if (opt == "--cost-object")
            o.costObject = static_cast<int>(number());
        else
            usage("unknown option");
    }
    if (o.db.empty()) usage("--db is needed");
    return o;
}

// The person at the screen, for a drill: says Yes to every question (the pending-purchases one
// among them), fills and saves the detail window when it is shown, and keeps every other message.
class DrillInteraction : public ui::Interaction {
  public:
    std::function<void(QWidget&)> onModal;
    QStringList complaints;

    ui::Answer message(QWidget*, ui::MessageIcon icon, const QString& text, ui::Buttons buttons) override {
        if (icon == ui::MessageIcon::Question && buttons != ui::Buttons::Ok) return ui::Answer::Yes;
        complaints << text;
        return ui::Answer::Ok;
    }
    std::optional<QString> inputText(QWidget*, const QString&, const QString& prompt,
                                     const QString&) override {
        complaints << QStringLiteral("unexpected input box: ") + prompt;
        return std::nullopt;
    }
    int showModal(QWidget& window) override {
        window.show();
        QApplication::processEvents();
        if (onModal) onModal(window);
        if (window.isVisible()) window.close();
        return 0;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    bool openDocument(const QString&) override { return false; }
    void setClipboardText(const QString&) override {}
    QString clipboardText() override { return {}; }
    void printReport(const QString&, ui::PrintTarget,
                     const std::function<void(const ui::PrintJob&)>&) override {}
};

void say(const char* what, long long a, std::optional<long long> b = std::nullopt) {
    if (b)
        std::printf("%s %lld %lld\n", what, a, *b);
    else
        std::printf("%s %lld\n", what, a);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options o = parse(argc, argv);

    std::unique_ptr<server::Session> session;
    try {
        server::SessionOptions options;
        options.user = o.user;
        if (const char* password = std::getenv("SOLICITACAO_DB_PASSWORD"); password && *password)
            options.password = std::string(password);
        session = server::Session::open(o.db, options);
        // As the host leaves it: a PostgreSQL server keeps the session's company itself.
        server::Binds empresa;
        empresa.set("empresa", server::Value::integer(o.company));
        session->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", empresa);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "save-worker: %s\n", e.what());
        return 1;
    }
    db::Connection connection(QStringLiteral("Data_Base"));
    connection.adoptHandle(session->handle());

    DrillInteraction person;
    ui::setInteraction(&person);
    ui::setErrorHandler([&](const std::exception& e) { person.complaints << QString::fromUtf8(e.what()); });

    auto lista = std::make_unique<TF_Solicitacao_Compra2_Novo>();
    lista->show();
    QApplication::processEvents();
    TF_Detalhe_Solicitacao_Compra2_Novo& d = *lista->Detalhe;
    db::Query& q = lista->Q_Solicitacao_Compra;
    const auto campo = [&](const char* name) -> db::Field& { return q.fieldByName(QLatin1String(name)); };

    long long ano = 0, numero = 0;
    bool saved = false;
    int i = 0;
    person.onModal = [&](QWidget&) {
        numero = campo("NUMERO_SOLICITACAO").asInteger();
        ano = campo("ANO_SOLICITACAO").asInteger();
        // A window whose draw failed (the failure is among the complaints) has no number.
        if (!campo("NUMERO_SOLICITACAO").isNull()) say("drawn", numero);
        if (o.warehouse) campo("CODIGO_ALMOXARIFADO").setAsInteger(o.warehouse);
        if (o.material) campo("CODIGO_MATERIAL").setAsInteger(o.material);
        campo("QUANTIDADE").setAsFloat(o.quantity);
        campo("PREVISAO_ENTREGA").setAsDateTime(QDate::currentDate().addDays(30).startOfDay());
        if (o.requester) campo("CODIGO_FUNCIONARIO").setAsInteger(o.requester);
        if (o.commitment) campo("CODIGO_EMPENHO").setAsInteger(o.commitment);
        if (o.costObject) campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").setAsInteger(o.costObject);
        campo("OBSERVACAO")
            .setAsString(QStringLiteral("drill %1 #%2").arg(QCoreApplication::applicationPid()).arg(i));
        // "&Grava": saved when the window closed; a refusal leaves it open with its message kept.
        saved = ui::guard([&] { d.B_GravaClick(); }) && person.complaints.isEmpty();
        if (!saved) {
            q.cancel();
            d.close();
        }
    };
    for (; i < o.count && person.complaints.isEmpty(); ++i) {
        saved = false;
        ui::guard([&] { lista->B_NovoClick(); });
        if (saved) say("saved", ano, numero);
    }
    for (const QString& complaint : person.complaints)
        std::fprintf(stderr, "save-worker: %s\n", complaint.toLocal8Bit().constData());
    const bool ok = person.complaints.isEmpty();
    lista.reset();
    ui::setInteraction(nullptr);
    return ok ? 0 : 1;
}
