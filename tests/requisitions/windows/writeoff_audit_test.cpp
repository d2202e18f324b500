// The audit of write-offs in the list window: the reason asked after the confirmation, the rows
// recorded with the write-off and its cancellation (who, the server's moment, which requisitions,
// the action, the reason as typed), a fault anywhere in the write-off leaving neither the write-off
// nor its audit, and the history window of the current requisition.

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "DetailWindowFixture.h"
#include "requisitions/AuditoriaBaixa.h"
#include "requisitions/TF_Historico_Baixas.h"
#include "server/Errors.h"

namespace {

// One audit row as stored, in insertion order.
struct Linha {
    std::string data, usuario, acao, motivo;
    bool motivoNulo = false;
    long long id = 0, ano = 0, numero = 0;
};

class WriteOffAuditTest : public DetailWindowTest {
  protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        config("UTILIZA_BAIXA_SOLICIT_COMPRA", 1);
        // Number 3 again, in 2021: a number names the requisitions of every year that carry it.
        exec(
            "INSERT INTO DUDEV_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, "
            "APROVADO) VALUES (2021, 3, 1, 'P')");
        id2021 = scalar(
                     "SELECT ID_SOLICITACAO_COMPRA FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE "
                     "ANO_SOLICITACAO = 2021")
                     .asInteger();
    }

    // The list with every situation, so that written-off rows are listed too.
    void mostraTudo() {
        abreLista();
        for (QCheckBox* box : {lista->CheckBox1, lista->CheckBox2, lista->CheckBox3, lista->CheckBox4,
                               lista->CheckBox5, lista->CheckBox6})
            box->setChecked(true);
        lista->b_executa->click();
    }

    // "Baixar" or "Cancelar" on requisition `numero` (of 2020) with the list `numeros`; the messages shown.
    QStringList clica(int numero, const char* tipo, const QString& numeros) {
        EXPECT_TRUE(seleciona(numero));
        lista->Combo_Tipo->setCurrentText(QString::fromUtf8(tipo));
        lista->Edit_Solicitacao->setText(numeros);
        lista->b_baixar->click();
        return script.messageTexts();
    }

    std::vector<Linha> auditoria() {
        std::vector<Linha> out;
        auto s = host->prepare(
            "SELECT TO_CHAR(DATA, 'YYYY-MM-DD HH24:MI:SS'), USUARIO, ACAO, MOTIVO, ID_SOLICITACAO_COMPRA, "
            "ANO_SOLICITACAO, NUMERO_SOLICITACAO FROM DUDEV_MAT.AUDITORIA_BAIXA ORDER BY ID_AUDITORIA_BAIXA");
        s->execute();
        while (s->next())
            out.push_back({s->column(0).asText(), s->column(1).asText(), s->column(2).asText(),
                           s->column(3).asText(), s->column(3).isNull(), s->column(4).asInteger(),
                           s->column(5).asInteger(), s->column(6).asInteger()});
        return out;
    }

    // The write-off stamps of every requisition, "year/number=date|user" for the written-off ones.
    std::vector<std::string> baixas() {
        std::vector<std::string> out;
        auto s = host->prepare(
            "SELECT ANO_SOLICITACAO || '/' || NUMERO_SOLICITACAO || '=' || "
            "TO_CHAR(DATA_BAIXA, 'YYYY-MM-DD HH24:MI:SS') || '|' || USUARIO_BAIXA "
            "FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE DATA_BAIXA IS NOT NULL ORDER BY 1");
        s->execute();
        while (s->next()) out.push_back(s->column(0).asText());
        return out;
    }

    long long id2021 = 0;
};

std::string momento(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace

TEST_F(WriteOffAuditTest, WriteOffAndCancellationRecordWhoWhenWhichAndWhy) {
    if (onPostgres()) GTEST_SKIP() << "moves the embedded engine's clock; a PostgreSQL server keeps its own";
    // The server's clock is far from this machine's: the audit takes the server's.
    const std::chrono::seconds adiante = std::chrono::hours(24 * 400);
    userSession->setClockOffset(adiante);
    mostraTudo();
    const QString motivo =
        QStringLiteral("Cancelada pelo \"setor\" d'água — 😀 ação; DROP TABLE x; -- \\ %_ :MOTIVO  ");

    const std::string antes = momento(QDateTime::currentDateTime().addSecs(adiante.count() - 1));
    script.answer(ui::Answer::Yes).input(motivo);
    EXPECT_EQ(clica(1, "Baixar", QStringLiteral("2,3,999")),
              (QStringList{QStringLiteral("Deseja baixar o(s) registro(s) selecionado(s) ?"),
                           QStringLiteral("Registro(s) baixado(s)!!"),
                           QStringLiteral("Solicitação(ões) não baixada(s):\n- 999: não existe(m).")}));
    const std::string depois = momento(QDateTime::currentDateTime().addSecs(adiante.count() + 1));
    ASSERT_EQ(script.inputs().size(), 1u);
    EXPECT_EQ(script.inputs()[0].caption, "Motivo da baixa");
    EXPECT_EQ(script.inputs()[0].initial, "");

    std::vector<Linha> linhas = auditoria();
    ASSERT_EQ(linhas.size(), 3u) << "2/2020, 3/2020 and 3/2021; 999 names none";
    std::set<std::pair<long long, long long>> quais;
    for (const Linha& l : linhas) {
        SCOPED_TRACE(std::to_string(l.ano) + "/" + std::to_string(l.numero));
        quais.insert({l.ano, l.numero});
        EXPECT_EQ(l.usuario, "COMPRADOR");
        EXPECT_EQ(l.acao, "B");
        EXPECT_EQ(QString::fromStdString(l.motivo), motivo) << "kept as typed";
        EXPECT_GE(l.data, antes);
        EXPECT_LE(l.data, depois);
        EXPECT_EQ(l.id, l.ano == 2021 ? id2021 : l.numero);
        // The write-off's own stamp names the same user.
        EXPECT_EQ(gravado(static_cast<int>(l.numero), "USUARIO_BAIXA"), "COMPRADOR");
    }
    EXPECT_EQ(quais, (std::set<std::pair<long long, long long>>{{2020, 2}, {2020, 3}, {2021, 3}}));
    EXPECT_EQ(baixas().size(), 5u) << "6 and 10 were written off before";

    // The cancellation of 2 and 6, with no reason given: a null reason.
    script.clearRecords();
    script.answer(ui::Answer::Yes).input(QString());
    EXPECT_EQ(clica(6, "Cancelar", QStringLiteral("2, 6")).value(1), "Registro(s) cancelado(s)!!");
    ASSERT_EQ(script.inputs().size(), 1u);
    EXPECT_EQ(script.inputs()[0].caption, "Motivo do cancelamento da baixa");
    linhas = auditoria();
    ASSERT_EQ(linhas.size(), 5u);
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_EQ(linhas[i].acao, "C");
        EXPECT_TRUE(linhas[i].motivoNulo);
        EXPECT_EQ(linhas[i].usuario, "COMPRADOR");
        EXPECT_GE(linhas[i].data, antes);
    }
    EXPECT_EQ(std::set<long long>({linhas[3].numero, linhas[4].numero}), (std::set<long long>{2, 6}));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join('\n').toStdString();
}

TEST_F(WriteOffAuditTest, CancelAtTheReasonDoesNothingAndALongReasonIsAskedAgain) {
    mostraTudo();
    const auto antes = baixas();
    struct Caso {
        int linha;
        const char* tipo;
        const char* numeros;
        const char* pergunta;
    };
    const Caso casos[] = {{1, "Baixar", "2,3", "Deseja baixar o(s) registro(s) selecionado(s) ?"},
                          {6, "Cancelar", "6,10", "Deseja cancelar a(s) baixa(s) deste(s) registro(s) ?"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        script.clearRecords();
        script.answer(ui::Answer::Yes).input(std::nullopt);
        EXPECT_EQ(clica(c.linha, c.tipo, QString::fromUtf8(c.numeros)),
                  QStringList{QString::fromUtf8(c.pergunta)})
            << "no word of success";
        EXPECT_EQ(baixas(), antes);
        EXPECT_TRUE(auditoria().empty());
        EXPECT_EQ(lista->Edit_Solicitacao->text(), QString::fromUtf8(c.numeros)) << "the list stays";
        EXPECT_FALSE(db->inTransaction());
    }

    // The limit counts characters: 500 emoji (1000 UTF-16 units, 2000 bytes) fit, 501 do not. The
    // longer one is refused and offered again to shorten; cancelled then, nothing is written.
    QString quinhentos, quinhentosEUm;
    for (int i = 0; i < 500; ++i) quinhentos += QStringLiteral("😀");
    quinhentosEUm = quinhentos + QStringLiteral("ç");
    script.clearRecords();
    script.answer(ui::Answer::Yes).input(quinhentosEUm).input(std::nullopt);
    const QStringList mensagens = clica(1, "Baixar", QStringLiteral("2"));
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens[1], "O motivo tem 501 caracteres e o limite é 500. Encurte-o e confirme novamente.");
    EXPECT_EQ(script.messages()[1].icon, ui::MessageIcon::Warning);
    ASSERT_EQ(script.inputs().size(), 2u);
    EXPECT_EQ(script.inputs()[1].initial, quinhentosEUm) << "what was typed is not lost";
    EXPECT_TRUE(auditoria().empty());
    EXPECT_EQ(baixas(), antes);

    script.clearRecords();
    script.answer(ui::Answer::Yes).input(quinhentosEUm).input(quinhentos);
    EXPECT_EQ(clica(1, "Baixar", QStringLiteral("2")).value(2), "Registro(s) baixado(s)!!");
    const std::vector<Linha> linhas = auditoria();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(QString::fromStdString(linhas[0].motivo), quinhentos);
}

// Run k fails the k-th statement the button sends (the transaction's steps included): the error
// reaches the person and neither the write-off nor any audit row is stored, whichever failed; the
// first run that needs fewer statements goes through and stores both.
TEST_F(WriteOffAuditTest, AFaultAnywhereInTheWriteOffLeavesNeitherItNorItsAudit) {
    mostraTudo();
    const QString falha = QStringLiteral("ORA-03113: end-of-file on communication channel");
    struct Caso {
        int linha;
        const char* tipo;
        const char* numeros;
        std::size_t linhasAuditadas;
    };
    const Caso casos[] = {{1, "Baixar", "2,3", 3}, {6, "Cancelar", "6,10", 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const auto antes = baixas();
        const std::size_t auditadas = auditoria().size();
        bool passou = false;
        std::vector<std::string> enviados;
        int runs = 0;
        for (int k = 1; !passou && k < 20; ++k) {
            ++runs;
            script.clearRecords();
            script.answer(ui::Answer::Yes).input(QStringLiteral("falha %1").arg(k));
            int vistos = 0;
            bool falhou = false;
            enviados.clear();
            userSession->setStatementTrace([&](const server::TracedStatement& s) {
                if (s.nested || s.sql == "ROLLBACK") return;
                enviados.push_back(s.sql);
                if (++vistos == k) {
                    falhou = true;
                    throw server::DatabaseError(falha.toStdString(), 3113);
                }
            });
            const QStringList mensagens = clica(c.linha, c.tipo, QString::fromUtf8(c.numeros));
            userSession->setStatementTrace({});
            EXPECT_FALSE(db->inTransaction()) << "run " << k;
            if (!falhou) {
                passou = true;
                break;
            }
            EXPECT_TRUE(errorTexts().join('\n').contains(QStringLiteral("ORA-03113"))) << "run " << k;
            EXPECT_FALSE(mensagens.join('|').contains(QStringLiteral("!!"))) << "run " << k << ": no success";
            EXPECT_EQ(baixas(), antes) << "run " << k;
            EXPECT_EQ(auditoria().size(), auditadas) << "run " << k;
            EXPECT_EQ(lista->Edit_Solicitacao->text(), QString::fromUtf8(c.numeros)) << "run " << k;
        }
        ASSERT_TRUE(passou);
        // The run that went through: its statements are the ones every earlier run failed in turn,
        // the reading of what the numbers name, then the audit rows inserted before the write-off's
        // statement, all inside one transaction.
        std::string sequencia;
        for (const std::string& sql : enviados) sequencia += sql.substr(0, sql.find(' ', 7)) + "\n";
        ASSERT_GE(enviados.size(), 5u) << sequencia;
        EXPECT_EQ(enviados.front().rfind("BEGIN", 0), 0u) << sequencia;
        EXPECT_EQ(enviados[1].rfind("SELECT", 0), 0u) << sequencia;
        EXPECT_NE(enviados[2].find("AUDITORIA_BAIXA"), std::string::npos) << sequencia;
        EXPECT_EQ(enviados[3].rfind("UPDATE", 0), 0u) << sequencia;
        EXPECT_EQ(enviados.back(), "COMMIT") << sequencia;
        EXPECT_EQ(runs, static_cast<int>(enviados.size()) + 1);
        EXPECT_EQ(auditoria().size(), auditadas + c.linhasAuditadas);
        EXPECT_NE(baixas(), antes);
        EXPECT_EQ(auditoria().back().motivo, "falha " + std::to_string(runs));
    }
}

TEST_F(WriteOffAuditTest, HistoryListsTheCurrentRequisitionsRowsNewestFirst) {
    mostraTudo();
    // Three actions on 2 through the window (likely within one second), then two rows written
    // elsewhere: one of 2 dated before them but stored last, and a newer one of requisition 3.
    for (const auto& [tipo, motivo] : {std::pair{"Baixar", "primeira"}, std::pair{"Cancelar", "segunda"},
                                       std::pair{"Baixar", "terceira"}}) {
        script.answer(ui::Answer::Yes).input(QString::fromUtf8(motivo));
        // "Cancelar" is refused on a row that is not written off: the list is read again first.
        lista->b_executa->click();
        script.clearRecords();
        EXPECT_TRUE(clica(2, tipo, QStringLiteral("2")).value(1).endsWith(QStringLiteral("!!"))) << tipo;
    }
    exec(
        "INSERT INTO DUDEV_MAT.AUDITORIA_BAIXA (DATA, USUARIO, ACAO, MOTIVO, ID_SOLICITACAO_COMPRA, "
        "ANO_SOLICITACAO, NUMERO_SOLICITACAO) VALUES ('2001-02-03 04:05:06', 'GERENTE', "
        "'B', 'antiga', 2, 2020, 2)");
    exec(
        "INSERT INTO DUDEV_MAT.AUDITORIA_BAIXA (DATA, USUARIO, ACAO, MOTIVO, ID_SOLICITACAO_COMPRA, "
        "ANO_SOLICITACAO, NUMERO_SOLICITACAO) VALUES (SYSDATE + 1, 'GERENTE', 'B', 'outra', 3, 2020, 3)");
    ASSERT_EQ(auditoria().size(), 5u) << script.messageTexts().join('|').toStdString();

    ASSERT_TRUE(seleciona(2));
    QStringList mostradas;
    QString titulo;
    script.clearRecords();
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        auto& h = dynamic_cast<TF_Historico_Baixas&>(w);
        titulo = h.windowTitle();
        EXPECT_TRUE(h.DBGrid1->isReadOnly());
        QAbstractItemModel* model = h.DBGrid1->model();
        while (model->canFetchMore({})) model->fetchMore({});
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList celulas;
            for (int c = 1; c < model->columnCount(); ++c) celulas << model->index(r, c).data().toString();
            mostradas << celulas.join(QLatin1Char('|'));
        }
        EXPECT_TRUE(
            model->index(model->rowCount() - 1, 0).data().toString().startsWith("03/02/2001 04:05:06"));
        return 0;
    });
    lista->PopupMenu1->aboutToShow();
    ASSERT_TRUE(lista->HistoricoBaixas1->isVisible());
    ASSERT_TRUE(lista->HistoricoBaixas1->isEnabled());
    EXPECT_EQ(lista->HistoricoBaixas1->text(), QStringLiteral("Histórico de baixas…"));
    lista->HistoricoBaixas1->trigger();
    EXPECT_EQ(titulo, "Histórico de baixas da solicitação 2/2020");
    EXPECT_EQ(mostradas, (QStringList{QStringLiteral("Baixa|COMPRADOR|terceira"),
                                      QStringLiteral("Cancelamento da baixa|COMPRADOR|segunda"),
                                      QStringLiteral("Baixa|COMPRADOR|primeira"),
                                      QStringLiteral("Baixa|GERENTE|antiga")}));

    // With no requisition listed the item is offered disabled, and says why if run all the same.
    for (QCheckBox* box : {lista->CheckBox1, lista->CheckBox2, lista->CheckBox3, lista->CheckBox4,
                           lista->CheckBox5, lista->CheckBox6})
        box->setChecked(false);
    lista->b_executa->click();
    ASSERT_TRUE(q().isEmpty());
    lista->PopupMenu1->aboutToShow();
    EXPECT_FALSE(lista->HistoricoBaixas1->isEnabled());
    script.clearRecords();
    lista->HistoricoBaixas1Click();
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral(
                  "Nenhuma solicitação na lista: escolha uma para ver o seu histórico de baixas.")});
    EXPECT_TRUE(script.modalWindows().empty());

    // Without write-off in use the item is not offered at all.
    lista.reset();
    config("UTILIZA_BAIXA_SOLICIT_COMPRA", 0);
    abreLista();
    EXPECT_FALSE(lista->HistoricoBaixas1->isVisible());
}
