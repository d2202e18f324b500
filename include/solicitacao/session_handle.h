/* The database handle a host passes to the module: a self-describing pointer so that a wrong
 * handle is refused with a clear error instead of being dereferenced blindly. */
#ifndef SOLICITACAO_SESSION_HANDLE_H
#define SOLICITACAO_SESSION_HANDLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SOLICITACAO_HANDLE_MAGIC 0x534F4C53u /* "SOLS" */
#define SOLICITACAO_HANDLE_KIND_EMBEDDED 1u
#define SOLICITACAO_HANDLE_KIND_POSTGRESQL 2u

typedef struct SolicitacaoSessionHandle {
    uint32_t magic; /* SOLICITACAO_HANDLE_MAGIC while the session is alive, 0 afterwards */
    uint32_t kind;  /* SOLICITACAO_HANDLE_KIND_EMBEDDED or _POSTGRESQL: session points to a
                       server::Session on that engine */
    void* session;
} SolicitacaoSessionHandle;

#ifdef __cplusplus
}
#endif

#endif
