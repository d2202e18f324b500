#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The files of the requisitions' attachments on the workstation's disk: the name a stored file is
// written under, the folder it is written into, which files may start a program when opened, and
// how large a file may be attached.
namespace requisitions::anexos {

// The name stored with an attachment, reduced to a plain file name that can only ever name a file
// directly inside one folder: the folder part is dropped (both "/" and "\" count, the name may come
// from any workstation), control characters become "_", a name left empty or made only of dots
// becomes "anexo", a device name of the other platform ("CON", "NUL.txt", "LPT1"...) is prefixed
// with "_", and a name longer than a file name may be is shortened keeping its extension. A name
// that is already plain is kept whole, with all its dots and its extension.
QString nomeSimples(const QString& nomeArquivo);

// Whether a file of this name and contents may start a program when the desktop opens it: a
// launcher, a script, an installer or a program of any common platform, by its extension or by
// the first bytes of its contents ("#!", an ELF or a DOS program header).
bool tipoExecutavel(const QString& nome, const QByteArray& conteudo);

// Writes `conteudo` as the file `nome` (already plain) in the user's private folder of opened
// attachments and returns its full path. The folder, "solicitacao-anexos-<user id>" in the
// temporary folder, is created readable by its owner only; one that is a link, belongs to someone
// else or is open to others is never written into (a private folder of a new name is made
// instead). The file is created apart, readable and writable by its owner only (never executable),
// and then takes the name's place, so an earlier copy is replaced and a link found under the name
// is replaced, never followed. Raises std::runtime_error with a readable text on failure.
QString gravaCopiaPrivada(const QString& nome, const QByteArray& conteudo);

// The largest file that may be attached, in bytes. Setting "tamanho_maximo_mb" of section
// [anexos] in the module's settings file beside the host (solicitacao.ini), or the environment
// variable SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB, which wins: a whole number of MiB from 1 to
// kTamanhoMaximoLimiteMb; anything else gives the default.
inline constexpr int kTamanhoMaximoPadraoMb = 50;
inline constexpr int kTamanhoMaximoLimiteMb = 1024;
qint64 tamanhoMaximoAnexo();
// The same, with the settings file looked for in `pastaConfiguracao`.
qint64 tamanhoMaximoAnexo(const QString& pastaConfiguracao);

}  // namespace requisitions::anexos
