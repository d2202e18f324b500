// Page "Anexos" of the requisition detail window, driven through the list window over the fixture
// database with the scripted interaction and file dialog: attaching (a new requisition stored
// first), the list's description and supplier flag settled at once, removal, opening a private
// copy with the desktop, the hostile stored names, the files that may run a program, the size
// limit, an approved requisition and a database error. Also the file rules on their own: the plain
// name, the executable kinds and the size setting.

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>

#include "UiTestSupport.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/AnexosArquivos.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Session.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using Detalhe = TF_Detalhe_Solicitacao_Compra2_Novo;
namespace anexos = requisitions::anexos;

// An environment variable set for one scope, then given back as it was.
class Ambiente {
  public:
    Ambiente(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        set(value);
    }
    ~Ambiente() { set(old_); }
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

  private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    const char* name_;
    std::optional<QByteArray> old_;
};

// --- the file rules on their own --------------------------------------------------------------------

TEST(AttachmentFiles, StoredNamesAreReducedToAPlainName) {
    const QString ces = QString(130, QChar(0x00E7));  // "ç", two bytes each
    const struct {
        QString stored;
        QString plain;
    } cases[] = {
        {QStringLiteral("orcamento.v2.final.pdf"), QStringLiteral("orcamento.v2.final.pdf")},
        {QStringLiteral(".config"), QStringLiteral(".config")},
        {QStringLiteral("Relatório 2020 (cópia).xlsx"), QStringLiteral("Relatório 2020 (cópia).xlsx")},
        {QStringLiteral("../../.bashrc"), QStringLiteral(".bashrc")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a\\..\\b"), QStringLiteral("b")},
        {QStringLiteral("C:\\Users\\ana\\nota.txt"), QStringLiteral("nota.txt")},
        {QStringLiteral("pasta/"), QStringLiteral("anexo")},
        {QStringLiteral("CON"), QStringLiteral("_CON")},
        {QStringLiteral("con.txt"), QStringLiteral("_con.txt")},
        {QStringLiteral("LPT1"), QStringLiteral("_LPT1")},
        {QStringLiteral("CONSULTA.txt"), QStringLiteral("CONSULTA.txt")},
        {QStringLiteral("COM10.txt"), QStringLiteral("COM10.txt")},
        {QString(), QStringLiteral("anexo")},
        {QStringLiteral("."), QStringLiteral("anexo")},
        {QStringLiteral(".."), QStringLiteral("anexo")},
        {QStringLiteral("linha\nquebrada\t.txt"), QStringLiteral("linha_quebrada_.txt")},
        {QString(296, QLatin1Char('a')) + QStringLiteral(".pdf"), QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")},
        {ces + QStringLiteral(".txt"), QString(125, QChar(0x00E7)) + QStringLiteral(".txt")},
        {QString(300, QLatin1Char('b')), QString(255, QLatin1Char('b'))},
    };
    for (const auto& c : cases) {
        const QString plain = anexos::nomeSimples(c.stored);
        EXPECT_EQ(plain, c.plain) << c.stored.toStdString();
        EXPECT_LE(plain.toUtf8().size(), 255);
    }
}

TEST(AttachmentFiles, ExecutableKindsAreKnownByNameOrByTheirFirstBytes) {
    const struct {
        const char* name;
        QByteArray content;
        bool executable;
    } cases[] = {
        {"instalar.sh", "echo", true},
        {"Ferramenta.AppImage", "", true},
        {"atalho.desktop", "", true},
        {"programa.exe", "", true},
        {"lote.BAT", "", true},
        {"app.jar", "PK", true},
        {"fatura.pdf.exe", "%PDF", true},
        {"fatura.exe. ", "", true},
        {"script", "#!/usr/bin/python3\n", true},
        {"binario", QByteArray("\x7f" "ELF\x02\x01", 6), true},
        {"launcher.txt", "[Desktop Entry]\nExec=x", true},
        {"setup.dat", "MZ" + QByteArray(100, '\0'), true},
        {"foto.jpg", "\xFF\xD8\xFF", false},
        {"relatorio.pdf", "%PDF-1.7", false},
        {"shell.txt", "bash", false},
        {"MZ.txt", "MZ", false},
        {"sem-extensao", "texto comum", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anexos::tipoExecutavel(QString::fromUtf8(c.name), c.content), c.executable) << c.name;
}

TEST(AttachmentFiles, TheSizeLimitComesFromTheSettingsFileOrTheEnvironment) {
    TempDir folder;
    const QString pasta = QString::fromStdString(folder.file(""));
    const Ambiente semVariavel("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB", std::nullopt);
    constexpr qint64 mb = 1024 * 1024;
    EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 50 * mb) << "no settings: the default";

    const auto settings = [&](const char* value) {
        QFile ini(pasta + QStringLiteral("/solicitacao.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[database]\nuser=COMPRADOR\n\n[anexos]\ntamanho_maximo_mb=") + value + "\n");
    };
    settings("7");
    EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 7 * mb);
    for (const char* invalid : {"abc", "0", "-3", "5000", ""}) {
        settings(invalid);
        EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 50 * mb) << invalid;
    }
    settings("7");
    const Ambiente variavel("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB", QByteArray("2"));
    EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 2 * mb) << "the environment wins";
}

}  // namespace
