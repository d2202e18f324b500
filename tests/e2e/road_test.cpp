// One person's road through the screen, on a real X server with real key presses: the host opens
// the requisition list over the fixture database; each step is checked in the database through the
// console and leaves a screenshot (SOLICITACAO_SCREENSHOTS).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>
#include <string>

#include "DrillMaterial.h"
#include "TempDir.h"
#include "XDisplay.h"
#include "fixture.h"
#include "server/Session.h"

namespace {

const QString kLista = QStringLiteral("^Solicitação de Compra$");
const QString kDetalhe = QStringLiteral("^Detalhe Solicitação de Compra$");
// Where the list window shows its first row (the window's layout is fixed; DejaVu fonts).
const QPoint kPrimeiraLinha(490, 164);
const QPoint kBaixadas(558, 85);  // the "Baixadas" check box
const QPoint kTipo(62, 121);      // the write-off type box
// In the detail window: the "Anexos" page's tab, and that page's add and view buttons.
const QPoint kPaginaAnexos(94, 129);
const QPoint kAdicionaAnexo(754, 160);
const QPoint kVisualizaAnexo(754, 220);
const QPoint kDescricaoAnexo(152, 172);  // the first attachment's description

class RoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("road.db");
        fixture::buildSmallDatabase(file, "role-secret");
        {
            // Write-off in use and lead time off; a material of the road's own, with nothing pending, whose
            // requisitions wait for approval (an approved one can no longer be changed).
            auto setup = server::Session::open(file);
            setup->execute("UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1");
            // The fixture's session parameter rows are there for the hand-over's own tests (one asks
            // for Spanish); this host leaves its own.
            setup->execute("DELETE FROM DUDEV.DUDEV_SESSION");
            criaMaterialDrill([&](const std::string& statement) { setup->execute(statement); }, 2);
            preparaBanco(*setup);
        }
        ASSERT_TRUE(x.running());
        // A file to attach, and the desktop's document opener: a script that keeps a copy of the file
        // it is handed (renamed into place whole, so the copy is never seen half written).
        anexo = dir.file("orcamento.txt");
        conteudoAnexo = QByteArray("Orçamento nº 7\r\nlinha 2\0fim", 29);
        QFile arquivo(QString::fromStdString(anexo));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(conteudoAnexo);
        arquivo.close();
        const QString bin = QString::fromStdString(dir.file("bin"));
        QDir().mkpath(bin);
        aberto = QString::fromStdString(dir.file("aberto"));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // It is handed a file URL, percent-encoded.
        opener.write(QStringLiteral("#!/bin/sh\nf=\"${1#file://}\"\nf=\"$(printf '%b' \"$(printf '%s' \"$f\" "
                                    "| sed 's/%/\\\\x/g')\")\"\n"
                                    "cp \"$f\" '%1.tmp' && mv '%1.tmp' '%1'\n")
                         .arg(aberto)
                         .toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(SOLICITACAO_HOST_PATH),
                   {QStringLiteral("--db"), QString::fromStdString(file), QStringLiteral("--user"),
                    QStringLiteral("COMPRADOR")});
        ASSERT_TRUE(host.waitForStarted(10000));
    }
    // What a road needs in the database besides, before the host opens it.
    virtual void preparaBanco(server::Session&) {}

    void TearDown() override {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
    }

    // One value through the console, as a person checking the database would read it.
    QString sql(const QString& statement) {
        QProcess console;
        console.start(QStringLiteral(SOLICITACAO_DB_BINARY),
                      {QStringLiteral("sql"), QString::fromStdString(file), statement});
        console.waitForFinished(20000);
        EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
        return QString::fromUtf8(console.readAllStandardOutput()).section(QStringLiteral("\r\n"), 1, 1);
    }

    // Waits until `statement` reads `expected` (for work that ends with no sign on the screen).
    bool esperaBanco(const QString& statement, const QString& expected) {
        QDeadlineTimer limite(20000);
        while (sql(statement) != expected)
            if (limite.hasExpired()) return false;
        return true;
    }

    // What the desktop's opener was handed, once it has it.
    QByteArray esperaAberto() {
        QFile copia(aberto);
        QDeadlineTimer limite(20000);
        while (!copia.exists() && !limite.hasExpired()) QThread::msleep(20);
        if (!copia.open(QIODevice::ReadOnly)) return {};
        return copia.readAll();
    }

    TempDir dir;
    std::string file;
    std::string anexo;
    QByteArray conteudoAnexo;
    QString aberto;
    e2e::XDisplay x;
    QProcess host;
};

}  // namespace

TEST_F(RoadTest, ARequisitionIsEnteredChangedWrittenOffReinstatedGivenAFileAndDeleted) {
    const QString lista = x.waitWindow(kLista);
    ASSERT_FALSE(lista.isEmpty()) << host.readAll().toStdString();
    x.focus(lista);
    x.keys({QStringLiteral("F9")});
    x.screenshot(QStringLiteral("01-list"));
    const QString antes = sql(QStringLiteral("select count(*) from dudev_mat.solicitacao_compra"));

    // New: the company is the first field; then the request date, the page's tab, the warehouse,
    // the material, the remarks, the brand, the quantity and the delivery date.
    x.keys({QStringLiteral("Insert")});
    ASSERT_FALSE(x.waitWindow(kDetalhe).isEmpty());
    x.keys({QStringLiteral("ctrl+a")});
    x.type(QStringLiteral("1"));
    x.keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
    x.type(QStringLiteral("1"));
    x.keys({QStringLiteral("Tab")});
    x.type(QStringLiteral("40"));
    x.keys({QStringLiteral("Tab")});
    x.type(QStringLiteral("pedido de teste"));
    x.keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    x.type(QStringLiteral("5"));
    x.keys({QStringLiteral("Tab")});
    x.type(QStringLiteral("15012027"));
    x.screenshot(QStringLiteral("02-typed"));
    x.keys({QStringLiteral("ctrl+s")});
    ASSERT_TRUE(x.waitGone(kDetalhe)) << "the window stays open: see the screenshots";
    x.screenshot(QStringLiteral("03-saved"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from dudev_mat.solicitacao_compra")).toInt(),
              antes.toInt() + 1);
    EXPECT_EQ(sql(QStringLiteral(
                  "select codigo_material || '|' || codigo_almoxarifado || '|' || quantidade || '|' ||"
                  " to_char(previsao_entrega, 'YYYY-MM-DD') || '|' || aprovado || '|' || observacao"
                  " from dudev_mat.solicitacao_compra where numero_solicitacao ="
                  " (select max(numero_solicitacao) from dudev_mat.solicitacao_compra)")),
              "40|1|5|2027-01-15|P|pedido de teste");

    const QString numero =
        sql(QStringLiteral("select max(numero_solicitacao) from dudev_mat.solicitacao_compra"));
    const auto doRequisicao = [&](const char* coluna) {
        return sql(QStringLiteral("select nvl(to_char(%1), '-') from dudev_mat.solicitacao_compra"
                                  " where numero_solicitacao = %2")
                       .arg(QLatin1String(coluna), numero));
    };
    // Answers the message box of `titulo` with `tecla` and waits until it is gone.
    const auto responde = [&](const QString& titulo, const QString& tecla) {
        const QString box = x.waitWindow(QLatin1Char('^') + titulo + QLatin1Char('$'));
        ASSERT_FALSE(box.isEmpty()) << titulo.toStdString();
        x.focus(box);
        x.screenshot(QStringLiteral("box-") + titulo);
        x.keys({tecla});
        ASSERT_TRUE(x.waitGone(QLatin1Char('^') + titulo + QLatin1Char('$')));
    };

    // Types the reason the box of `titulo` asks for, and confirms it.
    const auto explica = [&](const QString& titulo, const QString& motivo) {
        const QString box = x.waitWindow(QLatin1Char('^') + titulo + QLatin1Char('$'));
        ASSERT_FALSE(box.isEmpty()) << titulo.toStdString();
        x.focus(box);
        x.type(motivo);
        x.screenshot(QStringLiteral("reason-") + titulo);
        x.keys({QStringLiteral("Return")});
        ASSERT_TRUE(x.waitGone(QLatin1Char('^') + titulo + QLatin1Char('$')));
    };

    // Change: Alt+Enter on the new row (the current one); the quantity is the ninth stop from the
    // request date, where the window starts (the read-only names are stops while changing).
    x.focus(lista);
    x.keys({QStringLiteral("alt+Return")});
    ASSERT_FALSE(x.waitWindow(kDetalhe).isEmpty());
    for (int i = 0; i < 9; ++i) x.keys({QStringLiteral("Tab")});
    x.keys({QStringLiteral("ctrl+a")});
    x.type(QStringLiteral("7"));
    x.screenshot(QStringLiteral("04-change-typed"));
    x.keys({QStringLiteral("ctrl+s")});
    ASSERT_TRUE(x.waitGone(kDetalhe));
    x.screenshot(QStringLiteral("04-changed"));
    EXPECT_EQ(doRequisicao("quantidade"), "7");

    // Write-off: a click on the new row (the first of the grid), Ctrl+A puts it in the list,
    // "&Baixar", Yes, then OK.
    x.focus(lista);
    x.click(lista, kPrimeiraLinha.x(), kPrimeiraLinha.y());
    x.keys({QStringLiteral("ctrl+a")});
    x.keys({QStringLiteral("alt+b")});
    responde(QStringLiteral("Confirmação"), QStringLiteral("alt+s"));
    explica(QStringLiteral("Motivo da baixa"), QStringLiteral("recebido por outra via"));
    responde(QStringLiteral("Informação"), QStringLiteral("Return"));
    x.screenshot(QStringLiteral("05-written-off"));
    EXPECT_NE(doRequisicao("data_baixa"), "-");

    // Cancel the write-off: written-off requisitions shown ("Baixadas"), type "Cancelar", the list
    // run again (F9), the requisition picked (the list runs in number order: the last row), Ctrl+A,
    // "&Cancelar baixa", Yes, OK.
    x.focus(lista);
    x.click(lista, kBaixadas.x(), kBaixadas.y());
    x.click(lista, kTipo.x(), kTipo.y());
    x.keys({QStringLiteral("Down"), QStringLiteral("Return")});
    x.keys({QStringLiteral("F9")});
    x.click(lista, kPrimeiraLinha.x(), kPrimeiraLinha.y());
    x.keys({QStringLiteral("ctrl+End"), QStringLiteral("ctrl+a")});
    x.screenshot(QStringLiteral("06-cancel-chosen"));
    x.keys({QStringLiteral("alt+c")});  // the button reads "&Cancelar baixa" now
    responde(QStringLiteral("Confirmação"), QStringLiteral("alt+s"));
    explica(QStringLiteral("Motivo do cancelamento da baixa"), QStringLiteral("baixada por engano"));
    responde(QStringLiteral("Informação"), QStringLiteral("Return"));
    x.screenshot(QStringLiteral("07-write-off-cancelled"));
    EXPECT_EQ(doRequisicao("data_baixa"), "-");
    // One audit row for the write-off ('B') and one for its cancellation ('C'), with their reasons.
    EXPECT_EQ(sql(QStringLiteral("select count(*) || '|' || min(acao || ':' || motivo) || '|' ||"
                                 " max(acao || ':' || motivo) from dudev_mat.auditoria_baixa"
                                 " where numero_solicitacao = ") +
                  numero),
              QStringLiteral("2|B:recebido por outra via|C:baixada por engano"));

    // Attach: Alt+Enter on the requisition, the "Anexos" page, the add button, the file named in the
    // file dialog, a description; the attachment opened again (the desktop's opener is the test's own,
    // which keeps a copy of what it was handed); Ctrl+S.
    x.focus(lista);
    x.keys({QStringLiteral("F9")});
    x.click(lista, kPrimeiraLinha.x(), kPrimeiraLinha.y());
    x.keys({QStringLiteral("ctrl+End"), QStringLiteral("alt+Return")});
    const QString detalhe = x.waitWindow(kDetalhe);
    ASSERT_FALSE(detalhe.isEmpty());
    x.click(detalhe, kPaginaAnexos.x(), kPaginaAnexos.y());
    x.click(detalhe, kAdicionaAnexo.x(), kAdicionaAnexo.y());
    const QString dialogo = x.waitWindow(QStringLiteral("^Anexar arquivo$"));
    ASSERT_FALSE(dialogo.isEmpty());
    x.focus(dialogo);
    x.type(QString::fromStdString(anexo));
    x.screenshot(QStringLiteral("08-file-chosen"));
    x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(x.waitGone(QStringLiteral("^Anexar arquivo$")));
    x.focus(detalhe);
    x.click(detalhe, kDescricaoAnexo.x(), kDescricaoAnexo.y());
    x.type(QStringLiteral("orcamento do fornecedor"));
    x.keys({QStringLiteral("Return")});
    x.screenshot(QStringLiteral("09-attached"));
    x.click(detalhe, kVisualizaAnexo.x(), kVisualizaAnexo.y());
    EXPECT_EQ(esperaAberto(), conteudoAnexo);
    x.focus(detalhe);
    x.keys({QStringLiteral("ctrl+s")});
    ASSERT_TRUE(x.waitGone(kDetalhe));
    const QString doAnexo =
        QStringLiteral(" from dudev_mat.solicitacao_compra_anexos where numero_solicitacao = ") + numero;
    EXPECT_EQ(
        sql(QStringLiteral("select nome_arquivo || '|' || observacao || '|' || length(anexo)") + doAnexo),
        QStringLiteral("orcamento.txt|orcamento do fornecedor|%1").arg(conteudoAnexo.size()));

    // Delete: the list run again (still in number order, the requisition last), Ctrl+End, Ctrl+Del,
    // Yes. The list deletes once the box has closed, and nothing on the screen tells when it is
    // done: the database is watched until the requisition is gone.
    x.focus(lista);
    x.keys({QStringLiteral("F9")});
    x.click(lista, kPrimeiraLinha.x(), kPrimeiraLinha.y());
    x.keys({QStringLiteral("ctrl+End")});
    x.screenshot(QStringLiteral("10-delete-chosen"));
    x.keys({QStringLiteral("ctrl+Delete")});
    responde(QStringLiteral("Confirmação"), QStringLiteral("alt+s"));
    const QString daRequisicao =
        QStringLiteral("select count(*) from dudev_mat.solicitacao_compra where numero_solicitacao = ") +
        numero;
    EXPECT_TRUE(esperaBanco(daRequisicao, QStringLiteral("0")));
    x.screenshot(QStringLiteral("11-deleted"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from dudev_mat.solicitacao_compra")).toInt(),
              antes.toInt());
    EXPECT_EQ(sql(QStringLiteral("select count(*)") + doAnexo), QStringLiteral("0")) << "deleted with it";
}

// What the detail window locks stays locked on every keyboard road: an approved requisition is
// never saved (a date typed, Cancel at the close question, typing, Ctrl+S, No), and Cancel at the
// close question of a requisition in a purchase process leaves its quantity locked for the save
// that follows.
TEST_F(RoadTest, LockedRequisitionsStayLockedWhateverKeysArePressed) {
    // Where the detail window shows the quantity and the brand (its layout is fixed; DejaVu fonts).
    const QPoint kQuantidade(435, 364);
    const QPoint kMarca(228, 364);
    const QPoint kEntrega(719, 364);
    const auto execute = [&](const std::string& statement) {
        auto session = server::Session::open(file);
        session->execute(statement);
    };
    // Only the requisition `numero` is listed: the others are written off.
    const auto soLista = [&](int numero) {
        execute(
            "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET DATA_BAIXA = NULL, USUARIO_BAIXA = NULL"
            " WHERE NUMERO_SOLICITACAO = " +
            std::to_string(numero));
        execute(
            "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET DATA_BAIXA = SYSDATE, USUARIO_BAIXA = 'ROAD'"
            " WHERE NUMERO_SOLICITACAO <> " +
            std::to_string(numero));
    };
    const QString linha = QStringLiteral(
        "select quantidade || '|' || nvl(marca, '-') || '|' || to_char(previsao_entrega, 'YYYY-MM-DD') ||"
        " '|' || to_char(data, 'YYYY-MM-DD HH24:MI:SS') || '|' || aprovado"
        " from dudev_mat.solicitacao_compra where numero_solicitacao = %1");
    const QString lista = x.waitWindow(kLista);
    ASSERT_FALSE(lista.isEmpty()) << host.readAll().toStdString();
    const auto abre = [&] {
        x.focus(lista);
        x.keys({QStringLiteral("F9")});
        x.click(lista, kPrimeiraLinha.x(), kPrimeiraLinha.y());
        x.keys({QStringLiteral("alt+Return")});
        const QString detalhe = x.waitWindow(kDetalhe);
        EXPECT_FALSE(detalhe.isEmpty());
        if (!detalhe.isEmpty()) x.focus(detalhe);
        return detalhe;
    };

    // Requisition 2, approved: the delivery date (the only field open) changed, Esc, Cancel (Esc
    // again, in the question); the quantity clicked and typed into, Ctrl+S, refused; Esc and No.
    // Nothing is stored.
    soLista(2);
    const QString aprovadaAntes = sql(linha.arg(2));
    QString detalhe = abre();
    ASSERT_FALSE(detalhe.isEmpty());
    x.click(detalhe, kEntrega.x(), kEntrega.y());
    x.keys({QStringLiteral("ctrl+a")});
    x.type(QStringLiteral("01012030"));
    x.screenshot(QStringLiteral("lock-01-approved-typed"));
    x.keys({QStringLiteral("Escape")});
    QString pergunta = x.waitWindow(QStringLiteral("^Confirmação$"));
    ASSERT_FALSE(pergunta.isEmpty()) << "the delivery date was changed: closing asks";
    x.focus(pergunta);
    x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(x.waitGone(QStringLiteral("^Confirmação$")));
    x.focus(detalhe);
    x.click(detalhe, kQuantidade.x(), kQuantidade.y());
    x.type(QStringLiteral("99"));
    x.keys({QStringLiteral("ctrl+s")});
    const QString recusa = x.waitWindow(QStringLiteral("^Aviso$"));
    ASSERT_FALSE(recusa.isEmpty()) << "Ctrl+S on an approved requisition is refused";
    x.screenshot(QStringLiteral("lock-02-approved-refused"));
    x.focus(recusa);
    x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(x.waitGone(QStringLiteral("^Aviso$")));
    x.focus(detalhe);
    x.keys({QStringLiteral("Escape")});
    pergunta = x.waitWindow(QStringLiteral("^Confirmação$"));
    ASSERT_FALSE(pergunta.isEmpty());
    x.focus(pergunta);
    x.keys({QStringLiteral("alt+n")});
    EXPECT_TRUE(x.waitGone(kDetalhe)) << "No closes the window";
    EXPECT_EQ(sql(linha.arg(2)), aprovadaAntes);

    // Requisition 4, in a purchase process and waiting for approval: the brand typed, Esc, Cancel
    // (Esc again, in the question); then the quantity clicked and typed into, and Ctrl+S. The brand
    // is stored, the quantity is not.
    // The road's own material, which every save rule lets through.
    execute(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET APROVADO = 'P', MARCA = NULL, CODIGO_MATERIAL = 40,"
        " CODIGO_ALMOXARIFADO = 1 WHERE NUMERO_SOLICITACAO = 4");
    soLista(4);
    const QString quantidadeAntes = sql(
        QStringLiteral("select quantidade from dudev_mat.solicitacao_compra where numero_solicitacao = 4"));
    detalhe = abre();
    ASSERT_FALSE(detalhe.isEmpty());
    x.click(detalhe, kMarca.x(), kMarca.y());
    x.type(QStringLiteral("ABC"));
    x.keys({QStringLiteral("Escape")});
    pergunta = x.waitWindow(QStringLiteral("^Confirmação$"));
    ASSERT_FALSE(pergunta.isEmpty()) << "the brand was changed: closing asks";
    x.focus(pergunta);
    x.screenshot(QStringLiteral("lock-03-question"));
    x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(x.waitGone(QStringLiteral("^Confirmação$")));
    x.focus(detalhe);
    x.click(detalhe, kQuantidade.x(), kQuantidade.y());
    x.type(QStringLiteral("99"));
    x.screenshot(QStringLiteral("lock-04-after-cancel"));
    x.keys({QStringLiteral("ctrl+s")});
    ASSERT_TRUE(x.waitGone(kDetalhe)) << "the save went through: see the screenshots";
    EXPECT_EQ(sql(QStringLiteral("select quantidade || '|' || marca from dudev_mat.solicitacao_compra"
                                 " where numero_solicitacao = 4")),
              quantidadeAntes + QStringLiteral("|ABC99"));
}

namespace {

const QPoint kEmpresa(62, 62);         // the company box
const QPoint kSolicitacoes(400, 121);  // the box of numbers to write off

// The buyer may see companies 1 and 2, not 3: requisitions 2 and 4 are of company 2, 9 of company 3,
// the others of company 1 (10 written off by GERENTE, 6 by the buyer).
class RoadListTest : public RoadTest {
  protected:
    void preparaBanco(server::Session& s) override {
        s.execute("INSERT INTO DUDEV.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('COMPRADOR', 2)");
        s.execute(
            "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPRESA = 2 WHERE NUMERO_SOLICITACAO IN (2, 4)");
        s.execute("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPRESA = 3 WHERE NUMERO_SOLICITACAO = 9");
    }

    // Every line a query prints through the console, its header left out.
    QStringList linhas(const QString& statement) {
        QProcess console;
        console.start(QStringLiteral(SOLICITACAO_DB_BINARY),
                      {QStringLiteral("sql"), QString::fromStdString(file), statement});
        console.waitForFinished(20000);
        EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
        QStringList out = QString::fromUtf8(console.readAllStandardOutput()).split(QStringLiteral("\r\n"));
        out.removeFirst();
        out.removeAll(QString());
        return out;
    }

    // The requisition numbers the list shows, in its order, as the person takes them out of it:
    // Ctrl+E in the grid exports it to a file named in the save dialog.
    QStringList numerosNaTela(const QString& lista, const QString& nome) {
        x.focus(lista);
        x.click(lista, kPrimeiraLinha.x(), kPrimeiraLinha.y());
        x.keys({QStringLiteral("ctrl+e")});
        const QString dialogo = x.waitWindow(QStringLiteral("^Exportar lista"));
        EXPECT_FALSE(dialogo.isEmpty());
        if (dialogo.isEmpty()) return {};
        const QString arquivo = QString::fromStdString(dir.file(nome.toStdString() + ".csv"));
        x.focus(dialogo);
        x.type(arquivo);
        x.keys({QStringLiteral("Return")});
        EXPECT_TRUE(x.waitGone(QStringLiteral("^Exportar lista")));
        const QString aviso = x.waitWindow(QStringLiteral("^Informação$"));
        EXPECT_FALSE(aviso.isEmpty());
        x.focus(aviso);
        x.keys({QStringLiteral("Return")});
        EXPECT_TRUE(x.waitGone(QStringLiteral("^Informação$")));
        QFile csv(arquivo);
        if (!csv.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no export at " << arquivo.toStdString();
            return {};
        }
        // Numbers and dates carry no separator of either kind; only the names may be quoted.
        const QStringList texto =
            QString::fromUtf8(csv.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
        const QChar sep = texto.value(0).contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
        const int coluna =
            static_cast<int>(texto.value(0).split(sep).indexOf(QStringLiteral("Nº Solicitação")));
        EXPECT_GE(coluna, 0) << texto.value(0).toStdString();
        QStringList numeros;
        for (qsizetype i = 1; i < texto.size(); ++i)
            if (!texto[i].isEmpty()) numeros << texto[i].section(sep, coluna, coluna);
        return numeros;
    }

    // Answers the message box of `titulo` with `tecla` and waits until it is gone.
    void responde(const QString& titulo, const QString& tecla) {
        const QString padrao = QLatin1Char('^') + titulo + QLatin1Char('$');
        const QString box = x.waitWindow(padrao);
        ASSERT_FALSE(box.isEmpty()) << titulo.toStdString();
        x.focus(box);
        x.screenshot(QStringLiteral("list-box-") + titulo);
        x.keys({tecla});
        ASSERT_TRUE(x.waitGone(padrao));
    }

    // Whether a box of `titulo` is on the screen now.
    bool naTela(const QString& titulo) {
        return !x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QLatin1Char('^') + titulo + QLatin1Char('$')},
                          true)
                    .isEmpty();
    }

    // Writes off (type "Baixar") the numbers typed into the list's box, with Yes and a reason.
    void baixaDigitada(const QString& lista, const QString& numeros) {
        x.focus(lista);
        x.keys({QStringLiteral("F9")});
        x.click(lista, kSolicitacoes.x(), kSolicitacoes.y());
        x.keys({QStringLiteral("ctrl+a")});
        x.type(numeros);
        x.screenshot(QStringLiteral("list-typed-") + numeros);
        x.keys({QStringLiteral("alt+b")});
        responde(QStringLiteral("Confirmação"), QStringLiteral("alt+s"));
        const QString motivo = x.waitWindow(QStringLiteral("^Motivo da baixa$"));
        ASSERT_FALSE(motivo.isEmpty());
        x.focus(motivo);
        x.type(QStringLiteral("digitada"));
        x.keys({QStringLiteral("Return")});
        ASSERT_TRUE(x.waitGone(QStringLiteral("^Motivo da baixa$")));
    }
};

const QString kDaEmpresa2 = QStringLiteral(
    "select numero_solicitacao from dudev_mat.v_solicitacao_compra_aberto s"
    " where s.codigo_empresa = 2 and s.data_baixa is null"
    " and (s.aprovado = 'P' or (s.aprovado = 'S' and nvl(s.numero_processo, 0) = 0)"
    " or (nvl(s.numero_processo, 0) <> 0 and s.ordem_compra = 0))"
    " order by numero_solicitacao");

}  // namespace

// The company box picked with the keyboard (Alt+Down, Down, Enter): the list is the chosen
// company's, as the database holds it.
TEST_F(RoadListTest, TheCompanyPickedWithTheKeyboardIsTheOneListed) {
    const QString lista = x.waitWindow(kLista);
    ASSERT_FALSE(lista.isEmpty()) << host.readAll().toStdString();
    x.focus(lista);
    x.keys({QStringLiteral("F9")});
    const QStringList antes = numerosNaTela(lista, QStringLiteral("empresa-1"));
    EXPECT_FALSE(antes.contains(QStringLiteral("2"))) << "company 1 listed first";
    // A click opens the box's list; Esc closes it (once it shows), leaving the keyboard in the box.
    const auto visiveis = [&] {
        return x
            .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(host.processId())},
                     true)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    };
    const auto janelas = visiveis();
    x.click(lista, kEmpresa.x(), kEmpresa.y());
    QDeadlineTimer limite(20000);
    while (visiveis() == janelas && !limite.hasExpired()) {
    }
    ASSERT_GT(visiveis(), janelas) << "the company box's list did not open";
    x.keys({QStringLiteral("Escape")});
    x.keys({QStringLiteral("alt+Down")});
    x.keys({QStringLiteral("Down")});
    x.keys({QStringLiteral("Return")});
    x.screenshot(QStringLiteral("list-company-2"));
    const QStringList esperadas = linhas(kDaEmpresa2);
    ASSERT_FALSE(esperadas.isEmpty());
    EXPECT_EQ(numerosNaTela(lista, QStringLiteral("empresa-2")), esperadas);
}

// Numbers typed for a write-off: another company's, one already written off, one that does not exist
// are left alone and named in a warning; the one that may be written off is, alone in the audit.
TEST_F(RoadListTest, AWriteOffByTypedNumbersTouchesOnlyWhatItMay) {
    const QString lista = x.waitWindow(kLista);
    ASSERT_FALSE(lista.isEmpty()) << host.readAll().toStdString();
    const QString estado = QStringLiteral(
        "select nvl(to_char(data_baixa, 'YYYY-MM-DD HH24:MI:SS'), '-') || ' ' || nvl(usuario_baixa, '-')"
        " from dudev_mat.solicitacao_compra where numero_solicitacao = %1");
    const QString antes9 = sql(estado.arg(9)), antes10 = sql(estado.arg(10));
    ASSERT_TRUE(antes9.startsWith(QStringLiteral("- "))) << antes9.toStdString();
    ASSERT_TRUE(antes10.endsWith(QStringLiteral(" GERENTE"))) << antes10.toStdString();

    // The success, then the warning that names what was left alone (its text: the window tests).
    baixaDigitada(lista, QStringLiteral("7,9,10,99999"));
    responde(QStringLiteral("Informação"), QStringLiteral("Return"));
    responde(QStringLiteral("Aviso"), QStringLiteral("Return"));
    EXPECT_TRUE(sql(estado.arg(7)).endsWith(QStringLiteral(" COMPRADOR")));
    EXPECT_EQ(sql(estado.arg(9)), antes9);
    EXPECT_EQ(sql(estado.arg(10)), antes10);
    EXPECT_EQ(linhas(QStringLiteral("select acao || numero_solicitacao from dudev_mat.auditoria_baixa")),
              QStringList{QStringLiteral("B7")});

    // Nothing that may change: no word of success, only the warning.
    baixaDigitada(lista, QStringLiteral("9,10,99999"));
    const QString aviso = x.waitWindow(QStringLiteral("^Aviso$"));
    ASSERT_FALSE(aviso.isEmpty());
    EXPECT_FALSE(naTela(QStringLiteral("Informação")));
    responde(QStringLiteral("Aviso"), QStringLiteral("Return"));
    EXPECT_FALSE(naTela(QStringLiteral("Informação")));
    EXPECT_EQ(sql(estado.arg(9)), antes9);
    EXPECT_EQ(sql(estado.arg(10)), antes10);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from dudev_mat.auditoria_baixa")),
              QStringList{QStringLiteral("1")});
}
