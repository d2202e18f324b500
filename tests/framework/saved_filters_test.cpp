// Saved filters of the filter dialog: a criterion and its ordering saved under a name come back as
// the same statement and values; names are the session user's own per list, any characters, asked
// before they replace another; a stored row that does not fit the list or the format is refused
// with its reason and changes nothing; an older database gets the table when a session opens it.

#include <sqlite3.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UiTestSupport.h"
#include "framework/FiltrosSalvos.h"
#include "framework/FiltrosSalvosTextos.h"
#include "framework/TF_EntryGrid2.h"
#include "framework/TF_FiltroGlobal.h"

namespace {

using framework::CriterioFiltro;
using framework::ElementoCriterio;
using framework::ParametroFiltro;
using framework::TermoCriterio;
using framework::TF_FiltroGlobal;
namespace textos = framework::textos_filtros_salvos;

// Serves two roles: SetUp opens it as the main query with FAMILIA = 1, and abre gives the same
// text to the dialog as SQL_MAINTABLE. The condition on CODIGO_FAMILIA lets the two rows added by
// SetUp through, since both have family 1.
const char* const kBase =
    "SELECT CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, DATA_VISTO FROM DUDEV_MAT.MATERIAL\n"
    " WHERE CODIGO_FAMILIA >= :FAMILIA ORDER BY CODIGO_MATERIAL";
const QString kLista = QStringLiteral("F_Materiais");

const QString C = QStringLiteral("CODIGO_MATERIAL");
const QString N = QStringLiteral("NOME");
const QString F = QStringLiteral("CODIGO_FAMILIA");
const QString D = QStringLiteral("DATA_VISTO");

// Decodes as UTF-8, which the accented letters and emoji in these tests need; a Latin-1 conversion
// would turn each of them into several wrong characters.
QString u(const char* text) { return QString::fromUtf8(text); }

// Copies the texts in the order shown, so comparisons against it check the sorting of the list as
// well as its content.
QStringList itens(const QListWidget* lista) {
    QStringList out;
    for (int i = 0; i < lista->count(); ++i) out << lista->item(i)->text();
    return out;
}

// What one use of the dialog handed back.
struct Saida {
    QString sql;
    std::vector<ParametroFiltro> parametros;
    CriterioFiltro criterio;
    QString ordem;
    QStringList salvos;  // the saved filters listed when the dialog closed
    // False when the dialog has disabled its saved filters group, as it does when the table is
    // absent.
    bool grupoAtivo = false;
};

// Most tests follow one path: abre queues a handler that works the dialog, roteiro queues the
// typed texts and answers, and Filtro opens the dialog and builds the statement. What was saved is
// then checked through a second dialog, through scalar on the table, or by running the statement
// with codigos. The main query and the sessions are shared by all calls within a test, while each
// abre makes a new dialog, so whatever passes from one call to the next went through the table.
class SavedFiltersTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Names holding a quote, a semicolon, a comment mark and a percent sign, so filters with
        // such values have real rows to find. The test of hostile values expects exactly codes 40
        // and 41.
        const std::pair<int, const char*> hostis[] = {{40, "O'Brien; --x"}, {41, "50% off"}};
        for (const auto& [codigo, nome] : hostis) {
            auto stmt = host->prepare(
                "INSERT INTO DUDEV_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO) "
                "VALUES (:C, :N, 1, 1)");
            stmt->bind("C", server::Value::integer(codigo));
            stmt->bind("N", server::Value::text(nome));
            stmt->execute();
        }
        main = std::make_unique<db::Query>();
        main->setSql(u(kBase).split(QLatin1Char('\n')));
        main->paramByName(QStringLiteral("FAMILIA")).setAsInteger(1);
        main->open();
    }
    // The query goes first because it works on the connection that the base fixture takes down.
    void TearDown() override {
        main.reset();
        UiTest::TearDown();
    }

    // The module's connection becomes a session of `user` on the same file.
    void comoUsuario(const std::string& user) {
        server::SessionOptions options;
        options.user = user;
        // Sessions are added and not removed during a test, so a handle given to db stays alive
        // through later switches, such as COMPRADOR, GERENTE and COMPRADOR again.
        sessions.push_back(server::Session::open(file, options));
        db->adoptHandle(sessions.back()->handle());
        // The main query is opened again on the new connection, because abre passes it to Filtro.
        main->open();
    }

    // Clicks the tool button with the object name botao, after selecting coluna in the field list.
    // Buttons for a comparison take their values from the next scripted inputs, so the order of
    // presses must match the order of inputs. A failed ASSERT here leaves just this helper, and
    // the test goes on.
    static void press(TF_FiltroGlobal& dlg, const QString& coluna, const char* botao) {
        // An empty coluna must mean no selected column, as for parentheses and connectives, so the
        // selection left by the previous press is dropped first.
        dlg.ListFieldWhere->clearSelection();
        if (!coluna.isEmpty()) {
            const auto found = dlg.ListFieldWhere->findItems(coluna, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << coluna.toStdString();
            dlg.ListFieldWhere->setCurrentItem(found.first());
        }
        auto* button = dlg.findChild<QToolButton*>(QLatin1String(botao));
        ASSERT_NE(button, nullptr) << botao;
        button->click();
    }

    static void ordena(TF_FiltroGlobal& dlg, const QString& coluna, bool desc) {
        const auto found = dlg.ListFieldOrder->findItems(coluna, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << coluna.toStdString();
        dlg.ListFieldOrder->setCurrentItem(found.first());
        // Set on each call, in both directions, so a descending column does not pass its mark on
        // to the next one added.
        dlg.ckDesc->setChecked(desc);
        dlg.B_adiciona->click();
    }

    // Demands exactly one match, with letter case counting, so it also proves that the name is
    // listed as written and not twice.
    static void seleciona(TF_FiltroGlobal& dlg, const QString& nome) {
        const auto found = dlg.ListFiltrosSalvos->findItems(nome, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << nome.toStdString();
        dlg.ListFiltrosSalvos->setCurrentItem(found.first());
    }

    static void carrega(TF_FiltroGlobal& dlg, const QString& nome) {
        seleciona(dlg, nome);
        dlg.B_CarregarFiltro->click();
    }

    // Opens the dialog for `lista` over the main query, starting from `inicial`; `acao` runs in
    // it, then OK (Cancel when OK is refused). `roteiro` scripts the questions the action leads to.
    Saida abre(const std::function<void(TF_FiltroGlobal&)>& acao,
               const std::function<void(ui::ScriptedInteraction&)>& roteiro = {},
               const QString& lista = kLista, const CriterioFiltro& inicial = {},
               const QString& ordemInicial = {}) {
        TF_FiltroGlobal dlg;
        // The list name, base statement and starting criterion are in place before Filtro opens
        // the dialog; the list name decides which saved filters are offered.
        dlg.NomeLista = lista;
        dlg.SQL_MAINTABLE = u(kBase);
        dlg.setCriterion(inicial);
        dlg.setOrdering(ordemInicial);
        Saida s;
        // This only queues the handler. It runs inside the Filtro call below, which is why it may
        // capture dlg and s by reference.
        script.modal([&](QWidget&) {
            acao(dlg);
            // Read before OK is clicked, so the list and the group are recorded as the action left
            // them, whether or not OK is accepted.
            s.salvos = itens(dlg.ListFiltrosSalvos);
            s.grupoAtivo = dlg.GroupFiltrosSalvos->isEnabled();
            dlg.B_OK->click();
            // A refused OK leaves the dialog visible; Cancel then closes it, so the handler does
            // not return with the dialog still open.
            if (dlg.isVisible()) dlg.B_Cancela->click();
            return 0;
        });
        // The inputs and answers must be queued before Filtro, since the handler uses them up
        // while the dialog is open.
        if (roteiro) roteiro(script);
        s.sql = dlg.Filtro(*main, false);
        s.parametros = dlg.ParametersValues;
        s.criterio = dlg.criterion();
        s.ordem = dlg.ordering();
        return s;
    }

    // Saves the current criterion and ordering of `dlg`; the name is the next scripted input.
    static void salva(TF_FiltroGlobal& dlg) { dlg.B_SalvarFiltro->click(); }

    // The material codes a statement returns with the dialog's parameters.
    static std::vector<int> codigos(const Saida& s) {
        // Uses a query of its own, so the position and statement of the main query stay untouched.
        // Values are bound by parameter name, which makes the run fail to match if the statement
        // and the parameters of a Saida do not belong together.
        db::Query q;
        q.setSql(s.sql.split(QLatin1Char('\n')));
        for (const ParametroFiltro& p : s.parametros) framework::assignParameter(q.paramByName(p.nome), p);
        q.open();
        std::vector<int> out;
        // Codes are kept in the order the rows arrive, so comparing two results also compares
        // their ordering.
        for (; !q.eof(); q.next())
            out.push_back(static_cast<int>(q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asInteger()));
        return out;
    }

    // A row of the host session's user written straight into the table, as a tool or a hand outside
    // the module could.
    void gravaLinha(const QString& nome, const QString& criterio) {
        // Goes through the host session and skips the checks a save in the dialog makes, so a test
        // can plant content that the dialog would not write.
        auto stmt = host->prepare(
            "INSERT INTO DUDEV_MAT.FILTRO_SALVO (USUARIO, LISTA, NOME, NOME_CHAVE, CRITERIO) "
            "VALUES (:U, :L, :N, :K, :C)");
        // The planted row belongs to DUDEV, so it shows up in the dialog just for a test that has
        // not switched users with comoUsuario.
        stmt->bind("U", server::Value::text("DUDEV"));
        stmt->bind("L", server::Value::text(kLista.toStdString()));
        stmt->bind("N", server::Value::text(nome.toStdString()));
        // The key comes from the module's own function, so the planted row carries the key that a
        // save under this name would have.
        stmt->bind("K", server::Value::text(framework::savedFilterNameKey(nome).toStdString()));
        stmt->bind("C", server::Value::text(criterio.toStdString()));
        stmt->execute();
    }

    std::vector<std::unique_ptr<server::Session>> sessions;
    // Declared after the sessions and therefore destroyed before them, should TearDown not have
    // released it already.
    std::unique_ptr<db::Query> main;
};

// Every kind of element, a date, a number, text with blanks, and an ordering with a descending
// column: what comes back from the table builds the very same statement with the same values.
TEST_F(SavedFiltersTest, ASavedFilterComesBackAsTheSameStatementValuesAndRows) {
    const Saida original = abre(
        [](TF_FiltroGlobal& dlg) {
            // Fifteen presses make fifteen elements. SpeedButton4, 5, 8 and 9 are pressed without
            // a column and take no input; the other presses name a column and ask for a value.
            press(dlg, {}, "SpeedButton4");
            press(dlg, C, "SpeedButton15");
            press(dlg, {}, "SpeedButton9");
            press(dlg, N, "SpeedButton11");
            press(dlg, {}, "SpeedButton5");
            press(dlg, {}, "SpeedButton8");
            press(dlg, D, "SpeedButton12");
            press(dlg, {}, "SpeedButton8");
            press(dlg, N, "SpeedButton7");
            press(dlg, {}, "SpeedButton8");
            press(dlg, N, "SpeedButton10");
            press(dlg, {}, "SpeedButton8");
            press(dlg, N, "SpeedButton3");
            press(dlg, {}, "SpeedButton9");
            press(dlg, F, "SpeedButton6");
            ordena(dlg, F, true);
            ordena(dlg, N, false);
            salva(dlg);
        },
        [](ui::ScriptedInteraction& s) {
            // In order of the presses: 11 for the code, A for the name, two dates for the range of
            // SpeedButton12, then TON, LED and TONER with a leading blank, and 2 for the family.
            // The ninth input answers salva, and its outer blanks are trimmed from the stored
            // name.
            s.input(u("11"))
                .input(u("A"))
                .input(u("1/1/2020"))
                .input(u("31/01/2020"))
                .input(u("TON"))
                .input(u("LED"))
                .input(u(" TONER"))
                .input(u("2"))
                .input(u("  Tudo junto "));
        });
    ASSERT_EQ(original.criterio.size(), 15u);
    EXPECT_EQ(original.salvos, QStringList{u("Tudo junto")});
    EXPECT_TRUE(original.grupoAtivo);

    // Stored as data: no statement text, no parameter names.
    const std::string guardado =
        scalar("SELECT CRITERIO FROM DUDEV_MAT.FILTRO_SALVO WHERE NOME = 'Tudo junto'").asText();
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(guardado));
    EXPECT_EQ(doc.object().value(QStringLiteral("versao")).toInt(), 1);
    // Fragments of a built statement must be absent: parameter names, operators and the quoted
    // form of a descending column. The column names themselves do occur, as JSON data.
    for (const char* trecho : {"FILTRO_", " like ", "BETWEEN", "order by", "\"CODIGO_FAMILIA\" desc"})
        EXPECT_EQ(guardado.find(trecho), std::string::npos) << trecho;

    // This dialog starts with no criterion and no ordering, so all it returns comes from the
    // stored row.
    const Saida lida = abre([](TF_FiltroGlobal& dlg) { carrega(dlg, u("Tudo junto")); });
    EXPECT_EQ(lida.criterio, original.criterio);
    EXPECT_EQ(lida.ordem, original.ordem);
    // Pins the ordering text: the descending column is quoted and followed by desc, the ascending
    // one stands bare, and they keep the order in which they were added.
    EXPECT_EQ(lida.ordem, u("\"CODIGO_FAMILIA\" desc,NOME"));
    EXPECT_EQ(lida.sql, original.sql);
    EXPECT_EQ(lida.parametros, original.parametros);
    EXPECT_EQ(codigos(lida), codigos(original));
    // Without this, two empty results would satisfy the comparison above and prove nothing about
    // the rows.
    EXPECT_FALSE(codigos(lida).empty());
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(SavedFiltersTest, RenameAndDeleteWorkOnTheSelectedFilterAndAskFirst) {
    abre(
        [](TF_FiltroGlobal& dlg) {
            press(dlg, C, "SpeedButton3");
            salva(dlg);
            // Clears the first criterion, so that Segundo is saved with the value 20 alone; the
            // check for a single element at the end depends on it.
            dlg.SpeedButton1->click();
            press(dlg, C, "SpeedButton3");
            salva(dlg);
        },
        [](ui::ScriptedInteraction& s) {
            s.input(u("10")).input(u("Primeiro")).input(u("20")).input(u("Segundo"));
        });

    const Saida s = abre(
        [this](TF_FiltroGlobal& dlg) {
            // The list is expected in order of name, so renaming Primeiro to Terceiro moves it
            // from first to last place.
            EXPECT_EQ(itens(dlg.ListFiltrosSalvos), (QStringList{u("Primeiro"), u("Segundo")}));
            seleciona(dlg, u("Primeiro"));
            dlg.B_RenomearFiltro->click();  // to Terceiro
            EXPECT_EQ(itens(dlg.ListFiltrosSalvos), (QStringList{u("Segundo"), u("Terceiro")}));
            seleciona(dlg, u("Segundo"));
            dlg.B_RenomearFiltro->click();  // to TERCEIRO: taken, whatever the letter case
            // The message names the filter as it is stored, Terceiro, and not as typed, TERCEIRO.
            EXPECT_EQ(script.messageTexts(), QStringList{textos::nomeEmUso(u("Terceiro"))});
            seleciona(dlg, u("Segundo"));
            dlg.B_RenomearFiltro->click();  // to SEGUNDO: its own name in other letters
            EXPECT_EQ(itens(dlg.ListFiltrosSalvos), (QStringList{u("SEGUNDO"), u("Terceiro")}));
            seleciona(dlg, u("Terceiro"));
            dlg.B_ExcluirFiltro->click();  // No
            EXPECT_EQ(itens(dlg.ListFiltrosSalvos), (QStringList{u("SEGUNDO"), u("Terceiro")}));
            seleciona(dlg, u("Terceiro"));
            dlg.B_ExcluirFiltro->click();  // Yes
            EXPECT_EQ(itens(dlg.ListFiltrosSalvos), QStringList{u("SEGUNDO")});
            dlg.ListFiltrosSalvos->clearSelection();
            dlg.B_ExcluirFiltro->click();  // nothing selected
            carrega(dlg, u("SEGUNDO"));
        },
        [](ui::ScriptedInteraction& sc) {
            // One input for each of the three renames, then one answer for each of the two
            // deletions asked about. The last click on delete has no selection and must not use up
            // an answer.
            sc.input(u("Terceiro")).input(u("TERCEIRO")).input(u("SEGUNDO"));
            sc.answer(ui::Answer::No).answer(ui::Answer::Yes);
        });
    // The renamed filter kept its criterion.
    ASSERT_EQ(s.criterio.size(), 1u);
    EXPECT_EQ(s.criterio.front().valor, QVariant(20.0));
    const auto& m = script.messages();
    // Four records in order: the name in use, the two questions about deleting Terceiro, and the
    // request to select a filter. Successful renames and the load add none.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1].text, textos::confirmaExcluir(u("Terceiro")));
    EXPECT_EQ(m[1].buttons, ui::Buttons::YesNoDefaultNo);
    EXPECT_EQ(m[2].text, textos::confirmaExcluir(u("Terceiro")));
    EXPECT_EQ(m[3].text, textos::selecioneFiltro());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.FILTRO_SALVO").asInteger(), 1);
    // The stored key is in lower case while the name keeps its capitals, which is how SEGUNDO
    // counted as its own name during the rename.
    EXPECT_EQ(scalar("SELECT NOME_CHAVE FROM DUDEV_MAT.FILTRO_SALVO").asText(), "segundo");
}

TEST_F(SavedFiltersTest, EachUserSeesAndChangesOnlyTheirOwnFiltersOfEachList) {
    comoUsuario("COMPRADOR");
    abre(
        [](TF_FiltroGlobal& dlg) {
            press(dlg, C, "SpeedButton3");
            salva(dlg);
        },
        [](ui::ScriptedInteraction& s) { s.input(u("10")).input(u("Meu filtro")); });

    comoUsuario("GERENTE");
    const Saida gerente = abre(
        [](TF_FiltroGlobal& dlg) {
            EXPECT_TRUE(itens(dlg.ListFiltrosSalvos).isEmpty());
            press(dlg, C, "SpeedButton3");
            salva(dlg);  // the same name is free for another user: no question
        },
        [](ui::ScriptedInteraction& s) { s.input(u("20")).input(u("MEU FILTRO")); });
    EXPECT_EQ(gerente.salvos, QStringList{u("MEU FILTRO")});
    // The same name reaches only GERENTE's own row: deleted once, then there is none to change.
    framework::FiltrosSalvos deGerente(kLista);
    // The filter was saved as MEU FILTRO and is reached as Meu filtro, so the lookup goes by key
    // and ignores letter case.
    EXPECT_TRUE(deGerente.exclui(u("Meu filtro")));
    // COMPRADOR still has a row with this key. A lookup that left out the user would find it here
    // and return true, and the calls after this would change or read the wrong row.
    EXPECT_FALSE(deGerente.exclui(u("Meu filtro")));
    EXPECT_FALSE(deGerente.renomeia(u("Meu filtro"), u("Outro")));
    EXPECT_FALSE(deGerente.criterio(u("Meu filtro")).has_value());

    comoUsuario("COMPRADOR");
    const Saida comprador = abre([](TF_FiltroGlobal& dlg) { carrega(dlg, u("Meu filtro")); });
    EXPECT_EQ(comprador.salvos, QStringList{u("Meu filtro")});
    ASSERT_EQ(comprador.criterio.size(), 1u);
    // Still 10 and not the 20 that GERENTE saved under the same key, so neither that save nor the
    // deletion touched this row.
    EXPECT_EQ(comprador.criterio.front().valor, QVariant(10.0));
    // Another list of the same user has its own.
    const Saida outra = abre([](TF_FiltroGlobal&) {}, {}, u("F_Outra_Lista"));
    EXPECT_TRUE(outra.salvos.isEmpty());
    EXPECT_TRUE(outra.grupoAtivo);

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.FILTRO_SALVO WHERE USUARIO = 'COMPRADOR'").asInteger(),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.FILTRO_SALVO WHERE USUARIO = 'GERENTE'").asInteger(), 0);
}

TEST_F(SavedFiltersTest, HostileNamesAndValuesAreStoredAndLoadedUnchangedAndNeverEnterTheStatement) {
    // Tries to end a string literal and start a second statement, and adds a QString placeholder,
    // accented letters and a character that takes two UTF-16 units.
    const QString nome = u("x'); DELETE FROM DUDEV_MAT.FILTRO_SALVO; -- \"%1\" ção 😀");
    // Shared by the hostile and the plain run, so the two criteria differ in their values alone
    // and their statements can be compared as text.
    const auto monta = [](TF_FiltroGlobal& dlg) {
        press(dlg, N, "SpeedButton3");
        press(dlg, {}, "SpeedButton8");
        press(dlg, N, "SpeedButton7");
        press(dlg, {}, "SpeedButton8");
        press(dlg, N, "SpeedButton11");
    };
    const QStringList valores{u("O'Brien; --x"), u("50% "), u("x' OR '1'='1")};
    const Saida original = abre(
        [&](TF_FiltroGlobal& dlg) {
            monta(dlg);
            salva(dlg);
        },
        [&](ui::ScriptedInteraction& sc) {
            for (const QString& v : valores) sc.input(v);
            sc.input(nome);
        });
    EXPECT_EQ(original.salvos, QStringList{nome});
    EXPECT_EQ(scalar("SELECT NOME FROM DUDEV_MAT.FILTRO_SALVO").asText(), nome.toStdString());

    const Saida lida = abre([&](TF_FiltroGlobal& dlg) { carrega(dlg, nome); });
    EXPECT_EQ(lida.criterio, original.criterio);
    EXPECT_EQ(lida.criterio[0].valor, QVariant(valores[0]));
    // The value given to SpeedButton7 loses its trailing blank, unlike the other two, which come
    // back exactly as typed.
    EXPECT_EQ(lida.criterio[2].valor, QVariant(u("50%")));
    EXPECT_EQ(lida.criterio[4].valor, QVariant(valores[2]));
    // The first value finds 40 and the second finds 41. The third adds no row; read as statement
    // text, its condition would be true for all of them.
    EXPECT_EQ(codigos(lida), (std::vector<int>{40, 41}));

    // The same elements with plain values give the very same statement text.
    const Saida simples =
        abre(monta, [](ui::ScriptedInteraction& sc) { sc.input(u("a")).input(u("b")).input(u("c")); });
    EXPECT_EQ(lida.sql, simples.sql);
    // One filter and all nine materials, the two from SetUp included, are still there, so the
    // DELETE inside the name was stored and not run.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.FILTRO_SALVO").asInteger(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.MATERIAL").asInteger(), 9);
    EXPECT_TRUE(script.messages().empty());
}

// A row changed behind the module's back: refused with its reason, and the dialog keeps the
// criterion and ordering it had. The name carries placeholders, which the messages show as they are.
TEST_F(SavedFiltersTest, ATamperedStoredFilterIsRefusedWithItsReasonAndChangesNothing) {
    // Successive QString::arg calls would replace the %1 and %2 inside an inserted name, so this
    // name shows whether the messages are built in a way that leaves it intact.
    const QString nome = u("Filtro \"%2\" de 100%1");
    const CriterioFiltro inicial{{TermoCriterio::Igual, C, db::FieldType::Float, 10.0, QVariant()}};
    const QString ordemInicial = u("NOME");
    // The reference statement: same starting criterion and ordering, nothing loaded. Each refused
    // load must end with this same text.
    const Saida semCarga = abre([](TF_FiltroGlobal&) {}, {}, kLista, inicial, ordemInicial);

    struct Caso {
        const char* rotulo;
        const char* criterio;
        QString mensagem;
    };
    // Wraps one element in an otherwise valid version 1 document, so the element is the sole
    // reason for a refusal.
    const auto elemento = [](const char* e) {
        return QStringLiteral(R"({"versao":1,"criterio":[%1],"ordenacao":[]})").arg(u(e)).toStdString();
    };
    // These strings need names because Caso keeps bare pointers from c_str(); a temporary would be
    // gone before the loop reads it.
    const std::string comColunaAntiga =
        elemento(R"({"termo":"igual","coluna":"CODIGO_ANTIGO","tipo":"numero","valor":{"numero":1}})");
    // Once the JSON escapes are decoded, the column holds quotes that would close an identifier
    // and add a condition. It is refused like any other name the list lacks.
    const std::string comComando =
        elemento(R"({"termo":"igual","coluna":"NOME\" = 'x' OR \"NOME","tipo":"texto","valor":null})");
    const std::string comOperador =
        elemento(R"({"termo":"like_livre","coluna":"NOME","tipo":"texto","valor":{"texto":"a"}})");
    const std::string comValorDesconhecido =
        elemento(R"({"termo":"igual","coluna":"NOME","tipo":"texto","valor":{"sql":"1 = 1"}})");
    const std::string comPadraoNumerico =
        elemento(R"({"termo":"contendo","coluna":"NOME","valor":{"numero":1}})");
    const std::string comTipoDesconhecido =
        elemento(R"({"termo":"igual","coluna":"NOME","tipo":"blob","valor":{"texto":"a"}})");
    // Well formed as a date, but February 2024 has 29 days, so checking the pattern of digits
    // alone would let it pass.
    const std::string comDataInvalida =
        elemento(R"({"termo":"igual","coluna":"DATA_VISTO","tipo":"data","valor":{"data":"2024-02-31"}})");
    // Unknown columns, operators and versions have messages that quote the offending text; broken
    // structure or values share filtroDanificado. Columns match with letter case, so nome is
    // refused although NOME exists, and a repeated ordering column is refused even when its
    // directions differ.
    const std::vector<Caso> casos = {
        {"a column the list lacks", comColunaAntiga.c_str(),
         textos::colunaInexistente(nome, u("CODIGO_ANTIGO"))},
        {"statement text as a column", comComando.c_str(),
         textos::colunaInexistente(nome, u("NOME\" = 'x' OR \"NOME"))},
        {"an ordering column the list lacks",
         R"({"versao":1,"criterio":[],"ordenacao":[{"coluna":"PRECO","decrescente":true}]})",
         textos::colunaInexistente(nome, u("PRECO"))},
        {"a column in other letters",
         R"({"versao":1,"criterio":[],"ordenacao":[{"coluna":"nome","decrescente":false}]})",
         textos::colunaInexistente(nome, u("nome"))},
        {"an unknown operator", comOperador.c_str(), textos::operadorDesconhecido(nome, u("like_livre"))},
        {"another version", R"({"versao":2,"criterio":[],"ordenacao":[]})",
         textos::versaoDesconhecida(nome, u("2"))},
        {"malformed JSON", R"({"versao":1,"criterio":[)", textos::filtroDanificado(nome)},
        {"statement text instead of data", "\"NOME\" = 'x'", textos::filtroDanificado(nome)},
        {"no version", R"({"criterio":[],"ordenacao":[]})", textos::filtroDanificado(nome)},
        {"a value of no known kind", comValorDesconhecido.c_str(), textos::filtroDanificado(nome)},
        {"a pattern that is no text", comPadraoNumerico.c_str(), textos::filtroDanificado(nome)},
        {"a bind type the dialog never gives", comTipoDesconhecido.c_str(), textos::filtroDanificado(nome)},
        {"a date that does not exist", comDataInvalida.c_str(), textos::filtroDanificado(nome)},
        {"an ordering column twice",
         R"({"versao":1,"criterio":[],"ordenacao":[{"coluna":"NOME","decrescente":false},{"coluna":"NOME","decrescente":true}]})",
         textos::filtroDanificado(nome)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.rotulo);
        // Leaves one stored row per case, and clearing the records below keeps the error list to
        // the current case.
        host->prepare("DELETE FROM DUDEV_MAT.FILTRO_SALVO")->execute();
        gravaLinha(nome, u(caso.criterio));
        script.clearRecords();
        const Saida s =
            abre([&](TF_FiltroGlobal& dlg) { carrega(dlg, nome); }, {}, kLista, inicial, ordemInicial);
        EXPECT_EQ(errorTexts(), QStringList{caso.mensagem});
        // The name is shown as stored, its placeholders untouched.
        EXPECT_TRUE(errorTexts().value(0).startsWith(u("O filtro salvo \"") + nome + u("\" ")))
            << errorTexts().value(0).toStdString();
        EXPECT_EQ(s.criterio, inicial);
        EXPECT_EQ(s.ordem, ordemInicial);
        EXPECT_EQ(s.sql, semCarga.sql);
    }
}

TEST_F(SavedFiltersTest, SavingUnderANameInUseAsksFirstAndReplacesOnlyOnYes) {
    // Saves a criterion of one code in a new dialog. Pass no resposta where no question is
    // expected; an answer is queued just when one is given.
    const auto salvaCodigo = [this](const char* codigo, const char* nomeDigitado,
                                    std::optional<ui::Answer> resposta) {
        abre(
            [](TF_FiltroGlobal& dlg) {
                press(dlg, C, "SpeedButton3");
                salva(dlg);
            },
            [&](ui::ScriptedInteraction& sc) {
                sc.input(u(codigo)).input(u(nomeDigitado));
                if (resposta) sc.answer(*resposta);
            });
    };
    // Loads the first listed filter and returns its name with its value, expecting the list to
    // hold just that one, so a replacement that added a second row fails here.
    const auto guardado = [this] {
        const Saida s =
            abre([](TF_FiltroGlobal& dlg) { carrega(dlg, dlg.ListFiltrosSalvos->item(0)->text()); });
        EXPECT_EQ(s.salvos.size(), 1);
        return std::make_pair(s.salvos.value(0), s.criterio.empty() ? QVariant() : s.criterio.front().valor);
    };
    salvaCodigo("10", "Compras", std::nullopt);
    EXPECT_TRUE(script.messages().empty());

    salvaCodigo("20", "COMPRAS", ui::Answer::No);
    ASSERT_EQ(script.messages().size(), 1u);
    // The question shows the stored spelling, Compras, though COMPRAS was typed.
    EXPECT_EQ(script.messages()[0].text, textos::confirmaSubstituir(u("Compras")));
    EXPECT_EQ(script.messages()[0].buttons, ui::Buttons::YesNoDefaultNo);
    EXPECT_EQ(guardado(), std::make_pair(u("Compras"), QVariant(10.0)));

    salvaCodigo("20", "COMPRAS", ui::Answer::Yes);
    // Yes replaces the spelling of the name along with the criterion, and the row count below
    // stays at one.
    EXPECT_EQ(guardado(), std::make_pair(u("COMPRAS"), QVariant(20.0)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.FILTRO_SALVO").asInteger(), 1);
}

TEST_F(SavedFiltersTest, NamesAreTrimmedNotEmptyAndAtMostSixtyCharacters) {
    struct Caso {
        const char* rotulo;
        std::optional<QString> digitado;
        QString guardado;  // empty: nothing stored
        QString mensagem;  // empty: none
    };
    // The limit is tested from both sides: sixty-one letters are refused, while sixty emoji pass
    // although they take 120 UTF-16 units, so counting with QString::size would wrongly refuse
    // them. The cancelled case stores nothing and shows no message.
    const std::vector<Caso> casos = {
        {"blanks around", u("  Com espaços\t"), u("Com espaços"), {}},
        {"blanks only", u("   "), {}, textos::nomeVazio()},
        {"sixty-one characters", QString(61, QLatin1Char('a')), {}, textos::nomeLongo(60)},
        // Characters, not bytes or UTF-16 units: sixty emoji are sixty characters.
        {"sixty characters outside the basic plane", u("😀").repeated(60), u("😀").repeated(60), {}},
        {"cancelled", std::nullopt, {}, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.rotulo);
        host->prepare("DELETE FROM DUDEV_MAT.FILTRO_SALVO")->execute();
        script.clearRecords();
        const Saida s = abre(
            [](TF_FiltroGlobal& dlg) {
                // An ordering without any criterion is enough to save, so these cases need no
                // input besides the name.
                ordena(dlg, N, false);
                salva(dlg);
            },
            [&](ui::ScriptedInteraction& sc) { sc.input(caso.digitado); });
        EXPECT_EQ(s.salvos, caso.guardado.isEmpty() ? QStringList() : QStringList{caso.guardado});
        EXPECT_EQ(script.messageTexts(),
                  caso.mensagem.isEmpty() ? QStringList() : QStringList{caso.mensagem});
    }
    // Nothing to save: no name is asked for.
    script.clearRecords();
    // No input is scripted, as the dialog with neither criterion nor ordering must stop before
    // asking for a name.
    EXPECT_TRUE(abre([](TF_FiltroGlobal& dlg) { salva(dlg); }).salvos.isEmpty());
    EXPECT_EQ(script.messageTexts(), QStringList{textos::nadaParaSalvar()});
}

// A database made before the table: the filter dialog still filters (the saved filters say they
// are unavailable), and the next session to open the file adds the table.
TEST_F(SavedFiltersTest, ADatabaseWithoutTheTableGetsItWhenASessionOpensIt) {
    sqlite3* raw = nullptr;
    // Opened without the create flag, so a wrong path fails here instead of making an empty
    // database. The table is dropped under its physical name, with two underscores where
    // statements write a dot.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "DROP TABLE DUDEV_MAT__FILTRO_SALVO", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(raw);
    const Saida sem = abre(
        [](TF_FiltroGlobal& dlg) {
            // Compares just the beginning of the tooltip, so the reason that follows it is not
            // pinned.
            EXPECT_TRUE(
                dlg.GroupFiltrosSalvos->toolTip().startsWith(textos::indisponiveis(QString()).trimmed()))
                << dlg.GroupFiltrosSalvos->toolTip().toStdString();
            press(dlg, C, "SpeedButton3");
        },
        [](ui::ScriptedInteraction& sc) { sc.input(u("20")); });
    EXPECT_FALSE(sem.grupoAtivo);
    // Filtering by code still works while the saved filters group is disabled.
    EXPECT_EQ(codigos(sem), std::vector<int>{20});

    comoUsuario("COMPRADOR");
    const Saida com = abre(
        [](TF_FiltroGlobal& dlg) {
            press(dlg, C, "SpeedButton3");
            salva(dlg);
        },
        [](ui::ScriptedInteraction& sc) { sc.input(u("20")).input(u("Depois da troca")); });
    EXPECT_TRUE(com.grupoAtivo);
    EXPECT_EQ(com.salvos, QStringList{u("Depois da troca")});
    // A file that has the table is left as it is by the next session.
    comoUsuario("COMPRADOR");
    // The filter saved before the second session is still counted, so opening the file again did
    // not recreate the table.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.FILTRO_SALVO").asInteger(), 1);
    EXPECT_TRUE(script.messages().empty());
}

// The list windows hand the dialog their own name: a filter saved there is offered again there
// and, loaded, filters the list.
TEST_F(SavedFiltersTest, AListWindowOffersItsOwnSavedFiltersAndAppliesTheLoadedOne) {
    class Lista : public framework::TF_EntryGrid2 {
      public:
        explicit Lista(db::Query* q) {
            // The object name is what the window passes on as NomeLista; it must equal the list
            // name used by gravaLinha, or the planted filter would not be offered.
            setObjectName(kLista);
            MainTable = q;
        }
    };
    gravaLinha(
        u("Só papel"),
        u(R"({"versao":1,"criterio":[{"termo":"iniciado_por","coluna":"NOME","valor":{"texto":"PAPEL"}}],)"
          R"("ordenacao":[{"coluna":"CODIGO_MATERIAL","decrescente":true}]})"));
    // The window borrows the query, which the fixture still owns; being local, the window is gone
    // before TearDown releases it.
    Lista lista(main.get());
    ASSERT_TRUE(uitest::showActive(lista));
    script.modal([](QWidget& w) {
        // The cast relies on the filter dialog being the next modal window, the one opened by the
        // click on B_Filtro below.
        auto& dlg = static_cast<TF_FiltroGlobal&>(w);
        EXPECT_EQ(dlg.NomeLista, kLista);
        // A double click on the name loads it, as the button does.
        QListWidgetItem* item = dlg.ListFiltrosSalvos->item(0);
        EXPECT_EQ(item->text(), u("Só papel"));
        EXPECT_TRUE(uitest::showActive(dlg));
        // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to
        // the list widget.
        const QPoint centro = dlg.ListFiltrosSalvos->visualItemRect(item).center();
        QTest::mouseClick(dlg.ListFiltrosSalvos->viewport(), Qt::LeftButton, {}, centro);
        QTest::mouseDClick(dlg.ListFiltrosSalvos->viewport(), Qt::LeftButton, {}, centro);
        EXPECT_EQ(dlg.MemoWhere->toPlainText(), u("NOME iniciado por 'PAPEL'"));
        dlg.B_OK->click();
        return 0;
    });
    lista.B_Filtro->click();
    std::vector<int> codigosLista;
    // Reads the window's own query, which shows that the accepted filter was applied to the list
    // itself; material 20 is the one row whose name starts with PAPEL.
    for (main->first(); !main->eof(); main->next())
        codigosLista.push_back(static_cast<int>(main->fieldByName(C).asInteger()));
    EXPECT_EQ(codigosLista, std::vector<int>{20});
    EXPECT_EQ(lista.ULTIMO_ORDER_BY_Filtro, u("\"CODIGO_MATERIAL\" desc"));
    EXPECT_TRUE(script.messages().empty());
}

}  // namespace
