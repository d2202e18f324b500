#include "module/EntryPoints.h"

#include <dlfcn.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <stdexcept>
#include <vector>

#include "accounting/TF_ProcessarContabilizacaoInconsistencia.h"
#include "frame/DataModule_Library.h"
#include "frame/RotinasBanco.h"
#include "frame/TF_Erro.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "lookup/TF_PesquisaGlobal5Report.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

namespace module {

namespace {

LocalClock& localClock() {
    static LocalClock clock;
    return clock;
}

QDateTime localNow() {
    const LocalClock& clock = localClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

// The server's clock and the computer's compared as the wall-clock readings they show (the day
// numbers the old clients compared), whatever the time zones say about them.
qint64 wallClockMsecs(const QDateTime& from, const QDateTime& to) {
    const QDateTime a(from.date(), from.time(), Qt::UTC);
    const QDateTime b(to.date(), to.time(), Qt::UTC);
    return a.msecsTo(b);
}

constexpr qint64 kToleranciaRelogio = 3LL * 60 * 60 * 1000;

void requireApplication() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error(
            "O módulo Solicitação de Compra precisa de uma QApplication criada pelo programa que o carrega.");
}

// Frees the object behind a global after clearing the global, so nothing reaches it half-destroyed.
template <typename T>
void freeGlobal(T*& global) {
    T* object = global;
    global = nullptr;
    delete object;
}

}  // namespace

bool started() { return DataModule_Library != nullptr; }

void startUp() {
    requireApplication();
    // The lookups and the error window are top-level windows: the application object owns them
    // in the sense that they live until the module lets them go, not inside any other window.
    if (!F_PesquisaGlobal) F_PesquisaGlobal = new lookup::TF_PesquisaGlobal();
    if (!F_PesquisaGlobal2) F_PesquisaGlobal2 = new lookup::TF_PesquisaGlobal2();
    if (!F_PesquisaGlobal5) F_PesquisaGlobal5 = new lookup::TF_PesquisaGlobal5();
    if (!F_PesquisaGlobal5Report) F_PesquisaGlobal5Report = new lookup::TF_PesquisaGlobal5Report();
    if (!F_Erro) {
        F_Erro = new TF_Erro();
        // Errors of the accounting posting are listed by the inconsistencies window, which lives
        // above the error window's folder: the error window reaches it through this hook.
        F_Erro->setInconsistencyLister(
            [] { accounting::TF_ProcessarContabilizacaoInconsistencia::showRecorded(); });
    }
    if (!DataModule_Library) DataModule_Library = new TDataModule_Library();
    // The short date format "dd/mm/yyyy" needs no setting: every conversion between dates and text
    // in the module (db::detail::formatDateTime, parseDateTime) is written with it. The process's
    // locale belongs to the host and is left alone.
}

void DBSync(SolicitacaoSessionHandle* handle) {
    startUp();
    db::Connection& database = DataModule_Library->Database1;

    // From here on errors reaching a window's event loop are shown by the error window.
    ui::setErrorHandler(F_Erro->asErrorHandler());

    database.closeDatasets();
    database.close();
    database.adoptHandle(handle);

    const QString parametros = SincronizaParametrosSessao();

    database.close();
    QStringList lines = parametros.split(QStringLiteral("\r\n"));
    // Every line ends with a line break, so the text ends with an empty piece that is no line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    database.params() = lines;
    database.adoptHandle(handle);

    // A language the module does not speak (a newer host's, a typing slip in its settings) must not
    // cost the person the screen: it shows in Portuguese, as when the host names none.
    ui::LanguageDispatcher& dispatcher = DataModule_Library->siLangDispatcher_Main;
    bool ok = false;
    int language = database.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok || language < 1 || language > dispatcher.languageCount()) language = 1;
    dispatcher.setActiveLanguage(language);
}

void executa_solicitacao2(bool modal) {
    startUp();
    auto* window = new TF_Solicitacao_Compra2_Novo();
    F_Solicitacao_Compra2_Novo = window;
    // Closing the list window is never the end of the host, whether it was its last window or not.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // Freed on every way out of a modal call (and of a failed one); the window may also have
    // deleted itself on closing.
    struct Free {
        QPointer<TF_Solicitacao_Compra2_Novo> window;
        bool keep = false;
        ~Free() {
            if (keep) return;
            if (F_Solicitacao_Compra2_Novo == window.data()) F_Solicitacao_Compra2_Novo = nullptr;
            delete window.data();
        }
    } release{window};

    const QDateTime servidor = DataHoraServidor();
    const QDateTime local = localNow();

    if (modal) {
        const qint64 diferenca = wallClockMsecs(local, servidor);
        if (diferenca > kToleranciaRelogio || diferenca < -kToleranciaRelogio) {
            ui::interaction().message(nullptr, ui::MessageIcon::Warning, QString::fromUtf8(kRelogioDiferente),
                                      ui::Buttons::Ok);
            return;
        }
        ui::interaction().showModal(*window);
        return;
    }

    // Shown modelessly, the window is the person's until they close it; then it goes.
    release.keep = true;
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    QObject::connect(window, &QObject::destroyed, [window] {
        if (F_Solicitacao_Compra2_Novo == window) F_Solicitacao_Compra2_Novo = nullptr;
    });
    window->show();
}

void LibExit() {
    // The error handler calls the error window, which goes below.
    ui::setErrorHandler({});
    freeGlobal(F_PesquisaGlobal);
    freeGlobal(F_PesquisaGlobal2);
    freeGlobal(F_PesquisaGlobal5);
    freeGlobal(F_Erro);
    freeGlobal(DataModule_Library);
}

void releaseApplicationObjects(const void* image) {
    if (!QCoreApplication::instance()) return;
    Dl_info moduleInfo{};
    if (!dladdr(image, &moduleInfo) || !moduleInfo.dli_fbase) return;
    // An object belongs to the module when its class's virtual table is the module's.
    const auto ownedByModule = [&moduleInfo](const QObject* object) {
        Dl_info info{};
        const void* vtable = *reinterpret_cast<const void* const*>(object);
        return dladdr(vtable, &info) && info.dli_fbase == moduleInfo.dli_fbase;
    };

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::setErrorHandler({});
    F_PesquisaGlobal = nullptr;
    F_PesquisaGlobal2 = nullptr;
    F_PesquisaGlobal5 = nullptr;
    F_PesquisaGlobal5Report = nullptr;
    F_Erro = nullptr;
    F_Solicitacao_Compra2_Novo = nullptr;

    std::vector<QPointer<QObject>> doomed;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* window : QApplication::topLevelWidgets())
            // A window with a parent (a list window's detail window) goes with its parent.
            if (!window->parentWidget() && ownedByModule(window)) doomed.emplace_back(window);
    for (QObject* child : QCoreApplication::instance()->children())
        if (ownedByModule(child)) doomed.emplace_back(child);
    for (const QPointer<QObject>& object : doomed) delete object.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The data module goes last: the windows above close their datasets on its connection and
    // leave its language dispatcher as they go. It is no QObject; its connection closes whatever
    // dataset is still open on it.
    freeGlobal(DataModule_Library);
}

void setLocalClock(LocalClock clock) { localClock() = std::move(clock); }

}  // namespace module
