// The library's three exported functions and its load and unload hooks. Nothing may leave an
// exported function as an exception: the host is C code as far as this boundary knows. A failed
// call hands its error's text to the host through the application object's property
// SOLICITACAO_ERROR_PROPERTY and returns; the host decides how to show it.

#define SOLICITACAO_BUILDING_MODULE
#include <QApplication>
#include <QVariant>
#include <cstdio>
#include <exception>
#include <functional>

#include "module/EntryPoints.h"
#include "solicitacao/solicitacao.h"

namespace {

void setErrorText(const QString& text) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->setProperty(SOLICITACAO_ERROR_PROPERTY, text);
        return;
    }
    // Without an application object there is nowhere else to leave it.
    if (!text.isEmpty()) std::fprintf(stderr, "solicitacao: %s\n", text.toLocal8Bit().constData());
}

// The start-up runs at the first DBSync or executa_solicitacao2 (module::startUp), not from the
// loader's initializers: it builds windows and the data module from code whose own static
// initialisation may not have run yet at that point (the order of initializers inside the library
// is the link order, which nothing here controls). The host has created its QApplication before
// loading the library, so the first call finds it.
void run(const std::function<void()>& action) noexcept {
    try {
        setErrorText(QString());
        action();
    } catch (const std::exception& e) {
        QString text = QString::fromUtf8(e.what());
        if (text.isEmpty()) text = QStringLiteral("Erro sem descrição no módulo Solicitação de Compra.");
        try {
            setErrorText(text);
        } catch (...) {
        }
    } catch (...) {
        try {
            setErrorText(QStringLiteral("Erro desconhecido no módulo Solicitação de Compra."));
        } catch (...) {
        }
    }
}

// Whatever of the module is still alive when its code is about to go (F_PesquisaGlobal5Report,
// list windows left open, anything the host did not release with LibExit) is freed now.
__attribute__((destructor)) void onUnload() {
    try {
        module::releaseApplicationObjects(reinterpret_cast<const void*>(&onUnload));
    } catch (...) {
    }
}

}  // namespace

extern "C" {

void DBSync(uint32_t /*ignored1*/, SolicitacaoSessionHandle* handle, uint32_t /*ignored2*/) {
    run([handle] { module::DBSync(handle); });
}

void executa_solicitacao2(uint32_t /*ignored*/, uint8_t modal) {
    run([modal] { module::executa_solicitacao2(modal != 0); });
}

void LibExit(void) {
    run([] { module::LibExit(); });
}

}  // extern "C"
