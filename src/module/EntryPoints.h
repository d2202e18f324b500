#pragma once

#include <QDateTime>
#include <functional>

#include "solicitacao/session_handle.h"

// The module's outer frame: what runs when the library is loaded, the work behind its three
// exported functions, and what goes when it is unloaded. Failures are exceptions here; the
// exported functions (Exports.cpp) catch them and hand their text to the host.
namespace module {

// Creates the module's shared windows and data module (the four lookup dialogs, F_Erro,
// DataModule_Library, in that order, each only when missing) and sets the date format
// "dd/mm/yyyy". Needs a QApplication. Safe to call again: what exists is kept.
void startUp();
bool started();

// Hands the host's session to the data module's connection Database1 and takes the session
// parameters the host left in the session table; LANGUAGE (any case) chooses the language, 1
// when missing or not a whole number.
void DBSync(SolicitacaoSessionHandle* handle);

// Creates the requisition list window. Modal: refuses to show it when the server's clock and this
// computer's differ by more than 3 hours, otherwise shows it modally; frees it in both cases.
// Modeless: shows it and returns; the window is freed when the person closes it and never ends
// the application.
void executa_solicitacao2(bool modal);

// Frees F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_Erro and DataModule_Library, in
// this order, clearing each global before its object goes. F_PesquisaGlobal5Report stays until the
// library is unloaded.
void LibExit();

// Deletes every window and application-object child whose code lives in the image at `image`
// (any address inside the module), and everything still waiting for deferred deletion: run just
// before the module's code is unmapped, while the QApplication still exists.
void releaseApplicationObjects(const void* image);

// The clock the modal check compares the server's with; the computer's by default. An empty
// function restores the default.
using LocalClock = std::function<QDateTime()>;
void setLocalClock(LocalClock clock);

// The text of the modal clock check's warning.
inline constexpr const char* kRelogioDiferente =
    "Data/hora do servidor é muito diferente do computador local.";

}  // namespace module
