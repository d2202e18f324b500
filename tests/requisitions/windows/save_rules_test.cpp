// The save rules of the requisitions, run by the list window's main query whichever window saves:
// the defaults of a new row, each check before a row is written (its message, its box kind, and
// nothing written), what the rules complete (unit, account, cost object, approval), the question
// about pending purchases, and the attachments removed with a requisition.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "DetailWindowFixture.h"
#include "frame/RotinasBanco.h"
#include "platform/db/Errors.h"
#include "platform/ui/DbControls.h"

namespace {

// A new requisition as the tests fill it: valid for user COMPRADOR unless a case changes it.
struct Requisicao {
    // Material 10 passes every check as the database stands. Cases swap it for 30 (blocked), 31
    // (no default unit), 12 (inactive group) or 11 (its identification demands confirmation).
    int material = 10;
    // Has to belong to the company below: warehouse 2 with company 1 is refused.
    int almoxarifado = 1;
    int empresa = 1;
    int tipo = 1;  // 1 stock, 2 direct application
    // Zero and negative quantities are refused, and that check comes after the one for a blocked
    // material.
    double quantidade = 5;
    // Matters for a direct application. On a stock requisition the rules overwrite it with the
    // commitment of the material group's account.
    QVariant empenho;
    // The cost object of COMPRADOR's own employee. A null QVariant leaves the field empty, which
    // lets a case see whether the rules fill it.
    QVariant objeto = 500;
};

// Sets the fields of the row directly and saves through Grava, so that a case meets the save rules
// and not the checks of the edits or buttons. novaRequisicao opens the window, preenche fills the
// row, salva stores it, and salvaNova joins the three.
class SaveRulesTest : public DetailWindowTest {
  protected:
    // Runs again for each reinicia, so whatever is added here must be able to run several times
    // within one test.
    void SetUp() override {
        DetailWindowTest::SetUp();
        // Material 31 (no default unit, not released) gets a stock row in warehouse 1, so that the
        // checks after the warehouse's reach it.
        exec("INSERT INTO DUDEV_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (31, 1, 1)");
        // The host has made company 1 the session's current one.
        dbtest::setCompany(*userSession, 1);
    }

    // A fresh copy of the database and a clean record of messages, for the next case of a table.
    void reinicia() {
        // The framework calls this pair once around the test; calling it by hand repeats it per
        // case. Configuration, rows and windows made earlier are lost, so callers change the data
        // and open the list after this, not before.
        TearDown();
        SetUp();
        script.clearRecords();
    }

    // Replaces the session in the middle of a test. The list must not be open: it would have been
    // built on the former session.
    void comoUsuario(const char* usuario) {
        server::SessionOptions options;
        options.user = usuario;
        auto session = server::Session::open(file, options);
        // The current company belongs to the session, so the new one has to be given its own.
        dbtest::setCompany(*session, 1);
        // db moves to the new handle before the assignment below destroys the old session; the
        // other way round it would hold the handle of a closed session.
        db->adoptHandle(session->handle());
        userSession = std::move(session);
    }

    // Fills the row of the open detail window. The type goes through the radio group's click, which
    // shows the classification group for a direct application.
    void preenche(const Requisicao& r) {
        // Out of the company edit first: its own check would question a company typed there.
        d().DBEdit5->setFocus(Qt::TabFocusReason);
        db::Query& row = q();
        row.fieldByName(QStringLiteral("CODIGO_MATERIAL")).setAsInteger(r.material);
        row.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsInteger(r.almoxarifado);
        row.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(r.empresa);
        row.fieldByName(QStringLiteral("QUANTIDADE")).setAsFloat(r.quantidade);
        row.fieldByName(QStringLiteral("PREVISAO_ENTREGA"))
            .setAsDateTime(QDateTime(QDate(2026, 1, 15), QTime()));
        // setValue and not setAsInteger, because commitment and cost object may be null here.
        row.fieldByName(QStringLiteral("CODIGO_EMPENHO")).setValue(r.empenho);
        row.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO")).setValue(r.objeto);
        row.fieldByName(QStringLiteral("TIPO")).setAsInteger(r.tipo);
        // Writing the field does not click the radio group, so its handler is called by hand to
        // bring the window in line with the type.
        d().rgTipoSolicitacaoClick();
        // A failed ASSERT leaves this helper and not the test that called it; the caller goes on
        // with its next line.
        ASSERT_EQ(d().GroupBox1->isHidden(), r.tipo == 1)
            << "a unified chart shows the group for type 2 only";
    }

    // The record-editing base's save of the row (post, write, commit), without the button's own
    // checks of material and account that run before it: true when the row was stored.
    bool salva() {
        try {
            // Called directly, because the button's own checks could refuse the row before the
            // save rules are reached.
            d().Grava();
            return true;
        } catch (const db::Abort&) {
            // Only db::Abort counts as a refusal. Any other exception passes through, so a
            // database error is not mistaken for a rule doing its work.
            return false;
        }
    }

    // A new requisition in the real detail window: `corpo` runs while the window is shown.
    void novaRequisicao(const std::function<void()>& corpo) {
        // Queued before the click below, because the window runs modally and the handler is the
        // only code that can act on it meanwhile.
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            corpo();
            // A refused row is given up here, so that closing the window asks nothing.
            if (q().state() == db::DataSetState::Insert) q().cancel();
            return 0;
        });
        // Returns once the window has closed, so what `corpo` wrote into the caller's variables is
        // ready when this helper ends.
        lista->B_Novo->click();
    }

    // Saves `r` as a new requisition; its number, or 0 when it was refused.
    int salvaNova(const Requisicao& r) {
        int numero = 0;
        // The number is read while the window is still open, from the row that was just saved.
        novaRequisicao([&] {
            preenche(r);
            if (salva())
                numero = static_cast<int>(q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
        });
        return numero;
    }

    // Written in the same format the tests ask of DATA_APROVACAO, so the two compare as text;
    // TRUNC makes the time part 00:00:00. The server's clock is asked because the approval takes
    // its date from there.
    std::string hojeNoServidor() {
        return scalar("SELECT TO_CHAR(TRUNC(SYSDATE), 'YYYY-MM-DD HH24:MI:SS') FROM DUAL").asText();
    }
};

// --- the defaults of a new row -----------------------------------------------------------------

TEST_F(SaveRulesTest, NewRowTakesTheUsersEmployeeCostObjectAndTheChosenOrCurrentCompany) {
    struct Caso {
        const char* usuario;
        int empresaNaLista;  // the list's company box; 0 "<Todos>"
        // Counts when the list's box is 0: box 0 with session 3 gives company 3, while box 2 with
        // session 1 gives company 2.
        int empresaDaSessao;
        // An employee of 0 stands for a user who has none.
        int empresa, funcionario;
        QVariant objeto;
    };
    const Caso casos[] = {
        {"COMPRADOR", 1, 1, 1, 100, 500},
        {"COMPRADOR", 0, 3, 3, 100, 500},     // every company listed: the session's
        {"GERENTE", 2, 1, 2, 0, QVariant()},  // no employee for the user
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " box " + std::to_string(c.empresaNaLista));
        // Before the list opens, so that its queries run on this user's session from the start.
        comoUsuario(c.usuario);
        abreLista(false);
        // Replaces the company 1 that comoUsuario has just set, before the insert reads it.
        dbtest::setCompany(*userSession, c.empresaDaSessao);
        lista->DBLookupComboBox1->setKeyValue(c.empresaNaLista);
        // The defaults come with the query's insert itself; no detail window is needed to see
        // them.
        q().insert();
        EXPECT_EQ(q().fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), c.empresa);
        EXPECT_EQ(q().fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).asInteger(), c.funcionario);
        EXPECT_EQ(q().fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO")).isNull(),
                  c.objeto.isNull());
        if (!c.objeto.isNull()) {
            EXPECT_EQ(q().fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO")).asInteger(),
                      c.objeto.toInt());
        }
        EXPECT_EQ(q().fieldByName(QStringLiteral("PRIORIDADE")).asInteger(), 0);
        // Checked apart from the value: the priority must be a written 0, not an empty field.
        EXPECT_FALSE(q().fieldByName(QStringLiteral("PRIORIDADE")).isNull());
        q().cancel();
        // Released here because the next case replaces the session the list works on.
        lista.reset();
    }
}

// --- each check refuses with its own message and writes nothing ---------------------------------

TEST_F(SaveRulesTest, EachCheckRefusesWithItsMessageAndBoxAndWritesNothing) {
    using ui::MessageIcon;
    // Shared by the two write-off cases: a direct-application material requested for stock, and a
    // group the user may not request.
    const QString semPermissao =
        QStringLiteral("Material não pertence ao almoxarifado informado, verifique!");
    // Four different faults of the commitment end in this one text: not financial, inactive, with
    // child accounts, or of another company.
    const QString contaInvalida = QStringLiteral(
        "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
        "É necessário configurá-la no cadastro de Plano de Contas! ");
    struct Caso {
        const char* nome;
        std::vector<std::string> antes;  // run before the list opens
        // Changes the valid requisition in the one respect the case is about, so that the expected
        // check is the one that refuses it.
        std::function<void(Requisicao&)> muda;
        // The two write-off cases expect an information box, all the others an error box.
        MessageIcon icone;
        QString texto;
    };
    const std::vector<Caso> casos = {
        {"warehouse of another company",
         {},
         [](Requisicao& r) { r.almoxarifado = 2; },
         MessageIcon::Error,
         QStringLiteral("ATENÇÃO: O almoxarifado 2 não pertence a empresa 1, ou não pertence ao material 10! "
                        "Por favor, verifique! ")},
        {"blocked material",
         {},
         [](Requisicao& r) { r.material = 30; },
         MessageIcon::Error,
         QStringLiteral("Não é possível realizar esta operação com um material bloqueado !")},
        {"write-off: direct-application material for stock",
         {"UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1",
          "UPDATE DUDEV_MAT.MATERIAL SET APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 10"},
         [](Requisicao&) {},
         MessageIcon::Information,
         semPermissao},
        {"write-off: group the user may not request",
         {"UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1",
          "UPDATE DUDEV_MAT.GRUPO_USUARIO SET SOLICITA_COMPRA = 0 WHERE USUARIO = 'COMPRADOR' "
          "AND CODIGO_FAMILIA = 1 AND CODIGO_GRUPO = 1"},
         [](Requisicao&) {},
         MessageIcon::Information,
         semPermissao},
        {"no default unit",
         {},
         [](Requisicao& r) { r.material = 31; },
         MessageIcon::Error,
         QStringLiteral("ATENÇÃO: Este material não possui uma unidade conversão default !")},
        {"not released by purchasing",
         {"UPDATE DUDEV_MAT.MATERIAL SET DATA_VISTO = NULL WHERE CODIGO_MATERIAL = 10"},
         [](Requisicao&) {},
         MessageIcon::Error,
         QStringLiteral("ATENÇÃO: Este material não está liberado para compra.\n"
                        "Por favor entre em contato com o Departamento de Compras.")},
        {"identification that buys nothing",
         {"UPDATE DUDEV_MAT.IDENTIFICACAO SET COMPRA = 0 WHERE CODIGO_IDENTIFICACAO = 1"},
         [](Requisicao&) {},
         MessageIcon::Error,
         QStringLiteral("ATENÇÃO: De acordo com a identificação deste material, ele não está liberado para "
                        "compra ! ")},
        {"inactive group",
         {},
         [](Requisicao& r) { r.material = 12; },
         MessageIcon::Error,
         QStringLiteral("Não será possível comprar este material, pois o grupo do mesmo está desativado! \n"
                        "(FAMILIA = 1 - ELETRICOS; GRUPO = 2 - LAMPADAS)")},
        {"account demands a cost object the user lacks",
         {"UPDATE DUDEV_RH.FUNCIONARIO SET CODIGO_OBJETO_CUSTO = NULL WHERE CODIGO_FUNCIONARIO = 100"},
         [](Requisicao& r) {
             // Commitment 3001 leads to an account that demands a cost object. The row has none
             // and the employee's was cleared above, so there is nothing to fall back on.
             r.tipo = 2;
             r.empenho = 3001;
             r.objeto = QVariant();
         },
         MessageIcon::Error,
         QStringLiteral("ATENÇÃO: Objeto de custo não informado para o usuário corrente. Verifique!")},
        {"cost object of another employee",
         {},
         [](Requisicao& r) {
             // The cost object is filled in this time, but 501 is not one COMPRADOR may use.
             r.tipo = 2;
             r.empenho = 3001;
             r.objeto = 501;
         },
         MessageIcon::Error,
         QStringLiteral(
             "ATENÇÃO: O usuário corrente não tem permissão para utilizar o objeto custo informado !")},
        {"cost object outside the account's apportionment",
         {},
         [](Requisicao& r) {
             // 503 passes the user's own permission and fails on the account of commitment 3002,
             // whose apportionment does not hold it.
             r.tipo = 2;
             r.empenho = 3002;
             r.objeto = 503;
         },
         MessageIcon::Error,
         QStringLiteral(
             "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ")},
        {"inactive cost object of the apportionment",
         {},
         [](Requisicao& r) {
             // Unlike 503, cost object 502 is in the apportionment, but inactive; the refusal and
             // its text are the same.
             r.tipo = 2;
             r.empenho = 3002;
             r.objeto = 502;
         },
         MessageIcon::Error,
         QStringLiteral(
             "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ")},
        {"quantity zero",
         {},
         [](Requisicao& r) { r.quantidade = 0; },
         MessageIcon::Error,
         QStringLiteral("A quantidade deve ser maior ZERO !")},
        {"negative quantity",
         {},
         [](Requisicao& r) { r.quantidade = -1; },
         MessageIcon::Error,
         QStringLiteral("A quantidade deve ser maior ZERO !")},
        {"two faults: the earlier check speaks",
         {},
         [](Requisicao& r) {
             // Both faults at once, with the blocked material's text expected: this fixes the
             // order in which the two checks run.
             r.material = 30;
             r.quantidade = 0;
         },
         MessageIcon::Error,
         QStringLiteral("Não é possível realizar esta operação com um material bloqueado !")},
        {"commitment not financial",
         {},
         [](Requisicao& r) {
             // The cost object stays at the valid 500 here and in the three cases that follow, so
             // the commitment is the only thing to refuse.
             r.tipo = 2;
             r.empenho = 3005;
         },
         MessageIcon::Error,
         contaInvalida},
        {"inactive commitment",
         {},
         [](Requisicao& r) {
             r.tipo = 2;
             r.empenho = 3004;
         },
         MessageIcon::Error,
         contaInvalida},
        {"account with child accounts",
         {},
         [](Requisicao& r) {
             r.tipo = 2;
             r.empenho = 3003;
         },
         MessageIcon::Error,
         contaInvalida},
        {"account of another company",
         {},
         [](Requisicao& r) {
             r.tipo = 2;
             r.empenho = 3006;
         },
         MessageIcon::Error,
         contaInvalida},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Needed for every case, because the statements in `antes` change configuration and master
        // data that would alter the later ones.
        reinicia();
        for (const std::string& sql : c.antes) exec(sql);
        abreLista(false);
        // Counted after the case's own statements, just before the window opens, so a difference
        // can come only from the save.
        const long long antes = requisicoes();
        Requisicao r;
        c.muda(r);
        novaRequisicao([&] {
            preenche(r);
            EXPECT_FALSE(salva());
            EXPECT_EQ(q().state(), db::DataSetState::Insert) << "the row stays in the window";
            // A refusal must not leave a transaction open behind the window the user is still
            // working in.
            EXPECT_FALSE(db->inTransaction());
        });
        // Exactly one: the first check that fails ends the save, and no second box follows.
        // ASSERT, because the lines below read the first message.
        ASSERT_EQ(script.messages().size(), 1u) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(script.messages()[0].text, c.texto);
        EXPECT_EQ(script.messages()[0].icon, c.icone);
        EXPECT_EQ(script.messages()[0].buttons, ui::Buttons::Ok);
        EXPECT_EQ(requisicoes(), antes);
    }
}

// --- what the rules complete -------------------------------------------------------------------

TEST_F(SaveRulesTest, StockRequisitionIsChargedToTheGroupsAccountAndTheWarehousesCostObject) {
    // The requisition starts with commitment 3003 and cost object 503, neither of which is
    // expected in any case, so a value left untouched would show up.
    struct Caso {
        // 0 takes the account of the group itself, 1 the group's stock account for the company.
        int grupoContas;  // UTILIZA_GRUPO_CONTAS
        int empresa, almoxarifado;
        // Account 9001 is reached through commitment 3001 and account 9002 through 3002. Kept as
        // text because gravado returns text.
        const char* empenho;
        // Follows the warehouse: 500 for warehouse 1 and 501 for warehouse 2.
        const char* objeto;
    };
    const Caso casos[] = {
        {0, 1, 1, "3001", "500"},  // the group's own account 9001
        {1, 1, 1, "3002", "500"},  // the group's stock account of company 1, 9002
        {1, 2, 2, "3002", "501"},  // a branch uses its head company's
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.grupoContas) + "/" + std::to_string(c.empresa));
        reinicia();
        config("UTILIZA_GRUPO_CONTAS", c.grupoContas);
        // Needed by the third case, which requests material 10 from warehouse 2; the first two use
        // warehouse 1.
        exec("UPDATE DUDEV_MAT.ESTOQUE SET ATIVO = 1 WHERE CODIGO_MATERIAL = 10 AND CODIGO_ALMOXARIFADO = 2");
        // The user works for the branch too.
        exec("INSERT INTO DUDEV.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('COMPRADOR', 2)");
        abreLista(false);
        Requisicao r;
        r.empresa = c.empresa;
        r.almoxarifado = c.almoxarifado;
        r.empenho = 3003;  // whatever the user chose
        r.objeto = 503;
        const int numero = salvaNova(r);
        ASSERT_NE(numero, 0) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(gravado(numero, "CODIGO_EMPENHO"), c.empenho);
        EXPECT_EQ(gravado(numero, "CODIGO_OBJETO_CUSTO_ORCAMENTO"), c.objeto);
        // The rules write the cost object to both columns, though the test fills only the budget
        // one.
        EXPECT_EQ(gravado(numero, "CODIGO_OBJETO_CUSTO"), c.objeto);
        EXPECT_EQ(gravado(numero, "CODIGO_UNIDADE_MEDIDA"), "M") << "the material's default unit";
    }
}

TEST_F(SaveRulesTest, DirectApplicationKeepsTheChosenAccountAndTakesTheUsersCostObjectWhenDemanded) {
    abreLista(false);
    Requisicao r;
    // The type decides whose account counts: with type 1 the commitment chosen below would be
    // replaced.
    r.tipo = 2;
    r.empenho = 3002;  // a stock requisition of material 10 would be charged to 3001
    const int escolhido = salvaNova(r);
    ASSERT_NE(escolhido, 0) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gravado(escolhido, "CODIGO_EMPENHO"), "3002");
    EXPECT_EQ(gravado(escolhido, "CODIGO_OBJETO_CUSTO_ORCAMENTO"), "500");

    // Account 9001 demands a cost object: none given, the user's own is taken.
    r.empenho = 3001;
    // The same 3001 with an empty cost object is refused in the table of checks above, where the
    // employee has none; here employee 100 supplies 500.
    r.objeto = QVariant();
    const int proprio = salvaNova(r);
    ASSERT_NE(proprio, 0) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gravado(proprio, "CODIGO_OBJETO_CUSTO_ORCAMENTO"), "500");
    // Covers both saves, since nothing cleared the record in between.
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(SaveRulesTest, NewRequisitionIsApprovedByItsMaterialsIdentification) {
    struct Caso {
        const char* nome;
        int material;
        // Holds just the SET part, for example CONFIRMA = 2; the statement around it is built in
        // the loop.
        const char* identificacao;  // UPDATE of identification 1, or nullptr
        // Without confirmation the requisition is born approved (S), with confirmation it waits
        // (P), and with another value it stays undecided. gravado gives "-" where nothing is
        // stored.
        const char* aprovado;
        // The approval date goes with S; a requisition that waits or is undecided has none.
        bool datada;
    };
    const Caso casos[] = {
        {"no confirmation", 10, nullptr, "S", true},
        {"confirmation empty", 10, "CONFIRMA = NULL", "S", true},
        {"confirmation demanded", 11, nullptr, "P", false},
        {"other confirmation value", 10, "CONFIRMA = 2", "-", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        reinicia();
        if (c.identificacao)
            exec(std::string("UPDATE DUDEV_MAT.IDENTIFICACAO SET ") + c.identificacao +
                 " WHERE CODIGO_IDENTIFICACAO = 1");
        abreLista(false);
        Requisicao r;
        r.material = c.material;
        const int numero = salvaNova(r);
        ASSERT_NE(numero, 0) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(gravado(numero, "APROVADO"), c.aprovado);
        EXPECT_EQ(gravado(numero, "TO_CHAR(DATA_APROVACAO, 'YYYY-MM-DD HH24:MI:SS')"),
                  c.datada ? hojeNoServidor() : std::string("-"))
            << "the server's date without its time";
    }
}

TEST_F(SaveRulesTest, ChangedRequisitionKeepsTheApprovalDecidedElsewhereWhileItWasOpen) {
    // Left undecided is kept too: only the approver decides a stored requisition.
    for (const char* decisao : {"'N'", "'S'", "NULL"}) {
        SCOPED_TRACE(decisao);
        reinicia();
        abreLista(false);
        ASSERT_TRUE(seleciona(1));
        // The window therefore opens on a P, different from each of the three decisions written
        // later, so a save that wrote back its own copy would be caught.
        ASSERT_EQ(gravado(1, "APROVADO"), "P");
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            // The quantity is changed first, to give the save something to write; the other
            // program's update comes between the typing and the save.
            digita(d().DBEdit3, QStringLiteral("12"));
            sai();
            // Another program decides while the requisition is open here.
            exec(std::string("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET APROVADO = ") + decisao +
                 " WHERE NUMERO_SOLICITACAO = 1");
            EXPECT_TRUE(salva());
            return 0;
        });
        lista->B_Altera->click();
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(gravado(1, "QUANTIDADE"), "12");
        // For 'N' the character after the quote is taken, giving N; NULL has no quote and is
        // expected as "-".
        const std::string esperado = decisao[0] == '\'' ? std::string(decisao + 1, 1) : "-";
        EXPECT_EQ(gravado(1, "APROVADO"), esperado);
        EXPECT_EQ(gravado(1, "DATA_APROVACAO"), "-") << "a change never dates the approval";
    }
}

TEST_F(SaveRulesTest, NewRequisitionsApprovalIsDecidedAgainOnEverySave) {
    // Material 10's identification needs no confirmation ("S", dated), material 11's does ("P").
    // The first save is refused after the approval step; the second is for the other material.
    struct Caso {
        const char* nome;
        int primeiro, segundo;
        const char* aprovado;
        bool datada;
    };
    const Caso casos[] = {
        {"refused when approved, then a material that needs approval", 10, 11, "P", false},
        {"refused when awaiting, then a material that needs none", 11, 10, "S", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        reinicia();
        abreLista(false);
        int numero = 0;
        // Both saves happen in one window and on one row, so whatever the first left in APROVADO
        // and DATA_APROVACAO is still there for the second.
        novaRequisicao([&] {
            Requisicao r;
            r.material = c.primeiro;
            // The quantity is checked after the approval step, which makes it a refusal that comes
            // late enough for this test.
            r.quantidade = 0;
            preenche(r);
            // An ASSERT here leaves only the handler; numero then stays 0 and the check after the
            // window reports it.
            ASSERT_FALSE(salva());
            r.material = c.segundo;
            r.quantidade = 5;
            preenche(r);
            ASSERT_TRUE(salva()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
            numero = static_cast<int>(q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
        });
        // One text in all: the first save's refusal, and nothing from the second.
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("A quantidade deve ser maior ZERO !")});
        ASSERT_NE(numero, 0);
        EXPECT_EQ(gravado(numero, "APROVADO"), c.aprovado);
        EXPECT_EQ(gravado(numero, "TO_CHAR(DATA_APROVACAO, 'YYYY-MM-DD HH24:MI:SS')"),
                  c.datada ? hojeNoServidor() : std::string("-"));
    }

    // A save whose write failed leaves the new row posted, no longer in insert state: it is still
    // new, and its next save decides again.
    reinicia();
    // The first text is SQLite's and the second PostgreSQL's, where a trigger needs a function of
    // its own. It makes the INSERT itself fail, after the rules have all passed.
    native(
        "CREATE TRIGGER RECUSA_INCLUSAO BEFORE INSERT ON DUDEV_MAT__SOLICITACAO_COMPRA "
        "BEGIN SELECT RAISE(ABORT, 'inclusão recusada'); END",
        "CREATE FUNCTION dudev_mat.recusa_inclusao() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'inclusão recusada'; END$$;"
        "CREATE TRIGGER recusa_inclusao BEFORE INSERT ON dudev_mat.solicitacao_compra "
        "FOR EACH ROW EXECUTE FUNCTION dudev_mat.recusa_inclusao()");
    abreLista(false);
    int numero = 0;
    novaRequisicao([&] {
        Requisicao r;  // material 10: approved
        preenche(r);
        // Grava is called without salva, which would turn a db::Abort into false; here the
        // exception itself is expected.
        EXPECT_THROW(d().Grava(), std::exception);
        // Dropped while the window is still open, so the second save works on the very row whose
        // write failed.
        native("DROP TRIGGER RECUSA_INCLUSAO",
               "DROP TRIGGER recusa_inclusao ON dudev_mat.solicitacao_compra");
        r.material = 11;
        preenche(r);
        ASSERT_TRUE(salva()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        numero = static_cast<int>(q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
    });
    ASSERT_NE(numero, 0);
    // The first attempt had decided S with a date for material 10; both must be gone now that the
    // row is for material 11.
    EXPECT_EQ(gravado(numero, "APROVADO"), "P");
    EXPECT_EQ(gravado(numero, "DATA_APROVACAO"), "-");
}

// --- pending purchases -------------------------------------------------------------------------

TEST_F(SaveRulesTest, PendingPurchasesAreQuestionedForNewRequisitionsOnly) {
    struct Caso {
        // What the panel's two labels show, as text: the decision to ask is tested on these, with
        // either comma or point as the decimal mark.
        const char* solicitacoes;
        const char* ordens;
        bool perguntada;
        // Used only where the question is expected; the cases without it queue no answer.
        ui::Answer resposta;
        bool gravada;
    };
    // One label above zero is enough to ask: the third case has it in the requisitions, the fourth
    // in the orders.
    const Caso casos[] = {
        {"0.00", "0,00", false, ui::Answer::Yes, true},  // both forms of zero
        {"0,00", "0.00", false, ui::Answer::Yes, true},
        {"1,00", "0.00", true, ui::Answer::Yes, true},
        {"0.00", "2.50", true, ui::Answer::No, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.solicitacoes) + " " + c.ordens);
        reinicia();
        abreLista(false);
        const long long antes = requisicoes();
        novaRequisicao([&] {
            if (c.perguntada) script.answer(c.resposta);
            preenche(Requisicao{});
            // Set after preenche and right before the save, so these texts are the ones the save
            // finds.
            d().stSolicitacoesPendentes->setText(QString::fromLatin1(c.solicitacoes));
            d().stOrdensPendentes->setText(QString::fromLatin1(c.ordens));
            EXPECT_EQ(salva(), c.gravada);
            if (!c.gravada) {
                // Answering No leaves the row as a refusal does: still new and still in the
                // window.
                EXPECT_EQ(q().state(), db::DataSetState::Insert);
            }
        });
        if (c.perguntada) {
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Question);
            EXPECT_EQ(script.messages()[0].buttons, ui::Buttons::YesNo);
            EXPECT_EQ(script.messages()[0].text,
                      "Já existem Solicitações de Compra/Ordens de Compra pendentes deste material. "
                      "Realmente deseja continuar? ");
        } else {
            EXPECT_TRUE(script.messages().empty());
        }
        // Antes + 1 for a Yes or no question, unchanged for a No.
        EXPECT_EQ(requisicoes(), antes + (c.gravada ? 1 : 0));
    }

    // A requisition being changed is saved without the question.
    abreLista(false);
    ASSERT_TRUE(seleciona(1));
    // Drops the question left by the last case, since the check at the end expects no message at
    // all.
    script.clearRecords();
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // The same kind of text that raised the question for a new requisition; here it must have
        // no effect.
        d().stSolicitacoesPendentes->setText(QStringLiteral("3,00"));
        EXPECT_TRUE(salva());
        return 0;
    });
    lista->B_Altera->click();
    EXPECT_TRUE(script.messages().empty());
}

// --- a user who may not insert ------------------------------------------------------------------

TEST_F(SaveRulesTest, AUserWhoMayNotInsertStartsNoRequisitionFromTheDetailWindow) {
    // Written before the list opens, whose B_Novo is then expected to be disabled from the start.
    exec("UPDATE DUDEV.USUARIO SET NO_INSERT = 1 WHERE USUARIO = 'COMPRADOR'");
    abreLista(false);
    EXPECT_FALSE(lista->B_Novo->isEnabled());
    const long long antes = requisicoes();
    ASSERT_TRUE(seleciona(1));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // The window's own show enables every button of a requisition still open to changes.
        EXPECT_FALSE(d().B_Novo->isEnabled());
        // The menu entry is a second way to the same action, so it is checked beside the button.
        EXPECT_FALSE(d().Novo1->isEnabled());
        digita(d().DBEdit3, QStringLiteral("12"));
        sai();
        // The Insert key is a third way in. Had it started a new row, the typed 12 would have been
        // saved on the way or the state would be Insert.
        QTest::keyClick(&w, Qt::Key_Insert);
        EXPECT_EQ(q().state(), db::DataSetState::Edit) << "still the requisition opened";
        // Reads the table, not the window: 12 is typed but 10 is still stored.
        EXPECT_EQ(gravado(1, "QUANTIDADE"), "10") << "nothing saved on the way";
        EXPECT_TRUE(salva()) << "changing it stays allowed";
        return 0;
    });
    lista->B_Altera->click();
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(requisicoes(), antes);
    EXPECT_EQ(gravado(1, "QUANTIDADE"), "12");
}

// --- the company's permission --------------------------------------------------------------------

const QString kSemPermissaoEmpresa =
    QStringLiteral("Usuário não tem Permissão para esta Empresa! - Verifique!");

TEST_F(SaveRulesTest, ACompanyTheUserMayNotWorkWithIsRefusedWhenNewOrChanged) {
    // Warehouse 2 of company 2 stocks material 10: with the permission, each save below is stored.
    exec("UPDATE DUDEV_MAT.ESTOQUE SET ATIVO = 1 WHERE CODIGO_MATERIAL = 10 AND CODIGO_ALMOXARIFADO = 2");
    // Grants by inserting the user's row for the company and revokes by deleting it. It does not
    // look whether the row is already there, so the calls below alternate.
    auto permite = [&](int empresa, bool sim) {
        exec(sim ? "INSERT INTO DUDEV.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('COMPRADOR', " +
                       std::to_string(empresa) + ")"
                 : "DELETE FROM DUDEV.USUARIO_EMPRESA WHERE USUARIO = 'COMPRADOR' AND CODIGO_EMPRESA = " +
                       std::to_string(empresa));
    };
    // Valid in everything but the permission, as the stock row activated above serves warehouse 2.
    Requisicao daFilial;
    daFilial.empresa = 2;
    daFilial.almoxarifado = 2;

    // A new requisition: refused with the company's warning, nothing written.
    abreLista(false);
    const long long antes = requisicoes();
    EXPECT_EQ(salvaNova(daFilial), 0);
    EXPECT_EQ(requisicoes(), antes);
    ASSERT_EQ(script.messages().size(), 1u) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script.messages()[0].text, kSemPermissaoEmpresa);
    EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Warning);
    script.clearRecords();
    // The very same requisition goes through once permission is given, which shows that nothing
    // else was refusing it.
    permite(2, true);
    EXPECT_NE(salvaNova(daFilial), 0) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    // Taken back for the next part, where a stored requisition is moved to this company.
    permite(2, false);

    // A stored requisition moved to that company: refused, the table keeps its company.
    ASSERT_TRUE(seleciona(1));
    script.clearRecords();
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // Leaves the edit that has the focus, so that no edit's own check reacts to the fields set
        // below.
        sai();
        q().fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(2);
        // The warehouse moves with the company; left at 1, the requisition would also break the
        // rule that the warehouse belongs to the company.
        q().fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsInteger(2);
        EXPECT_FALSE(salva());
        // The refused change is still pending in the row and has to be given up before the window
        // closes.
        q().cancel();
        return 0;
    });
    lista->B_Altera->click();
    EXPECT_EQ(script.messageTexts(), QStringList{kSemPermissaoEmpresa});
    EXPECT_EQ(gravado(1, "CODIGO_EMPRESA"), "1");

    // Its company unchanged, a requisition is saved even when the permission has gone meanwhile.
    ASSERT_TRUE(seleciona(1));
    script.clearRecords();
    // Now company 1, the requisition's own, is no longer permitted. The permission is asked when
    // the company is new or changed, so the save below still passes.
    permite(1, false);
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        digita(d().DBEdit3, QStringLiteral("12"));
        sai();
        EXPECT_TRUE(salva());
        return 0;
    });
    lista->B_Altera->click();
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gravado(1, "QUANTIDADE"), "12");
}

// --- deleting ----------------------------------------------------------------------------------

TEST_F(SaveRulesTest, RequisitionsOfPurchasingOrOfAForbiddenCompanyAreNotDeleted) {
    const QString emCompra =
        QStringLiteral("Esta Solicitação de Compra já está em processo de compra e não pode ser excluída!");
    struct Caso {
        const char* nome;
        int numero;
        // These run behind the list's back: its row was loaded before them, so a refusal shows
        // that the delete looks at the database again.
        std::vector<std::string> depois;  // run once the list shows the requisition
        QString recusa;                   // empty: deleted
        // Not looked at for the two cases that delete.
        ui::MessageIcon icone;
    };
    const std::vector<Caso> casos = {
        {"in a purchase process", 4, {}, emCompra, ui::MessageIcon::Error},
        {"bought", 5, {}, emCompra, ui::MessageIcon::Error},
        {"taken into a process after the list ran",
         2,
         {"UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET ANO_PROCESSO = 2020, NUMERO_PROCESSO = 9 "
          "WHERE NUMERO_SOLICITACAO = 2"},
         emCompra,
         ui::MessageIcon::Error},
        {"company no longer permitted",
         1,
         {"DELETE FROM DUDEV.USUARIO_EMPRESA WHERE USUARIO = 'COMPRADOR' AND CODIGO_EMPRESA = 1"},
         kSemPermissaoEmpresa,
         ui::MessageIcon::Warning},
        {"approved, not yet in purchasing", 2, {}, QString(), ui::MessageIcon::Error},
        {"awaiting approval", 1, {}, QString(), ui::MessageIcon::Error},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        reinicia();
        abreLista(false);
        // Ticks all five boxes and runs the list again, so that requisitions already in purchasing
        // are listed and can be selected too.
        for (QCheckBox* box :
             {lista->CheckBox1, lista->CheckBox2, lista->CheckBox3, lista->CheckBox4, lista->CheckBox5})
            box->setChecked(true);
        lista->b_executa->click();
        ASSERT_TRUE(seleciona(c.numero));
        for (const std::string& sql : c.depois) exec(sql);
        // Counted before the delete, because the refused cases must find the same number
        // afterwards.
        const long long anexos =
            scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE NUMERO_SOLICITACAO = " +
                   std::to_string(c.numero))
                .asInteger();
        // Answers the confirmation, which is asked before any refusal and is therefore the first
        // message of each case.
        script.answer(ui::Answer::Yes);
        lista->B_Exclui->click();
        EXPECT_FALSE(db->inTransaction());
        if (c.recusa.isEmpty()) {
            // Only the confirmation: a delete that succeeds says nothing more.
            EXPECT_EQ(script.messages().size(), 1u)
                << script.messageTexts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(gravado(c.numero, "NUMERO_SOLICITACAO"), "-");
            continue;
        }
        // The confirmation first, then the refusal, which is why the text and icon are read from
        // index 1.
        ASSERT_EQ(script.messages().size(), 2u) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(script.messages()[1].text, c.recusa);
        EXPECT_EQ(script.messages()[1].icon, c.icone);
        EXPECT_EQ(gravado(c.numero, "NUMERO_SOLICITACAO"), std::to_string(c.numero));
        EXPECT_EQ(
            scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE NUMERO_SOLICITACAO = " +
                   std::to_string(c.numero))
                .asInteger(),
            anexos)
            << "the attachments stay with it";
        EXPECT_TRUE(seleciona(c.numero)) << "still listed";
    }
}

// --- deleting ----------------------------------------------------------------------------------

TEST_F(SaveRulesTest, DeletedRequisitionTakesItsAttachmentsAndAFailedDeleteKeepsThem) {
    auto anexos = [&](int numero) {
        return scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE NUMERO_SOLICITACAO = " +
                      std::to_string(numero))
            .asInteger();
    };
    // Fixes the starting point: requisition 1 has two attachments to lose, and requisition 2 has
    // one that must survive.
    ASSERT_EQ(anexos(1), 2);
    ASSERT_EQ(anexos(2), 1);

    // The requisition's own delete fails after the attachments went: they come back with it.
    native(
        "CREATE TRIGGER RECUSA_EXCLUSAO BEFORE DELETE ON DUDEV_MAT__SOLICITACAO_COMPRA "
        "BEGIN SELECT RAISE(ABORT, 'exclusão recusada'); END",
        "CREATE FUNCTION dudev_mat.recusa_exclusao() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'exclusão recusada'; END$$;"
        "CREATE TRIGGER recusa_exclusao BEFORE DELETE ON dudev_mat.solicitacao_compra "
        "FOR EACH ROW EXECUTE FUNCTION dudev_mat.recusa_exclusao()");
    abreLista(false);
    ASSERT_TRUE(seleciona(1));
    // The user agrees, so what stops the delete is the trigger alone.
    script.answer(ui::Answer::Yes);
    lista->B_Exclui->click();
    EXPECT_FALSE(errorTexts().isEmpty()) << "the failure is reported";
    EXPECT_EQ(gravado(1, "NUMERO_SOLICITACAO"), "1");
    // Attachments and requisition go in one transaction, so rolling it back restores both rows.
    // With separate commits the count here would be 0.
    EXPECT_EQ(anexos(1), 2);
    EXPECT_FALSE(db->inTransaction());
    // The second attempt starts from a newly opened list and keeps nothing of the failed one.
    lista.reset();

    // With the trigger gone, the same steps are repeated and now have to succeed.
    native("DROP TRIGGER RECUSA_EXCLUSAO", "DROP TRIGGER recusa_exclusao ON dudev_mat.solicitacao_compra");
    abreLista(false);
    ASSERT_TRUE(seleciona(1));
    script.answer(ui::Answer::Yes);
    lista->B_Exclui->click();
    EXPECT_EQ(gravado(1, "NUMERO_SOLICITACAO"), "-");
    EXPECT_EQ(anexos(1), 0);
    // The attachments are removed by requisition number: requisition 1 goes from 2 to 0,
    // requisition 2 keeps its 1.
    EXPECT_EQ(anexos(2), 1) << "another requisition's attachment stays";
}

}  // namespace
