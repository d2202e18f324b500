#include "requisitions/AnexosArquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "frame/DataModule_Library.h"
#include "frame/SessionSettings.h"

namespace requisitions::anexos {

namespace {

// The longest file name the file systems take, in bytes.
constexpr qsizetype kNomeMaximoBytes = 255;
// A suffix longer than this is no extension worth keeping when a name must be shortened.
constexpr qsizetype kExtensaoMaxima = 16;

// Device names of the other platform: a file named so cannot be created there, and opening it
// reaches the device.
bool dispositivoReservado(const QString& nome) {
    const QString base = nome.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> fixos{QStringLiteral("CON"),    QStringLiteral("PRN"),
                                     QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                     QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixos.contains(base)) return true;
    return base.size() == 4 &&
           (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
           base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
}

// Shortens a name to the longest a file name may be, keeping its extension.
QString encurta(const QString& nome) {
    if (nome.toUtf8().size() <= kNomeMaximoBytes) return nome;
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString extensao =
        ponto > 0 && nome.size() - ponto <= kExtensaoMaxima + 1 ? nome.mid(ponto) : QString();
    QString base = nome.left(nome.size() - extensao.size());
    while (!base.isEmpty() && (base + extensao).toUtf8().size() > kNomeMaximoBytes) {
        base.chop(1);
        // Never half a character.
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return base + extensao;
}

std::runtime_error falha(const QString& texto, int erro) {
    return std::runtime_error(
        QStringLiteral("%1\n%2").arg(texto, QString::fromLocal8Bit(std::strerror(erro))).toStdString());
}

// Opens `caminho` as a folder private to this user: a real folder (never a link), owned by the
// user, with no rights for anyone else. -1 when it is not such a folder.
int abrePastaPrivada(const QByteArray& caminho) {
    const int fd = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class Descritor {
  public:
    explicit Descritor(int fd) : fd_(fd) {}
    ~Descritor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The private folder of opened attachments (its descriptor and its path).
struct Pasta {
    int fd;
    QString caminho;
};

Pasta pastaPrivada() {
    const QString temporaria = QDir::tempPath();
    const QString fixa =
        QDir(temporaria)
            .filePath(QStringLiteral("solicitacao-anexos-%1").arg(static_cast<qulonglong>(::geteuid())));
    const QByteArray caminho = QFile::encodeName(fixa);
    if (::mkdir(caminho.constData(), 0700) != 0 && errno != EEXIST)
        throw falha(QStringLiteral("Não foi possível criar a pasta temporária dos anexos \"%1\".").arg(fixa),
                    errno);
    if (const int fd = abrePastaPrivada(caminho); fd >= 0) return {fd, fixa};

    // The usual folder is not ours alone (a link, someone else's, open to others): it is never
    // written into. A folder of a new name takes its place for as long as the module runs.
    static QString reserva;
    if (!reserva.isEmpty() && QFileInfo(reserva).absolutePath() == QFileInfo(fixa).absolutePath())
        if (const int fd = abrePastaPrivada(QFile::encodeName(reserva)); fd >= 0) return {fd, reserva};
    QByteArray modelo = caminho + "-XXXXXX";
    if (!::mkdtemp(modelo.data()))
        throw falha(
            QStringLiteral("Não foi possível criar a pasta temporária dos anexos em \"%1\".").arg(temporaria),
            errno);
    const int fd = abrePastaPrivada(modelo);
    if (fd < 0)
        throw std::runtime_error(
            QStringLiteral("A pasta temporária dos anexos \"%1\" não é privada do usuário.")
                .arg(QFile::decodeName(modelo))
                .toStdString());
    reserva = QFile::decodeName(modelo);
    return {fd, reserva};
}

}  // namespace

QString nomeSimples(const QString& nomeArquivo) {
    // Whatever stands before the last separator of either platform is a folder.
    const qsizetype corte =
        std::max(nomeArquivo.lastIndexOf(QLatin1Char('/')), nomeArquivo.lastIndexOf(QLatin1Char('\\')));
    QString nome = nomeArquivo.mid(corte + 1);
    for (QChar& c : nome)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('_');
    const bool vazio =
        std::all_of(nome.cbegin(), nome.cend(), [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); });
    if (vazio) return QStringLiteral("anexo");
    if (dispositivoReservado(nome)) nome.prepend(QLatin1Char('_'));
    return encurta(nome);
}

bool tipoExecutavel(const QString& nome, const QByteArray& conteudo) {
    // Dots and blanks at the end are dropped by the other platform: "x.exe. " is "x.exe" there.
    QString n = nome;
    while (!n.isEmpty() && (n.back() == QLatin1Char('.') || n.back().isSpace())) n.chop(1);
    static const QSet<QString> extensoes{
        // launchers and scripts of the desktop and its shells
        QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("ksh"), QStringLiteral("csh"), QStringLiteral("tcsh"), QStringLiteral("fish"),
        QStringLiteral("command"), QStringLiteral("tool"), QStringLiteral("run"), QStringLiteral("bin"),
        QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pl"), QStringLiteral("rb"),
        QStringLiteral("php"),
        // packages and bundles that install or run programs
        QStringLiteral("appimage"), QStringLiteral("flatpak"), QStringLiteral("flatpakref"),
        QStringLiteral("snap"), QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("apk"),
        QStringLiteral("jar"), QStringLiteral("jnlp"), QStringLiteral("app"), QStringLiteral("pkg"),
        QStringLiteral("dmg"), QStringLiteral("so"), QStringLiteral("elf"),
        // programs, scripts and shortcuts of the other platform
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("msc"), QStringLiteral("scr"),
        QStringLiteral("pif"), QStringLiteral("cpl"), QStringLiteral("dll"), QStringLiteral("ps1"),
        QStringLiteral("psm1"), QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"),
        QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("hta"),
        QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("scf"), QStringLiteral("reg"),
        QStringLiteral("inf"), QStringLiteral("application"), QStringLiteral("gadget")};
    const qsizetype ponto = n.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0 && extensoes.contains(n.mid(ponto + 1).toLower())) return true;
    // Whatever the name says, a script, a program or a launcher is known by its first bytes.
    return conteudo.startsWith("#!") ||
           conteudo.startsWith(
               "\x7f"
               "ELF") ||
           (conteudo.startsWith("MZ") && conteudo.size() >= 64) || conteudo.startsWith("[Desktop Entry]");
}

QString gravaCopiaPrivada(const QString& nome, const QByteArray& conteudo) {
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..") ||
        nome.contains(QLatin1Char('/')) || nome.contains(QChar(0)))
        throw std::invalid_argument("gravaCopiaPrivada: not a plain file name");
    const Pasta pasta = pastaPrivada();
    const Descritor guardaPasta(pasta.fd);
    const QString destino = QDir(pasta.caminho).filePath(nome);
    const auto erro = [&](int numero) {
        return falha(QStringLiteral("Não foi possível gravar o arquivo temporário \"%1\".").arg(destino),
                     numero);
    };

    // Written apart under a name nobody else can take, then put in the name's place.
    QByteArray temporario;
    int fd = -1;
    for (int tentativa = 0; fd < 0 && tentativa < 100; ++tentativa) {
        temporario = ".gravando-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd = ::openat(pasta.fd, temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST) throw erro(errno);
    }
    if (fd < 0) throw erro(EEXIST);
    const auto desiste = [&](int numero) {
        ::unlinkat(pasta.fd, temporario.constData(), 0);
        return erro(numero);
    };
    {
        const Descritor arquivo(fd);
        const char* p = conteudo.constData();
        qsizetype falta = conteudo.size();
        while (falta > 0) {
            const ssize_t escrito = ::write(fd, p, static_cast<size_t>(falta));
            if (escrito < 0) {
                if (errno == EINTR) continue;
                throw desiste(errno);
            }
            p += escrito;
            falta -= escrito;
        }
        // Only the owner may read it; no one may run it, whatever the user's file mask says.
        if (::fchmod(fd, 0600) != 0) throw desiste(errno);
    }
    if (::renameat(pasta.fd, temporario.constData(), pasta.fd, QFile::encodeName(nome).constData()) != 0)
        throw desiste(errno);
    return destino;
}

qint64 tamanhoMaximoAnexo(const QString& pastaConfiguracao) {
    QString valor;
    const QString arquivo = QDir(pastaConfiguracao).filePath(QString::fromLatin1(frame::kSettingsFileName));
    if (QFileInfo::exists(arquivo))
        valor = QSettings(arquivo, QSettings::IniFormat)
                    .value(QStringLiteral("anexos/tamanho_maximo_mb"))
                    .toString();
    if (qEnvironmentVariableIsSet("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB"))
        valor = qEnvironmentVariable("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB");
    bool numero = false;
    const int mb = valor.trimmed().toInt(&numero);
    const int usado = numero && mb >= 1 && mb <= kTamanhoMaximoLimiteMb ? mb : kTamanhoMaximoPadraoMb;
    return static_cast<qint64>(usado) * 1024 * 1024;
}

qint64 tamanhoMaximoAnexo() {
    return tamanhoMaximoAnexo(DataModule_Library ? DataModule_Library->hostFolder()
                                                 : frame::executableFolder());
}

}  // namespace requisitions::anexos
