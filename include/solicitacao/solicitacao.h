/* The three functions the host drives the purchase-requisition module through, and how a failed
 * call tells the host what went wrong.
 *
 * Calling order: load the library (the host has created its QApplication before); DBSync once,
 * with the host's open session; executa_solicitacao2 any number of times; LibExit once; unload.
 *
 * None of the functions returns a value or lets an error escape into the caller. A call that
 * fails shows nothing itself: it leaves the error's text in the dynamic property
 * SOLICITACAO_ERROR_PROPERTY of the application object (QCoreApplication::instance()), which
 * every call empties when it starts. The host reads the property after each call; a non-empty
 * text is the error to show. */
#ifndef SOLICITACAO_SOLICITACAO_H
#define SOLICITACAO_SOLICITACAO_H

#include <stdint.h>

#include "solicitacao/session_handle.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(SOLICITACAO_BUILDING_MODULE)
#define SOLICITACAO_EXPORT __attribute__((visibility("default")))
#else
#define SOLICITACAO_EXPORT
#endif

/* The application object's property that holds the text of the last call's error. */
#define SOLICITACAO_ERROR_PROPERTY "solicitacaoError"

/* Hands the host's open session to the module: takes the session parameters the host left in
 * dudev.dudev_session (the rows are deleted) and switches to the language of their LANGUAGE entry.
 * The first and third arguments are ignored. A handle that is not a live session is refused. */
SOLICITACAO_EXPORT void DBSync(uint32_t ignored1, SolicitacaoSessionHandle* handle, uint32_t ignored2);

/* Opens the purchase-requisition list window. modal non-zero: shows it modally (after checking
 * that the server's clock is within 3 hours of this computer's) and frees it when it closes;
 * zero: shows it and returns at once. The first argument is ignored. */
SOLICITACAO_EXPORT void executa_solicitacao2(uint32_t ignored, uint8_t modal);

/* Releases the module's shared windows and its data module before the host unloads it. */
SOLICITACAO_EXPORT void LibExit(void);

typedef void (*SolicitacaoDBSyncFn)(uint32_t, SolicitacaoSessionHandle*, uint32_t);
typedef void (*SolicitacaoExecutaFn)(uint32_t, uint8_t);
typedef void (*SolicitacaoLibExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif
