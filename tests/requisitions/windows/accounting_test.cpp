// The requisition's classification for consumption in the detail window, driven from the list window
// as user COMPRADOR over the fixture database: the commitment (account) check with its messages in
// order, the cost object an account fills, locks or empties, the group's proposed cost object under
// separate commitments, the cost-object check, the permission to change the commitment, the
// automatic account choice and the two lookups in both chart modes.
//
// Rows added to the fixture by every test: commitment 3007 "MATERIAL DE LIMPEZA" with its leaf
// account 9007 of company 1 (no cost object); groups (2,2) "CANETAS" (no configured account) and
// (2,3) "PASTAS" (its own commitment 3007 only), both requested by COMPRADOR; materials 22 "CANETA AZUL"
// and 23 "PASTA AZ" in them (unit UN, stocked in warehouse 1); material 20 stocked in warehouse 1 too;
// ANA SILVA may also use cost object 501.

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "UiTestSupport.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Session.h"

// Drives the real windows against a database and checks the fields, labels, messages and stored
// row they leave behind. A test first writes the configuration and requisition 1 with plain SQL,
// then calls altera, which opens the list, finds the row, presses the change button and runs the
// test's body while the modal detail window is up. Modal windows are answered by steps queued in
// script, so a step has to be queued before the action that opens its window. Loops over cases
// share one database, one script record and one list pointer, which is why they end by clearing
// the records, dropping the list and undoing SQL that a later case would feel.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using Detalhe = TF_Detalhe_Solicitacao_Compra2_Novo;

// The refusal names the material and its group, so this text fits material 10 in group CABOS and
// no other. It has accents, hence the comparisons through fromUtf8.
const char* const kDuasLinhas =
    "Conta contábil inválida para o material informado (Material: CABO FLEXIVEL 2,5MM).\n"
    "Só serão permitidas o uso das contas contábeis configuradas na aba \"Consumo\" do cadastro do "
    "grupo deste material(Grupo: CABOS).";

// Works with two sessions: exec writes test data through host, while the windows' queries run on
// userSession, whose handle db adopts.
class AccountingTest : public uitest::UiTest {
  protected:
    // The base set-up comes first because the code below needs its host, db and file.
    void SetUp() override {
        UiTest::SetUp();
        exec(
            "INSERT INTO DUDEV_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) "
            "VALUES (3007, 'MATERIAL DE LIMPEZA', 1, 1)");
        // The zero in POSSUI_CENTRO_CUSTO makes 9007 the account that empties and locks the cost
        // object; the unified chart test reads it back as possui_centro_custo.
        exec(
            "INSERT INTO DUDEV_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CODIGO_EMPRESA, "
            "POSSUI_CENTRO_CUSTO) VALUES (9007, 3007, 1, 0)");
        // With no commitment of its own and the open-to-all flag at 0, this group falls back to
        // the leaf accounts of the company: material 22 is offered 3001, 3002 and 3007.
        exec(
            "INSERT INTO DUDEV_MAT.GRUPO (CODIGO_FAMILIA, CODIGO_GRUPO, NOME, ATIVO, CODIGO_EMPENHO, "
            "PERMITE_TODAS_CONTAS_CONSUMO) VALUES (2, 2, 'CANETAS', 1, NULL, 0)");
        // A single configured commitment leaves no choice, so material 23 is offered 3007 alone
        // and the automatic choice can take it.
        exec(
            "INSERT INTO DUDEV_MAT.GRUPO (CODIGO_FAMILIA, CODIGO_GRUPO, NOME, ATIVO, CODIGO_EMPENHO, "
            "PERMITE_TODAS_CONTAS_CONSUMO) VALUES (2, 3, 'PASTAS', 1, 3007, 0)");
        // Each string is the start of a VALUES list: code, name, family and group. "22, 'CANETA
        // AZUL', 2, 2" is followed by the shared tail with unit UN and warehouse 1, so the order
        // must match the column list.
        for (const char* material : {"22, 'CANETA AZUL', 2, 2", "23, 'PASTA AZ', 2, 3"})
            exec(std::string("INSERT INTO DUDEV_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, "
                             "CODIGO_GRUPO, CODIGO_UNIDADE_MEDIDA, CODIGO_IDENTIFICACAO, "
                             "CODIGO_ALMOXARIFADO, APLICACAO_DIRETA, TIPO_MATERIAL, DATA_VISTO) VALUES (") +
                 material + ", 'UN', 1, 1, 0, 'P', DATE '2020-01-10')");
        // Each new material gets its own unit as default conversion with factor 1, and an active
        // stock row in warehouse 1.
        for (const char* material : {"22", "23"}) {
            exec(std::string(
                     "INSERT INTO DUDEV_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                     "FATOR_CONVERSAO, UNIDADE_DEFAULT) VALUES (") +
                 material + ", 'UN', 1, 1)");
            exec(std::string(
                     "INSERT INTO DUDEV_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (") +
                 material + ", 1, 1)");
        }
        // Material 20 also stocked in warehouse 1, so that a requisition of company 1 may take it.
        exec("INSERT INTO DUDEV_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (20, 1, 1)");
        for (const char* grupo : {"2", "3"})
            exec(std::string("INSERT INTO DUDEV_MAT.GRUPO_USUARIO (CODIGO_FAMILIA, CODIGO_GRUPO, USUARIO, "
                             "SOLICITA_COMPRA) VALUES (2, ") +
                 grupo + ", 'COMPRADOR', 1)");
        // Without this row the cost-object lookup could not offer 501, which the last test expects
        // in both chart modes.
        exec(
            "INSERT INTO DUDEV_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) "
            "VALUES (501, 100)");

        server::SessionOptions options;
        options.user = "COMPRADOR";
        userSession = server::Session::open(file, options);
        // From here the windows' queries run as COMPRADOR, while exec goes on writing through
        // host.
        db->adoptHandle(userSession->handle());
    }
    // The order matters: the list window holds queries on the connection, and the connection uses
    // the handle of userSession, so the session goes last.
    void TearDown() override {
        lista.reset();
        UiTest::TearDown();
        userSession.reset();
    }

    void exec(const std::string& sql) { host->prepare(sql)->execute(); }
    void config(const char* column, int value) {
        // There is no WHERE, so the value goes to the whole table. Tests call this before altera,
        // so that the windows open under the new setting.
        exec("UPDATE DUDEV.CONFIG_DUDEV SET " + std::string(column) + " = " + std::to_string(value));
    }
    // Requisition 1 (company 1, waiting for approval) as a test wants it.
    void requisicao(const std::string& set) {
        // The text is pasted in as a list of assignments, such as "TIPO = 2, CODIGO_EMPENHO =
        // 3001". TIPO 1 is a stock requisition and 2 a direct application. Columns left out keep
        // what an earlier case stored, so a loop has to name the columns its cases depend on.
        exec("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET " + set + " WHERE NUMERO_SOLICITACAO = 1");
    }
    std::string gravado(const char* column) {
        // Reads the stored row, not the window's buffer, so an edit that was never saved does not
        // show. An empty column comes back as "-".
        return scalar("SELECT NVL(TO_CHAR(" + std::string(column) +
                      "), '-') FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 1")
            .asText();
    }

    // Opens requisition 1 in the detail window and runs `body` in it; the steps the body needs
    // (lookups) are scripted by `depois`, after the window's own step. The window is left without
    // saving.
    void altera(const std::function<void(QWidget&)>& body, const std::function<void()>& depois = {}) {
        // The new list is built before the assignment destroys an old one, so callers that loop
        // reset lista first to keep two list windows from existing together.
        lista = std::make_unique<TF_Solicitacao_Compra2_Novo>();
        ASSERT_TRUE(uitest::showActive(*lista));
        bool encontrada = false;
        // Leaves the cursor on requisition 1, because the change button works on the list's
        // current row. The break comes before next() can move it on.
        for (q().first(); !q().eof(); q().next())
            if (q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger() == 1) {
                encontrada = true;
                break;
            }
        ASSERT_TRUE(encontrada);
        // This only queues the step; it runs inside the click on B_Altera below. Capturing by
        // reference is sound because that click does not return until the detail window has
        // closed.
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            body(w);
            // A body that saved has already closed the window. Otherwise the pending edits are
            // cancelled before the exit button is pressed, so nothing the body typed reaches the
            // table.
            if (w.isVisible()) {
                q().cancel();
                d().B_Sair->click();
            }
            return 0;
        });
        // Steps are taken in the order they were queued, so the lookup steps must follow the
        // detail window's own step: that window opens first and the lookup opens from within it.
        if (depois) depois();
        lista->B_Altera->click();
        // A step left over means that a lookup the test scripted never opened.
        EXPECT_EQ(script.pendingSteps(), 0);
    }
    Detalhe& d() { return *lista->Detalhe; }
    db::Query& q() { return lista->Q_Solicitacao_Compra; }
    db::Field& campo(const char* name) { return q().fieldByName(QLatin1String(name)); }
    QString valor(const char* name) {
        // Null is shown as "-", which keeps an empty field apart from one holding 0 or an empty
        // text.
        return campo(name).isNull() ? QStringLiteral("-") : campo(name).asString();
    }

    static void digita(QLineEdit* edit, const QString& text) {
        // Selecting everything first makes the typed text replace the old code instead of adding
        // to it.
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        // Typing an empty text would send no key at all and leave the old code, so the selection
        // is deleted instead.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    // Moving the focus makes the edit being left run its exit check, as it would for a person. A
    // refusal then shows as a message and as focus back in the edit, whereas a test that calls the
    // exit handler directly sees the db::Abort itself.
    void sai() { d().DBEdit5->setFocus(Qt::TabFocusReason); }

    // A lookup step that records the codes of column `coluna` and the statement, then picks the row
    // whose code is `escolhe` (cancels when 0).
    void pesquisa(std::set<int>& codigos, QString& sql, int coluna, int escolhe) {
        // The step runs after pesquisa has returned, so the two numbers are captured by value. The
        // set and the string are references to the test's own variables and must outlive altera.
        script.modal([&codigos, &sql, coluna, escolhe](QWidget& w) {
            // The cast to a reference throws if some other window opened in place of the lookup.
            auto& f = dynamic_cast<lookup::TF_PesquisaGlobal&>(w);
            sql = f.Query->sqlText();
            bool achou = false;
            // This pass runs to the end to collect the codes; the next one goes back and stops on
            // the chosen row, since OK takes the current row. The set merges repeated codes, so it
            // shows which codes are listed and not how many rows.
            for (f.Query->first(); !f.Query->eof(); f.Query->next())
                codigos.insert(f.Query->field(coluna).asInteger());
            for (f.Query->first(); !f.Query->eof(); f.Query->next())
                if (f.Query->field(coluna).asInteger() == escolhe) {
                    achou = true;
                    break;
                }
            if (achou)
                f.B_OK->click();
            else
                f.B_Cancela->click();
            return 0;
        });
    }

    std::unique_ptr<server::Session> userSession;
    std::unique_ptr<TF_Solicitacao_Compra2_Novo> lista;
};

// --- the commitment check -------------------------------------------------------------------------

TEST_F(AccountingTest, CommitmentCheckRefusesWithItsMessageAndTheSaveIsAbandoned) {
    struct Case {
        const char* name;
        // 1 is the unified chart, where a commitment must match an account; 0 is separate
        // commitments, where no account rule applies.
        int plano;
        // 10 belongs to a group that configures its accounts, 22 to one that configures none.
        int material;
        const char* sql;  // more setting up, or ""
        const char* typed;
        const char* message;
        ui::MessageIcon icon;
    };
    // The cases follow the order of the checks: existence, activity, the group's accounts, the
    // company's accounts. Take 3007: it is a leaf account of company 1, yet the group of material
    // 10 configures just 3001 and 3002, so the two-line message refuses it. In the last case no
    // commitment is financial any more, so even 3001, already on the row, is refused when it is
    // typed again.
    const Case cases[] = {
        {"unknown account", 1, 10, "", "9999", "Conta contábil inexistente !", ui::MessageIcon::Error},
        {"unknown commitment", 0, 10, "", "9999", "Empenho Inexistente !", ui::MessageIcon::Error},
        {"inactive commitment", 1, 10, "", "3004", "Empenho Desativado!!", ui::MessageIcon::Warning},
        {"inactive commitment, separate commitments", 0, 10, "", "3004", "Empenho Desativado!!",
         ui::MessageIcon::Warning},
        {"account of the company the group does not configure", 1, 10, "", "3007", kDuasLinhas,
         ui::MessageIcon::Warning},
        {"account of another company, group without configuration", 1, 22, "", "3006",
         "Conta contábil inválida para esta empresa", ui::MessageIcon::Warning},
        {"account that is no financial commitment", 1, 22, "", "3005",
         "Conta contábil inválida para esta empresa", ui::MessageIcon::Warning},
        {"account with child accounts", 1, 22, "", "3003", "Conta contábil inválida para esta empresa",
         ui::MessageIcon::Warning},
        {"no account may be charged at all", 1, 22,
         "UPDATE DUDEV_GER.EMPENHO SET TIPO_EMPENHO_FINANCEIRO = 0", "3001",
         "Código conta contábil informado não existe", ui::MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        // Starting from 3001 gives the label a name that a refusal can empty, and gives the stored
        // row a known value to compare with afterwards.
        requisicao("TIPO = 2, CODIGO_EMPENHO = 3001, CODIGO_MATERIAL = " + std::to_string(c.material));
        if (*c.sql) exec(c.sql);
        altera([&](QWidget& w) {
            EXPECT_EQ(d().Label18->text(), "MATERIAL ELETRICO");
            digita(d().DBEdit14, QString::fromUtf8(c.typed));
            sai();
            // A failed ASSERT returns from this body only; altera still cancels and closes the
            // window.
            ASSERT_EQ(script.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
            EXPECT_EQ(script.messages()[0].icon, c.icon);
            EXPECT_TRUE(d().DBEdit14->hasFocus());
            // An inactive commitment keeps its name beside it; the other refusals empty it.
            const bool inativo = c.icon == ui::MessageIcon::Warning && QString::fromUtf8(c.typed) == "3004";
            EXPECT_EQ(d().Label18->text(), inativo ? QStringLiteral("CONSUMO INATIVO") : QString());
            // The save meets the same refusal first, and writes nothing.
            d().B_Grava->click();
            // The refused save leaves the window open, so altera is the one to close it.
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(script.messageTexts().size(), 2);
            // value(1) yields an empty text when the second message is missing, where indexing
            // would read past the end.
            EXPECT_EQ(script.messageTexts().value(1), QString::fromUtf8(c.message));
        });
        EXPECT_EQ(gravado("CODIGO_EMPENHO"), "3001");
        // Undoes the last case's SQL. 3005 is left out because it must stay a commitment that is
        // not financial, which one of the cases relies on.
        exec("UPDATE DUDEV_GER.EMPENHO SET TIPO_EMPENHO_FINANCEIRO = 1 WHERE CODIGO_EMPENHO <> 3005");
        // Without this the next case would find the old messages in front of its own.
        script.clearRecords();
        lista.reset();
    }
}

TEST_F(AccountingTest, GroupConfigurationIsWeighedAgainstTheAccountsOfCompanyOne) {
    // Company 3 has one leaf account of its own, 9006 for commitment 3006.
    struct Case {
        const char* name;
        int material;
        int empenho;
        const char* message;  // "" accepted
    };
    // Commitment 3006 has account 9006 in company 3. Material 10 is still refused it, because its
    // group's configured accounts are looked for in company 1; material 22 has no such list, so
    // the requisition's own company decides and 3006 passes. For the same reason 3001, which has
    // no account in company 3, is refused with material 22.
    const Case cases[] = {
        {"configured group: only its accounts of company 1", 10, 3006, kDuasLinhas},
        {"group without configuration: the requisition's company's accounts", 22, 3006, ""},
        {"group without configuration: not an account of the requisition's company", 22, 3001,
         "Conta contábil inválida para esta empresa"},
    };
    config("PLANO_CONTAS_UNIFICADO", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requisicao("TIPO = 2, CODIGO_MATERIAL = " + std::to_string(c.material));
        altera([&](QWidget&) {
            // The company is changed in the open row, after altera has found it in the list, and
            // is dropped again by altera's cancel.
            campo("CODIGO_EMPRESA").setAsInteger(3);
            campo("CODIGO_EMPENHO").setAsInteger(c.empenho);
            if (*c.message) {
                // Called directly, the handler lets its db::Abort reach the test.
                EXPECT_THROW(d().DBEdit14Exit(d().DBEdit14), db::Abort);
                EXPECT_EQ(script.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
            } else {
                d().DBEdit14Exit(d().DBEdit14);
                EXPECT_TRUE(script.messages().empty())
                    << script.messageTexts().join(QLatin1Char('\n')).toStdString();
                // An accepted check leaves this query on the account it found, which the save
                // rules read later.
                EXPECT_EQ(
                    d().Q_ContaContabil.fieldByName(QStringLiteral("codigo_conta_contabil")).asInteger(),
                    9006);
            }
        });
        script.clearRecords();
        lista.reset();
    }
}

// The counterpart of the refusals: 3007 passes for material 22 and for 20, whose group is open to
// every account, and 3006 passes once commitments are separate although the unified chart refuses
// it in company 1.
TEST_F(AccountingTest, AcceptedCommitmentShowsItsNameAndIsSaved) {
    struct Case {
        const char* name;
        int plano;
        int material;
        const char* typed;
        const char* descricao;
    };
    const Case cases[] = {
        {"account the group configures", 1, 10, "3002", "MATERIAL DE ESCRITORIO"},
        {"group without configured accounts: any leaf financial account of the company", 1, 22, "3007",
         "MATERIAL DE LIMPEZA"},
        {"group open to every account", 1, 20, "3007", "MATERIAL DE LIMPEZA"},
        {"separate commitments: no account rule", 0, 10, "3006", "SERVICOS BETA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        // The case before saved another commitment, so the starting values are written again.
        requisicao(
            "TIPO = 2, CODIGO_EMPENHO = 3001, CODIGO_OBJETO_CUSTO_ORCAMENTO = 500, CODIGO_MATERIAL = " +
            std::to_string(c.material));
        altera([&](QWidget& w) {
            digita(d().DBEdit14, QString::fromUtf8(c.typed));
            sai();
            EXPECT_TRUE(script.messages().empty())
                << script.messageTexts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(d().Label18->text(), QString::fromUtf8(c.descricao));
            d().B_Grava->click();
            // A successful save closes the window; if it did not, the messages printed here tell
            // why.
            EXPECT_FALSE(w.isVisible()) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
        });
        EXPECT_EQ(gravado("CODIGO_EMPENHO"), c.typed);
        script.clearRecords();
        lista.reset();
    }
}

// --- the account and its cost object -------------------------------------------------------------

TEST_F(AccountingTest, UnifiedChartAccountFillsLocksOrEmptiesTheCostObject) {
    struct Case {
        const char* name;
        int material;
        const char* typed;
        const char* objeto;  // the row's cost object afterwards ("-" empty)
        const char* descricao;
        bool livre;  // the cost object may be typed and looked up
        int objetosPermitidos;
        const char* contaContabil;
    };
    // With 503 on the row beforehand, 3001 replaces it by 500, the one object account 9001 allows.
    // 3002 keeps 503 because account 9002 leaves several to choose from, and 3007 clears it
    // because account 9007 takes none.
    const Case cases[] = {
        {"one allowed cost object: filled and locked", 10, "3001", "500", "MANUTENCAO ELETRICA", false, 1,
         "9001"},
        {"several allowed cost objects: left to choose", 10, "3002", "503", "OFICINA", true, 3, "9002"},
        {"account without cost object: emptied and locked", 23, "3007", "-", "", false, 0, "9007"},
    };
    config("PLANO_CONTAS_UNIFICADO", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requisicao("TIPO = 2, CODIGO_EMPENHO = 3002, CODIGO_MATERIAL = " + std::to_string(c.material));
        altera(
            [&](QWidget&) {
                campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").setAsInteger(503);
                // Running the exit check puts OFICINA in the label first, so the later comparison
                // shows whether the account changed it.
                d().DBEdit12Exit(d().DBEdit12);
                digita(d().DBEdit14, QString::fromUtf8(c.typed));
                sai();
                EXPECT_TRUE(script.messages().empty())
                    << script.messageTexts().join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(valor("CODIGO_OBJETO_CUSTO_ORCAMENTO"), QString::fromUtf8(c.objeto));
                EXPECT_EQ(d().DBEdit12->text(), *c.objeto == '-' ? QString() : QString::fromUtf8(c.objeto));
                EXPECT_EQ(d().Label17->text(), QString::fromUtf8(c.descricao));
                EXPECT_EQ(d().SpeedButton4->isEnabled(), c.livre);
                // The edit is made read-only, not disabled, so it can still take the focus and the
                // F3 key tried below.
                EXPECT_EQ(d().DBEdit12->isReadOnly(), !c.livre);
                // What the save rules read.
                const db::Query& conta = d().Q_ContaContabil;
                EXPECT_EQ(conta.fieldByName(QStringLiteral("codigo_conta_contabil")).asString(),
                          c.contaContabil);
                // A count, not a flag: account 9002 allows 500, 501 and 502, giving 3, although
                // 502 is inactive and the lookup leaves it out.
                EXPECT_EQ(conta.fieldByName(QStringLiteral("possui_objeto_custo")).asInteger(),
                          c.objetosPermitidos);
                EXPECT_EQ(conta.fieldByName(QStringLiteral("possui_centro_custo")).asInteger(),
                          *c.objeto == '-' ? 0 : 1);
                // F3 opens the cost-object lookup only while the account leaves a choice.
                d().DBEdit12->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(d().DBEdit12, Qt::Key_F3);
            },
            [&] {
                // Queued only when the lookup should open; for a locked cost object it would stay
                // pending and fail the check in altera.
                if (c.livre)
                    script.modal([](QWidget& w) {
                        dynamic_cast<lookup::TF_PesquisaGlobal&>(w).B_Cancela->click();
                        return 0;
                    });
            });
        // The detail window is one and the lookup the other, so a locked cost object must leave a
        // single modal window.
        EXPECT_EQ(script.modalWindows().size(), c.livre ? 2u : 1u);
        script.clearRecords();
        lista.reset();
    }
}

// The search goes from the company to its head company. Company 2 gets its own 9008 for 3001 but
// borrows 9002 for 3002, while company 3, which is no branch of company 1, gets nothing. Having no
// account acts on the cost object like an account that takes none: emptied and locked.
TEST_F(AccountingTest, AccountOfTheCompanyComesBeforeTheHeadCompanysAndNoAccountTakesNoCostObject) {
    // Company 2 is a branch of company 1; give it an account of its own for commitment 3001.
    exec(
        "INSERT INTO DUDEV_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CODIGO_EMPRESA, "
        "POSSUI_CENTRO_CUSTO) VALUES (9008, 3001, 2, 0)");
    config("PLANO_CONTAS_UNIFICADO", 1);
    requisicao("TIPO = 2");
    altera([&](QWidget&) {
        const db::Query& conta = d().Q_ContaContabil;
        // Changes the company in the open row and runs the account search directly, without the
        // commitment check. The calls build on one another: 500 filled in by one is what a later
        // one has to empty.
        const auto contaDe = [&](int empresa, double empenho) {
            campo("CODIGO_EMPRESA").setAsInteger(empresa);
            d().verifica_conta_contabil(empenho);
            return conta.isEmpty() ? QStringLiteral("-")
                                   : conta.fieldByName(QStringLiteral("codigo_conta_contabil")).asString();
        };
        EXPECT_EQ(contaDe(2, 3001), "9008");
        // The new account 9008 has POSSUI_CENTRO_CUSTO 0, so the cost object is cleared.
        EXPECT_TRUE(campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").isNull());
        EXPECT_EQ(contaDe(1, 3001), "9001");
        EXPECT_EQ(valor("CODIGO_OBJETO_CUSTO_ORCAMENTO"), "500");
        EXPECT_EQ(contaDe(2, 3002), "9002") << "the head company's account serves its branch";
        EXPECT_EQ(contaDe(3, 3001), "-") << "no account of that company";
        EXPECT_TRUE(campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").isNull());
        EXPECT_FALSE(d().SpeedButton4->isEnabled());
        EXPECT_TRUE(d().DBEdit12->isReadOnly());
        EXPECT_TRUE(d().Label17->text().isEmpty());
    });
}

// Here the group's cost object is a proposal, not a rule: 3001 leaves a chosen 503 alone, where
// the unified chart would replace it by 500.
TEST_F(AccountingTest, SeparateCommitmentsTakeTheGroupsCostObjectOnlyWhenTheRequisitionHasNone) {
    struct Case {
        const char* name;
        const char* antes;  // the row's cost object before ("NULL" empty)
        const char* typed;
        const char* depois;
        const char* descricao;
    };
    const Case cases[] = {
        {"empty: the group's cost object", "NULL", "3001", "500", "MANUTENCAO ELETRICA"},
        {"already chosen: kept", "503", "3001", "503", "OFICINA"},
        {"the group proposes none", "NULL", "3002", "-", ""},
    };
    config("PLANO_CONTAS_UNIFICADO", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text goes into the SQL unquoted, so "NULL" empties the column and "503" sets a
        // number. Commitment 3003 differs from the ones typed, so each case makes a real change.
        requisicao(std::string("TIPO = 2, CODIGO_EMPENHO = 3003, CODIGO_OBJETO_CUSTO_ORCAMENTO = ") +
                   c.antes);
        altera([&](QWidget&) {
            digita(d().DBEdit14, QString::fromUtf8(c.typed));
            sai();
            EXPECT_TRUE(script.messages().empty())
                << script.messageTexts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(valor("CODIGO_OBJETO_CUSTO_ORCAMENTO"), QString::fromUtf8(c.depois));
            EXPECT_EQ(d().Label17->text(), QString::fromUtf8(c.descricao));
        });
        script.clearRecords();
        lista.reset();
    }
}

// Neither 9999 nor 999 exists, so the silence of both exit checks comes from the hidden group and
// not from good codes. After the switch to direct application the same 9999 is refused.
TEST_F(AccountingTest, StockRequisitionUnderUnifiedChartHidesTheGroupAndChecksNothing) {
    config("PLANO_CONTAS_UNIFICADO", 1);
    requisicao("TIPO = 1");
    altera([&](QWidget&) {
        EXPECT_TRUE(d().GroupBox1->isHidden());
        campo("CODIGO_EMPENHO").setAsInteger(9999);
        campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").setAsInteger(999);
        d().DBEdit14Exit(d().DBEdit14);
        d().DBEdit12Exit(d().DBEdit12);
        EXPECT_TRUE(script.messages().empty());
        // Once a direct application, the same codes are checked.
        QTest::mouseClick(d().rgTipoSolicitacao->button(1), Qt::LeftButton);
        EXPECT_FALSE(d().GroupBox1->isHidden());
        EXPECT_THROW(d().DBEdit14Exit(d().DBEdit14), db::Abort);
        EXPECT_EQ(script.messageTexts(), QStringList({QStringLiteral("Conta contábil inexistente !")}));
    });
}

// --- the cost-object check -------------------------------------------------------------------------

TEST_F(AccountingTest, CostObjectCheckTellsExistenceThenActivity) {
    struct Case {
        const char* typed;
        QStringList messages;
        std::vector<ui::MessageIcon> icons;
        const char* descricao;
    };
    // The two checks both run: 999 does not exist and is therefore not active either, which gives
    // two messages. 502 exists but is inactive, so it gives one message and keeps its name in the
    // label.
    const Case cases[] = {
        {"999",
         {QStringLiteral("Objeto de Custo Inexistente !"),
          QStringLiteral("Objeto de Custo não esta Ativo!!")},
         {ui::MessageIcon::Error, ui::MessageIcon::Warning},
         ""},
        {"502",
         {QStringLiteral("Objeto de Custo não esta Ativo!!")},
         {ui::MessageIcon::Warning},
         "PROJETO ANTIGO"},
        {"503", {}, {}, "OFICINA"},
    };
    // Under the unified chart the account could lock this edit, so typing into it is tested with
    // separate commitments.
    config("PLANO_CONTAS_UNIFICADO", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        requisicao("TIPO = 2");
        altera([&](QWidget&) {
            digita(d().DBEdit12, QString::fromUtf8(c.typed));
            sai();
            EXPECT_EQ(script.messageTexts(), c.messages);
            // The loop is bounded by both lists, so a missing message fails the comparison above
            // without an access past the end.
            for (std::size_t i = 0; i < c.icons.size() && i < script.messages().size(); ++i)
                EXPECT_EQ(script.messages()[i].icon, c.icons[i]);
            EXPECT_EQ(d().Label17->text(), QString::fromUtf8(c.descricao));
            // Any refusal brings the focus back to the edit; an accepted code lets it go.
            EXPECT_EQ(d().DBEdit12->hasFocus(), !c.messages.isEmpty());
        });
        script.clearRecords();
        lista.reset();
    }
}

// --- the permission ---------------------------------------------------------------------------------

TEST_F(AccountingTest, OnlyAnEmployeeAllowedToMayChangeTheCommitment) {
    struct Case {
        const char* name;
        const char* sql;
        bool pode;
    };
    // The employee is found by user name regardless of case: the row holds 'comprador' and the
    // session user is COMPRADOR. Zero, null and no matching employee all count as no permission.
    const Case cases[] = {
        {"allowed (user name stored in small letters)", "ALTERAR_EMPENHO_SOLICIT_COMPRA = 1", true},
        {"not allowed", "ALTERAR_EMPENHO_SOLICIT_COMPRA = 0", false},
        {"never set", "ALTERAR_EMPENHO_SOLICIT_COMPRA = NULL", false},
        {"no employee for the user", "USERNAME = 'OUTRO'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(std::string("UPDATE DUDEV_RH.FUNCIONARIO SET ") + c.sql + " WHERE CODIGO_FUNCIONARIO = 100");
        altera([&](QWidget&) {
            for (QWidget* control :
                 std::initializer_list<QWidget*>{d().DBEdit14, d().SpeedButton5, d().Label15, d().Label18})
                EXPECT_EQ(control->isEnabled(), c.pode) << control->objectName().toStdString();
            EXPECT_TRUE(d().DBEdit5->isEnabled()) << "the rest of the requisition stays open";
        });
        // Puts the name back after the case that renamed the employee. The row is addressed by its
        // code, since its user name may be the very thing that changed.
        exec("UPDATE DUDEV_RH.FUNCIONARIO SET USERNAME = 'comprador' WHERE CODIGO_FUNCIONARIO = 100");
        lista.reset();
    }
}

// --- the automatic account choice ------------------------------------------------------------------

TEST_F(AccountingTest, MaterialsGroupProposesTheAccountWhenItLeavesNoChoice) {
    struct Case {
        const char* name;
        int plano;
        int tipo;
        int material, familia, grupo;
        const char* empenho;  // afterwards ("-" still empty)
        const char* descricao;
    };
    // Material 10 may use 3001 or 3002, so a direct application is left empty for the person to
    // choose, while a stock requisition takes 3002 without asking. In the last case the group is
    // hidden and the commitment check does nothing, so the code is set but its name stays empty.
    const Case cases[] = {
        {"group configures commitments: the person chooses", 1, 2, 10, 1, 1, "-", ""},
        {"the group's one account", 1, 2, 23, 2, 3, "3007", "MATERIAL DE LIMPEZA"},
        {"group without configuration: many accounts", 1, 2, 22, 2, 2, "-", ""},
        {"stock: the first account the group allows", 0, 1, 10, 1, 1, "3002", "MATERIAL DE ESCRITORIO"},
        {"stock, hidden group: the account without its check", 1, 1, 10, 1, 1, "3002", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        // The commitment starts empty, so "-" afterwards proves that nothing was proposed.
        requisicao("CODIGO_EMPENHO = NULL, TIPO = " + std::to_string(c.tipo) +
                   ", CODIGO_MATERIAL = " + std::to_string(c.material));
        altera([&](QWidget&) {
            d().escolheContaContabil(c.familia, c.grupo);
            EXPECT_TRUE(script.messages().empty())
                << script.messageTexts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(valor("CODIGO_EMPENHO"), QString::fromUtf8(c.empenho));
            EXPECT_EQ(d().Label18->text(), QString::fromUtf8(c.descricao));
        });
        script.clearRecords();
        lista.reset();
    }
}

// --- the lookups ------------------------------------------------------------------------------------

TEST_F(AccountingTest, CommitmentLookupListsByChartModeAndChecksThePick) {
    struct Case {
        const char* name;
        int plano;
        int material;
        std::set<int> listed;
        int pick;
        const char* descricao;
    };
    // The lists differ by what each mode filters. Separate commitments leave out the inactive 3004
    // and the non-financial 3005. The company's leaf accounts also lose 3003, which has child
    // accounts, and 3006, whose account belongs to company 3.
    const Case cases[] = {
        {"separate commitments: active financial commitments",
         0,
         10,
         {3001, 3002, 3003, 3006, 3007},
         3003,
         "DESPESAS GERAIS"},
        {"unified chart: the accounts the group configures",
         1,
         10,
         {3001, 3002},
         3002,
         "MATERIAL DE ESCRITORIO"},
        {"unified chart, group without configuration: the company's leaf accounts",
         1,
         22,
         {3001, 3002, 3007},
         3007,
         "MATERIAL DE LIMPEZA"},
        {"unified chart, the group's own account", 1, 23, {3007}, 3007, "MATERIAL DE LIMPEZA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        requisicao("TIPO = 2, CODIGO_EMPENHO = 3001, CODIGO_MATERIAL = " + std::to_string(c.material));
        std::set<int> listed;
        QString sql;
        altera(
            [&](QWidget&) {
                d().DBEdit14->setFocus(Qt::OtherFocusReason);
                // The lookup opens and is answered within this key press, so the lines below
                // already see the picked row.
                QTest::keyClick(d().DBEdit14, Qt::Key_F3);
                EXPECT_TRUE(script.messages().empty())
                    << script.messageTexts().join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(valor("CODIGO_EMPENHO"), QString::number(c.pick));
                // The name beside the code shows that the pick went through the commitment check,
                // not just into the field.
                EXPECT_EQ(d().Label18->text(), QString::fromUtf8(c.descricao));
            },
            [&] { pesquisa(listed, sql, 1, c.pick); });
        EXPECT_EQ(listed, c.listed);
        if (c.plano == 0) {
            EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT * \n  FROM ( \nSELECT X.* ")));
            EXPECT_FALSE(sql.contains(QStringLiteral("CONTA_CONTABIL")));
        } else {
            // Company, group, family and material are numbers the program wrote.
            const QString m = QString::number(c.material);
            EXPECT_TRUE(sql.contains(QStringLiteral("M.CODIGO_MATERIAL = ") + m)) << sql.toStdString();
            // The line break after the 1 keeps a company such as 10 from matching.
            EXPECT_TRUE(sql.contains(QStringLiteral("CC.CODIGO_EMPRESA = 1\n")));
            // The codes are written into the text as numbers, so no code parameter may remain; the
            // search word is still a parameter.
            EXPECT_FALSE(sql.contains(QStringLiteral(":CODIGO_")));
            EXPECT_TRUE(sql.contains(
                QStringLiteral("    WHERE  TRIM(UPPER(DESCRICAO)) LIKE TRIM(UPPER(:WORDSEARCH)) ")));
        }
        script.clearRecords();
        lista.reset();
    }
}

// The lookup's statement carries the material code as a literal number, so an empty code fails
// while the statement is being built. The error comes before any lookup opens, which is why no
// step is scripted, and the commitment stays as it was.
TEST_F(AccountingTest, CommitmentLookupWithoutAMaterialCodeEndsInTheConversionError) {
    config("PLANO_CONTAS_UNIFICADO", 1);
    requisicao("TIPO = 2");
    altera([&](QWidget&) {
        campo("CODIGO_MATERIAL").clear();
        d().SpeedButton5->click();
        EXPECT_EQ(errorTexts().size(), 1);
        EXPECT_EQ(script.modalWindows().size(), 1u) << "no lookup was opened";
        EXPECT_EQ(valor("CODIGO_EMPENHO"), "3001");
    });
}

TEST_F(AccountingTest, CostObjectLookupOffersTheUsersObjectsAndUnderAnAccountOnlyThoseItAllows) {
    struct Case {
        const char* name;
        int plano;
        std::set<int> listed;
        int pick;
        const char* descricao;
    };
    // Under an account the offer is what three conditions share: the user may use it, it is active
    // and the account allows it. Of 500, 501 and 502 the inactive 502 drops out, and 503 is the
    // user's but not the account's.
    const Case cases[] = {
        // Own 500, listed 500, 501, 503 and 502 (inactive).
        {"separate commitments: every active cost object of the user", 0, {500, 501, 503}, 503, "OFICINA"},
        // Account 9002 allows 500, 501 and 502.
        {"account with several cost objects: only those", 1, {500, 501}, 501, "ADMINISTRACAO FILIAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        // Commitment 3002 leads to account 9002, which allows several cost objects; with a single
        // allowed one, F3 would open nothing.
        requisicao("TIPO = 2, CODIGO_EMPENHO = 3002, CODIGO_OBJETO_CUSTO_ORCAMENTO = 500");
        std::set<int> listed;
        QString sql;
        altera(
            [&](QWidget&) {
                d().DBEdit12->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(d().DBEdit12, Qt::Key_F3);
                EXPECT_TRUE(script.messages().empty())
                    << script.messageTexts().join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(valor("CODIGO_OBJETO_CUSTO_ORCAMENTO"), QString::number(c.pick));
                EXPECT_EQ(d().Label17->text(), QString::fromUtf8(c.descricao));
            },
            [&] { pesquisa(listed, sql, 1, c.pick); });
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT /*PRG #1597*/ DISTINCT")));
        // Unlike the codes in the commitment lookup, the account is a bound parameter here, and
        // the condition is added only under the unified chart.
        EXPECT_EQ(sql.contains(QStringLiteral("co.codigo_conta_contabil = :codigo_conta_contabil")),
                  c.plano == 1);
        script.clearRecords();
        lista.reset();
    }
}

}  // namespace
