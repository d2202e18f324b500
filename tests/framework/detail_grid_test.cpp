// The record-editing window over a list's query: new, change, view and delete records in a
// transaction of their own, the question on closing with unsaved changes, refused and failing
// saves, the read-only lock for users who may not change records, and the menus' languages.

#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QMenu>
#include <QToolButton>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "framework/TF_DetailGrid2.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LanguageDispatcher.h"

namespace {

using db::DataSetState;
using dbtest::lines;
using ui::Answer;

// An editing window for the cost objects: code and description, a grid, and a button of its own
// that starts disabled (the lock must give it back disabled).
class CostObjectWindow : public framework::TF_DetailGrid2 {
  public:
    // The window has no parent and keeps using the query it is given, so the query must outlive
    // it. The dispatcher is optional; the fixture passes one so that captions can change language.
    CostObjectWindow(db::Query& query, ui::LanguageDispatcher* dispatcher = nullptr)
        : TF_DetailGrid2(nullptr, dispatcher) {
        setWindowTitle(QStringLiteral("Objeto de custo"));
        source = new ui::DataSource(&query, this);
        auto* form = new QFormLayout(clientArea());
        Codigo = new ui::DbEdit(source, QStringLiteral("CODIGO_OBJETO_CUSTO"), clientArea());
        Codigo->setObjectName(QStringLiteral("Codigo"));
        Descricao = new ui::DbEdit(source, QStringLiteral("DESCRICAO"), clientArea());
        Descricao->setObjectName(QStringLiteral("Descricao"));
        // The window's own check runs when the focus leaves the description, and also when a save
        // is started while the focus is still there.
        Descricao->setOnExit([this](QWidget* sender) { DescricaoExit(sender); });
        Grid = new ui::DbGrid(clientArea());
        Grid->setObjectName(QStringLiteral("Grid"));
        Grid->setDataSource(source);
        Grid->setColumns({{QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Código"), 70},
                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 230},
                          {QStringLiteral("ATIVO"), QStringLiteral("Ativo"), 50}});
        // Editable to begin with, so that the lock has something to change and something to give
        // back: read-only while locked, editable again afterwards.
        Grid->setReadOnly(false);
        // Gives the grid the second menu, whose Insert key competes with the window's own when the
        // focus is in the grid.
        attachPopupMenu2(Grid);
        form->addRow(QStringLiteral("Código"), Codigo);
        form->addRow(QStringLiteral("Descrição"), Descricao);
        form->addRow(Grid);
        B_Extra = addToolButton(QStringLiteral("B_Extra"), QStringLiteral("&Extra"), QString());
        B_Extra->setEnabled(false);
        // The control that should have the focus when the window is shown; the tests look for it
        // there after each new record.
        FirstTabField = Codigo;
        resize(420, 300);
    }

    // The description's check: records what it saw in the field and refuses "RECUSA".
    void DescricaoExit(QWidget* sender) {
        // Recorded before the refusal, so a refused exit is counted too. The text is taken from
        // the field and not from the edit, which shows whether the typed value had been written by
        // the time the check ran.
        exits.push_back({sender, Descricao->field() ? Descricao->field()->asString() : QString()});
        // The message has to be shown here, because db::Abort stops the operation without any text
        // of its own.
        if (Descricao->text() == QLatin1String("RECUSA")) {
            ui::interaction().message(this, ui::MessageIcon::Error, QStringLiteral("Descrição recusada."),
                                      ui::Buttons::Ok);
            throw db::Abort();
        }
    }

    struct Exit {
        QWidget* sender;
        QString fieldText;
    };
    std::vector<Exit> exits;
    ui::DataSource* source;
    ui::DbEdit* Codigo;
    ui::DbEdit* Descricao;
    ui::DbGrid* Grid;
    QToolButton* B_Extra;
};

// Sets up a list query and an editing window over it. The tests queue what a person would do with
// script and then call the operation on the window; stored reads the table apart from the query,
// to tell a cached change from a written one.
class DetailGridTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // A cost object nothing refers to, so that it can be deleted.
        exec(
            "INSERT INTO DUDEV_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (600, "
            "'LIVRE', 1)");
        statements.insertSql =
            lines({"INSERT INTO DUDEV_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO)",
                   "VALUES (:CODIGO_OBJETO_CUSTO, :DESCRICAO, :ATIVO)"});
        // The code itself can be edited, so the row is found by the OLD_ value, the one it had
        // before the change, while the SET part uses the new one.
        statements.modifySql =
            lines({"UPDATE DUDEV_GER.OBJETO_CUSTO SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,",
                   " DESCRICAO = :DESCRICAO, ATIVO = :ATIVO",
                   "WHERE CODIGO_OBJETO_CUSTO = :OLD_CODIGO_OBJETO_CUSTO"});
        statements.deleteSql = lines(
            {"DELETE FROM DUDEV_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :OLD_CODIGO_OBJETO_CUSTO"});
        query.setSql(lines({"SELECT CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO FROM DUDEV_GER.OBJETO_CUSTO",
                            " ORDER BY CODIGO_OBJETO_CUSTO"}));
        // With cached updates a post stays in the dataset until it is applied, which lets the
        // window write the record in a transaction of its own.
        query.setCachedUpdates(true);
        query.setUpdateObject(&statements);
        // The list's save rule: a cost object needs a description.
        query.beforePost = [this](db::Query& q) {
            // Trimmed, so a description made of blanks is refused like an empty one. The throw
            // keeps the post from taking place and leaves the record in editing.
            if (q.fieldByName(QStringLiteral("DESCRICAO")).asString().trimmed().isEmpty()) {
                ui::interaction().message(window.get(), ui::MessageIcon::Warning,
                                          QStringLiteral("Informe a descrição."), ui::Buttons::Ok);
                throw db::Abort();
            }
        };
        query.open();
        // Built after the query is open, since its controls bind to the query's fields.
        window = std::make_unique<CostObjectWindow>(query, &languages);
        // The flag tells a deletion (true) from a save (false). Collecting the calls shows both
        // how often the hook ran and for what.
        window->OnCommit = [this](bool deleting) { commits.push_back(deleting); };
    }
    // The window goes first because it refers to the query, and the query is closed before the
    // base class takes down what it runs on.
    void TearDown() override {
        window.reset();
        query.close();
        UiTest::TearDown();
    }

    void exec(const std::string& sql) { host->prepare(sql)->execute(); }

    // What the table holds, read apart from the window's query: the description, or "-" when the
    // row does not exist.
    QString stored(int code) {
        // A separate query sees what was written to the table and not the changes that the
        // window's query still holds in its cache.
        db::Query check;
        check.setSql(
            lines({"SELECT DESCRICAO FROM DUDEV_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :CODIGO"}));
        check.paramByName(QStringLiteral("CODIGO")).setValue(code);
        check.open();
        // The dash keeps a missing row apart from a row whose description is empty.
        return check.isEmpty() ? QStringLiteral("-") : check.field(0).asString();
    }

    // On success the query is left standing on the row found, which is what the operations under
    // test then work on. On failure it has run to the end, so callers assert the result.
    bool locate(int code) {
        for (query.first(); !query.eof(); query.next())
            if (query.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).asInteger() == code) return true;
        return false;
    }
    QString current(const char* field) { return query.fieldByName(QLatin1String(field)).asString(); }

    // Types into a control as the keyboard would, after giving it the focus.
    static void typeInto(QLineEdit* edit, const QString& text) {
        // Moving the focus also leaves the previous control, which writes its value and runs its
        // exit check. Several tests use this on purpose to get a value into its field.
        edit->setFocus(Qt::OtherFocusReason);
        // Selecting the content makes the typed text replace the old value instead of being added
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Needed before keys that act as shortcuts or depend on the focus. The assertion ends this
    // helper alone, so the calling step goes on after a failure.
    static void waitActive(QWidget& w) {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    bool inTransaction() const { return db->inTransaction(); }

    // The position gives the language number used by the captions test: Portuguese is 1, Spanish 2
    // and English 3.
    ui::LanguageDispatcher languages{
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}};
    // Declared before the query, which is given its address, so that the query is destroyed first.
    db::UpdateSql statements;
    db::Query query;
    std::unique_ptr<CostObjectWindow> window;
    std::vector<bool> commits;
};

TEST_F(DetailGridTest, NewRecordIsSavedInATransactionOfItsOwnAndTheWindowCloses) {
    ASSERT_TRUE(locate(501));
    // The step is queued before the operation is called: it runs while NovoRegistro has its window
    // open, and that call returns once the window is closed.
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        EXPECT_EQ(QApplication::focusWidget(), window->Codigo) << "the first field takes the focus";
        EXPECT_EQ(query.state(), DataSetState::Insert);
        QTest::keyClicks(window->Codigo, QStringLiteral("700"));
        QTest::keyClick(window->Codigo, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), window->Descricao) << "Enter moves to the next field";
        QTest::keyClicks(window->Descricao, QStringLiteral("PINTURA"));
        // A programmatic click does not move the focus, so the description has not been left by a
        // focus change. The save itself must write the text of the focused edit.
        window->B_Grava->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    window->NovoRegistro(query);

    EXPECT_EQ(stored(700), "PINTURA");
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_FALSE(query.updatesPending());
    EXPECT_FALSE(inTransaction());
    // One entry, false: the hook ran once and for a save.
    EXPECT_EQ(commits, std::vector<bool>{false});
    EXPECT_TRUE(script.messages().empty()) << "a saved record asks nothing on closing";
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST_F(DetailGridTest, ChangedRecordIsSaved) {
    ASSERT_TRUE(locate(503));
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        EXPECT_EQ(query.state(), DataSetState::Edit);
        // Ctrl+S is a shortcut, and Qt matches shortcuts against the active window, so the step
        // waits for activation first.
        waitActive(w);
        typeInto(window->Descricao, QStringLiteral("OFICINA CENTRAL"));
        QTest::keyClick(window->Descricao, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(w.isVisible()) << "Ctrl+S saves and closes";
        return 0;
    });
    window->AlteraRegistro(query);

    EXPECT_EQ(stored(503), "OFICINA CENTRAL");
    EXPECT_EQ(current("DESCRICAO"), "OFICINA CENTRAL");
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_FALSE(query.updatesPending());
    EXPECT_FALSE(inTransaction());
}

TEST_F(DetailGridTest, NovoSavesTheRecordAndStartsTheNextOne) {
    const int rowsBefore = query.recordCount();
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        typeInto(window->Codigo, QStringLiteral("700"));
        typeInto(window->Descricao, QStringLiteral("PINTURA"));
        window->B_Novo->click();
        // Read while the window is still open: Novo has already committed the first record before
        // it starts the second.
        EXPECT_EQ(stored(700), "PINTURA");
        EXPECT_EQ(query.state(), DataSetState::Insert);
        EXPECT_TRUE(query.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).isNull());
        EXPECT_EQ(window->Codigo->text(), QString());
        EXPECT_EQ(QApplication::focusWidget(), window->Codigo) << "the show handler ran again";
        return 0;
    });
    window->NovoRegistro(query);

    // Nothing was typed into the second record: closing asked nothing (the fixture checks that no
    // unscripted question came) and the empty record is gone.
    EXPECT_TRUE(script.messages().empty());
    // Up by one for the saved 700; the second, untouched record is dropped on closing and does not
    // count.
    EXPECT_EQ(query.recordCount(), rowsBefore + 1);
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_FALSE(inTransaction());
}

// Viewing blocks saving through both the buttons and the menu items, because a menu shortcut would
// otherwise still work with its button disabled. The exit stays usable.
TEST_F(DetailGridTest, ConsultaRegistroDisablesSavingWhileTheWindowIsOpen) {
    ASSERT_TRUE(locate(500));
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        EXPECT_FALSE(window->B_Grava->isEnabled());
        EXPECT_FALSE(window->B_Novo->isEnabled());
        EXPECT_FALSE(window->Grava1->isEnabled());
        EXPECT_FALSE(window->Novo1->isEnabled());
        EXPECT_TRUE(window->B_Sair->isEnabled());
        EXPECT_TRUE(window->Sair1->isEnabled());
        EXPECT_EQ(window->Descricao->text(), "MANUTENCAO ELETRICA");
        return 0;
    });
    window->ConsultaRegistro(query);

    // The blocking is temporary: closing the view gives the four controls back, so the same window
    // object can serve for editing next.
    EXPECT_TRUE(window->B_Grava->isEnabled());
    EXPECT_TRUE(window->B_Novo->isEnabled());
    EXPECT_TRUE(window->Grava1->isEnabled());
    EXPECT_TRUE(window->Novo1->isEnabled());
    EXPECT_EQ(query.state(), DataSetState::Browse);
}

// One row goes through both answers. No leaves the row, the transaction and the hook untouched;
// Yes removes it from the table and from the list and calls the hook with true.
TEST_F(DetailGridTest, ExcluiRegistroDeletesOnlyAfterYesAndCommits) {
    const int rowsBefore = query.recordCount();
    ASSERT_TRUE(locate(600));

    script.answer(Answer::No);
    window->ExcluiRegistro(query);
    EXPECT_EQ(script.messageTexts(), QStringList{"Deseja excluir registro?"});
    EXPECT_EQ(stored(600), "LIVRE");
    EXPECT_EQ(query.recordCount(), rowsBefore);
    EXPECT_TRUE(commits.empty()) << "no transaction work for a No";
    EXPECT_FALSE(inTransaction());
    EXPECT_FALSE(window->isVisible());

    // Stands on the row again instead of relying on where the refused deletion left the query.
    ASSERT_TRUE(locate(600));
    script.answer(Answer::Yes);
    window->ExcluiRegistro(query);
    EXPECT_EQ(stored(600), "-");
    EXPECT_FALSE(locate(600));
    EXPECT_EQ(query.recordCount(), rowsBefore - 1);
    EXPECT_FALSE(query.updatesPending());
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(commits, std::vector<bool>{true});
    EXPECT_FALSE(window->isVisible()) << "a deletion shows no window";
}

TEST_F(DetailGridTest, FailedDeletionIsRolledBackAndDiscardsEveryCachedUpdate) {
    // A change left pending in the list's query, then a cost object employees refer to.
    ASSERT_TRUE(locate(503));
    // Posted to the cache but not applied, so the table still holds OFICINA while the query shows
    // PENDENTE.
    query.edit();
    query.fieldByName(QStringLiteral("DESCRICAO")).setAsString(QStringLiteral("PENDENTE"));
    query.post();
    ASSERT_TRUE(locate(500));
    const int rowsBefore = query.recordCount();

    script.answer(Answer::Yes);
    // No window is open that could show the error, so it reaches the caller, after the transaction
    // and the cache have been dealt with.
    EXPECT_THROW(window->ExcluiRegistro(query), db::DatabaseError);
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(stored(500), "MANUTENCAO ELETRICA");
    EXPECT_EQ(stored(503), "OFICINA") << "the rolled-back transaction wrote nothing";
    EXPECT_FALSE(query.updatesPending());
    // The row removed from the cache is back in the list after the failure.
    EXPECT_EQ(query.recordCount(), rowsBefore);
    ASSERT_TRUE(locate(503));
    // The unrelated pending change is lost as well. A caller with unsaved changes in the list's
    // query must apply them before asking for a deletion.
    EXPECT_EQ(current("DESCRICAO"), "OFICINA");
    EXPECT_TRUE(commits.empty());
}

// The same question is answered twice. Cancel leaves the window and the typed code as they were,
// and No closes it and removes the record begun in the list.
TEST_F(DetailGridTest, ClosingANewRecordAsksAndCancelKeepsTheWindowOpenWhileNoDiscards) {
    const int rowsBefore = query.recordCount();
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        waitActive(w);
        QTest::keyClicks(window->Codigo, QStringLiteral("700"));
        // The answer is queued before the key, because the question appears while the key is still
        // being handled.
        script.answer(Answer::Cancel);
        QTest::keyClick(window->Codigo, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible()) << "Cancel keeps the window open";
        EXPECT_EQ(query.state(), DataSetState::Insert);
        EXPECT_EQ(window->Codigo->text(), "700");
        script.answer(Answer::No);
        QTest::keyClick(window->Codigo, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible()) << "No closes it";
        return 0;
    });
    window->NovoRegistro(query);

    EXPECT_EQ(script.messageTexts(), (QStringList{"Dados alterados. Deseja gravar o registro?",
                                                  "Dados alterados. Deseja gravar o registro?"}));
    // The comparison above is non-fatal, so the list may still be empty here and front() needs
    // this guard.
    if (!script.messages().empty()) {
        EXPECT_EQ(script.messages().front().buttons, ui::Buttons::YesNoCancel);
    }
    EXPECT_EQ(query.recordCount(), rowsBefore);
    EXPECT_FALSE(query.updatesPending());
    EXPECT_EQ(stored(700), "-");
}

TEST_F(DetailGridTest, ClosingWithYesSavesAndAValueChangedBackAsksNothing) {
    ASSERT_TRUE(locate(503));
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        typeInto(window->Descricao, QStringLiteral("OUTRA"));
        typeInto(window->Codigo, QStringLiteral("503"));  // leaving the description writes it
        script.answer(Answer::Yes);
        window->B_Sair->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    window->AlteraRegistro(query);
    EXPECT_EQ(stored(503), "OUTRA");
    EXPECT_EQ(script.messageTexts(), QStringList{"Dados alterados. Deseja gravar o registro?"});

    script.clearRecords();
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        // The description goes to DE NOVO and back to OUTRA, the value already saved. The question
        // depends on whether the values differ, not on whether anything was typed.
        typeInto(window->Descricao, QStringLiteral("DE NOVO"));
        typeInto(window->Descricao, QStringLiteral("OUTRA"));
        typeInto(window->Codigo, QStringLiteral("503"));
        window->B_Sair->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    window->AlteraRegistro(query);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(query.state(), DataSetState::Browse);
}

// Yes on closing runs the save; when the database refuses it the error is shown and the window
// stays open with what was typed, still in the transaction-free state it started in.
TEST_F(DetailGridTest, ClosingWithYesWhoseSaveFailsKeepsTheWindowOpen) {
    const int rowsBefore = query.recordCount();
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        waitActive(w);
        // The key belongs to an existing row, so the record passes the list's own rule and fails
        // only when the database receives the insert.
        typeInto(window->Codigo, QStringLiteral("500"));  // taken
        typeInto(window->Descricao, QStringLiteral("DUPLICADO"));
        script.answer(Answer::Yes);
        QTest::keyClick(window->Descricao, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        // The error is reported inside the window, and the failed save has ended its transaction
        // by the time the key returns.
        EXPECT_EQ(errorTexts().size(), 1);
        EXPECT_FALSE(inTransaction());
        EXPECT_EQ(window->Descricao->text(), "DUPLICADO");
        EXPECT_EQ(current("CODIGO_OBJETO_CUSTO"), "500");
        // The record still counts as changed after the failure, so the second Esc asks again; this
        // answer discards it.
        script.answer(Answer::No);
        QTest::keyClick(window->Descricao, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    window->NovoRegistro(query);
    EXPECT_EQ(stored(500), "MANUTENCAO ELETRICA");
    EXPECT_EQ(query.recordCount(), rowsBefore);
    EXPECT_FALSE(query.updatesPending());
    EXPECT_TRUE(commits.empty());
}

// The rights are read before anything else: when the server cannot tell them, neither operation
// starts a record or shows the window.
TEST_F(DetailGridTest, AFailingPermissionQueryShowsNoWindow) {
    ASSERT_TRUE(locate(503));
    // The permission routines read a table that is no longer there.
    ASSERT_EQ(sqlite3_exec(host->raw(), "ALTER TABLE DUDEV__USUARIO RENAME TO DUDEV__USUARIO_FORA", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Member function pointers let both operations share the same checks.
    const std::vector<std::pair<const char*, void (framework::TF_DetailGrid2::*)(db::Query&)>> operations = {
        {"NovoRegistro", &framework::TF_DetailGrid2::NovoRegistro},
        {"AlteraRegistro", &framework::TF_DetailGrid2::AlteraRegistro}};
    const int rowsBefore = query.recordCount();
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // The error comes out of the operation itself. The lines after it show that it happened
        // before anything visible: no modal window, no record in insertion and the same number of
        // rows.
        EXPECT_THROW((window.get()->*operation)(query), db::DatabaseError);
        EXPECT_TRUE(script.modalWindows().empty());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(query.state(), DataSetState::Browse);
        EXPECT_EQ(query.recordCount(), rowsBefore);
    }
}

// A save refused by the list's rule, from either button: the message, the record still being
// inserted with what was typed, no transaction left open, nothing stored, no second record.
TEST_F(DetailGridTest, SaveRefusedByTheRuleKeepsTheRecordInTheWindow) {
    for (const char* button : {"B_Grava", "B_Novo"}) {
        SCOPED_TRACE(button);
        script.clearRecords();
        const int rowsBefore = query.recordCount();
        script.modal([&](QWidget& w) {
            uitest::showActive(w);
            // The description is left empty on purpose, so the beforePost rule refuses the record.
            typeInto(window->Codigo, QStringLiteral("700"));
            w.findChild<QToolButton*>(QLatin1String(button))->click();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(query.state(), DataSetState::Insert);
            EXPECT_EQ(current("CODIGO_OBJETO_CUSTO"), "700");
            // The one extra row is the record still being inserted; a second one would mean that
            // Novo had gone on after the refusal.
            EXPECT_EQ(query.recordCount(), rowsBefore + 1) << "no new record started";
            EXPECT_FALSE(inTransaction());
            // The step ends with the window open, so closing it brings up the question that this
            // answer is for.
            script.answer(Answer::No);
            return 0;
        });
        window->NovoRegistro(query);
        EXPECT_EQ(script.messageTexts(),
                  (QStringList{"Informe a descrição.", "Dados alterados. Deseja gravar o registro?"}));
        EXPECT_EQ(stored(700), "-");
        EXPECT_TRUE(commits.empty());
    }
}

// A failed write must leave the record correctable in place: the second attempt with a free code
// has to insert a row, not update one.
TEST_F(DetailGridTest, FailedWriteIsRolledBackAndTheRecordCanBeCorrectedAndSaved) {
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        typeInto(window->Codigo, QStringLiteral("500"));  // taken
        typeInto(window->Descricao, QStringLiteral("DUPLICADO"));
        window->B_Grava->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(errorTexts().size(), 1);
        EXPECT_FALSE(inTransaction());
        // Edit and no longer Insert: the record had already been posted to the cache when the
        // database refused it, and it is open again for correction.
        EXPECT_EQ(query.state(), DataSetState::Edit);
        EXPECT_EQ(current("CODIGO_OBJETO_CUSTO"), "500");
        EXPECT_EQ(current("DESCRICAO"), "DUPLICADO");
        EXPECT_EQ(window->Descricao->text(), "DUPLICADO");
        EXPECT_EQ(stored(500), "MANUTENCAO ELETRICA");

        typeInto(window->Codigo, QStringLiteral("701"));
        window->B_Grava->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    window->NovoRegistro(query);
    // Stored under the corrected code, which shows that the pending record was still written as a
    // new row after going through the Edit state.
    EXPECT_EQ(stored(701), "DUPLICADO");
    EXPECT_EQ(stored(500), "MANUTENCAO ELETRICA");
    EXPECT_FALSE(query.updatesPending());
    EXPECT_EQ(commits, std::vector<bool>{false}) << "the hook runs only once the write succeeded";
}

TEST_F(DetailGridTest, SavingRunsTheFocusedEditsExitCheckOnceWithItsText) {
    ASSERT_TRUE(locate(503));
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        typeInto(window->Descricao, QStringLiteral("RECUSA"));
        // The focus is still in the description, so this save has to run its exit check first, and
        // the refusal must stop the save.
        window->B_Grava->click();
        EXPECT_TRUE(w.isVisible()) << "the check refused: no save";
        EXPECT_EQ(window->exits.size(), 1U);
        // An ASSERT cannot be used in a lambda that returns a value, so the step leaves by hand
        // before indexing a list of unexpected size.
        if (window->exits.size() != 1) return 0;
        EXPECT_EQ(window->exits[0].sender, window->Descricao);
        EXPECT_EQ(window->exits[0].fieldText, "RECUSA") << "the text reached the field before the check";
        EXPECT_EQ(QApplication::focusWidget(), window->Descricao) << "the focus is given back";
        // Shows that the handler is still attached after a refused save; if it were lost, the next
        // save would skip the check.
        EXPECT_TRUE(ui::onExit(window->Descricao)) << "the check is attached again";

        window->exits.clear();
        // Typed without selecting first, so it is added to the text: RECUSA becomes "RECUSA NOVA",
        // which the check accepts.
        QTest::keyClicks(window->Descricao, QStringLiteral(" NOVA"));
        window->B_Grava->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(window->exits.size(), 1U) << "once, not again when the focus moved away and back";
        if (window->exits.size() != 1) return 0;
        EXPECT_EQ(window->exits[0].fieldText, "RECUSA NOVA");
        return 0;
    });
    window->AlteraRegistro(query);
    EXPECT_EQ(script.messageTexts(), QStringList{"Descrição recusada."});
    EXPECT_EQ(stored(503), "RECUSA NOVA");
}

// Follows one window object through two locked changes, a view in between and a new record, since
// the states saved by the lock live in the window from one call to the next.
TEST_F(DetailGridTest, UserWhoMayNotUpdateGetsALockedWindowUntilTheNextNewRecord) {
    exec("UPDATE DUDEV.USUARIO SET NO_UPDATE = 1 WHERE USUARIO = 'DUDEV'");
    ASSERT_TRUE(locate(503));
    // The step is shared by both locked rounds, so the second must find exactly the same state as
    // the first.
    const auto lockedState = [&](QWidget& w) {
        uitest::showActive(w);
        EXPECT_TRUE(window->NO_Update);
        for (QToolButton* b : {window->B_Novo, window->B_Grava, window->B_Extra})
            EXPECT_FALSE(b->isEnabled());
        for (QAction* a :
             {window->Novo1, window->Grava1, window->Adiciona1, window->Modifica1, window->Exclui1})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(window->B_Sair->isEnabled());
        EXPECT_TRUE(window->Sair1->isEnabled());
        EXPECT_TRUE(window->Grid->isReadOnly());
        EXPECT_TRUE(window->Descricao->isEnabled()) << "edits stay usable";
        // The edits accept text although nothing can be saved, so closing must drop the change
        // without a question that the user could not act on.
        typeInto(window->Descricao, QStringLiteral("NAO GRAVA"));
        typeInto(window->Codigo, QStringLiteral("503"));
        window->B_Sair->click();
        EXPECT_FALSE(w.isVisible()) << "closing asks nothing";
        return 0;
    };
    // Twice: a second lock must not take the locked states for the ones to give back.
    script.modal(lockedState);
    window->AlteraRegistro(query);
    EXPECT_EQ(window->SavedObjectsCount, 1 + 9) << "the show handler, 3 buttons, 5 menu items, the grid";
    // If the second lock saved the states again, it would record controls already disabled, and
    // the later unlock would leave them so.
    script.modal(lockedState);
    window->AlteraRegistro(query);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(stored(503), "OFICINA");
    EXPECT_EQ(current("DESCRICAO"), "OFICINA");
    EXPECT_EQ(query.state(), DataSetState::Browse);

    // Viewing a record in between does not lift the lock when the window closes.
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        return 0;
    });
    // Closing a view normally enables saving again. Here the lock takes precedence, so the buttons
    // and menu items remain disabled.
    window->ConsultaRegistro(query);
    EXPECT_FALSE(window->B_Grava->isEnabled());
    EXPECT_FALSE(window->Novo1->isEnabled());

    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        EXPECT_TRUE(window->B_Novo->isEnabled());
        EXPECT_TRUE(window->B_Grava->isEnabled());
        EXPECT_FALSE(window->B_Extra->isEnabled()) << "disabled before the lock, disabled after it";
        for (QAction* a :
             {window->Novo1, window->Grava1, window->Adiciona1, window->Modifica1, window->Exclui1})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_FALSE(window->Grid->isReadOnly());
        EXPECT_EQ(QApplication::focusWidget(), window->Codigo) << "the show handler is back";
        EXPECT_EQ(query.state(), DataSetState::Insert);
        return 0;
    });
    // A new record lifts the lock even though NO_UPDATE is still 1 in the table, since that right
    // concerns changing existing records. The count going back to 0 shows that the saved states
    // were used up.
    window->NovoRegistro(query);
    EXPECT_EQ(window->SavedObjectsCount, 0);
}

// The right to insert is apart from the right to update: the record can be changed and saved, but
// Novo is blocked as button, as menu item and as a direct call.
TEST_F(DetailGridTest, UserWhoMayNotInsertChangesTheRecordButStartsNoNewOne) {
    exec("UPDATE DUDEV.USUARIO SET NO_INSERT = 1 WHERE USUARIO = 'DUDEV'");
    // A window whose show handler enables its buttons, as a window that unlocks its fields does.
    window->OnShow = [this] {
        window->B_Novo->setEnabled(true);
        window->Novo1->setEnabled(true);
    };
    ASSERT_TRUE(locate(503));
    const int rowsBefore = query.recordCount();
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        // Still disabled although the show handler above enabled it, so the restriction must be
        // applied after that handler has run.
        EXPECT_FALSE(window->B_Novo->isEnabled());
        EXPECT_FALSE(window->Novo1->isEnabled());
        typeInto(window->Descricao, QStringLiteral("OFICINA NOVA"));
        // Reached all the same (a window that enables the button later): refused without a word.
        EXPECT_THROW(window->B_NovoClick(), db::Abort);
        // The refusal comes before any save: the record stays in editing and the table keeps the
        // old description, where Novo would otherwise have saved first.
        EXPECT_EQ(query.state(), DataSetState::Edit);
        EXPECT_EQ(stored(503), "OFICINA") << "not saved on the way";
        window->B_Grava->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    window->AlteraRegistro(query);
    EXPECT_EQ(stored(503), "OFICINA NOVA");
    EXPECT_EQ(query.recordCount(), rowsBefore);
    EXPECT_TRUE(script.messages().empty());

    // Allowed again, the next new record has both roads back.
    exec("UPDATE DUDEV.USUARIO SET NO_INSERT = 0 WHERE USUARIO = 'DUDEV'");
    // Removed so that the enabled buttons below are the work of the window and not of this
    // handler.
    window->OnShow = nullptr;
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        EXPECT_TRUE(window->B_Novo->isEnabled());
        EXPECT_TRUE(window->Novo1->isEnabled());
        return 0;
    });
    window->NovoRegistro(query);
}

// Tests the limit on both sides: 503 + 9 = 512 objects are locked, while 504 + 9 = 513 are refused
// as a whole.
TEST_F(DetailGridTest, LockTableOverflowIsRefusedAndTheWindowCloses) {
    exec("UPDATE DUDEV.USUARIO SET NO_UPDATE = 1 WHERE USUARIO = 'DUDEV'");
    ASSERT_TRUE(locate(503));
    // The window already has 3 buttons, 5 menu items and a grid to lock: 512 fit, 513 do not.
    for (const int extra : {503, 504}) {
        SCOPED_TRACE(extra);
        script.clearRecords();
        CostObjectWindow crowded(query, &languages);
        // The buttons are owned by the client area and freed with the window, so the pointers are
        // not kept.
        for (int i = 0; i < extra; ++i) new QToolButton(crowded.clientArea());
        script.modal([&](QWidget& w) {
            // A refused lock closes the window as soon as it is activated.
            if (w.isVisible()) uitest::showActive(w);
            return 0;
        });
        crowded.AlteraRegistro(query);
        if (extra == 503) {
            EXPECT_TRUE(errorTexts().isEmpty());
            // The table is exactly full, and the window is locked as usual.
            EXPECT_EQ(crowded.SavedObjectsCount, framework::TF_DetailGrid2::kSavedObjectsSize);
            EXPECT_FALSE(crowded.B_Grava->isEnabled());
        } else {
            ASSERT_EQ(errorTexts().size(), 1);
            EXPECT_TRUE(errorTexts().front().contains(QLatin1String("512")));
            // The refusal leaves no trace: no saved entry and the save button still enabled, so a
            // window is either locked completely or not at all.
            EXPECT_EQ(crowded.SavedObjectsCount, 0);
            EXPECT_TRUE(crowded.B_Grava->isEnabled()) << "nothing half locked";
        }
        EXPECT_FALSE(crowded.isVisible());
        EXPECT_EQ(query.state(), DataSetState::Browse);
    }
}

// Insert means "new record" in the window but "add" inside the grid that owns the second menu.
TEST_F(DetailGridTest, GridMenuKeysGoAheadOfTheWindowMenuInsideTheGrid) {
    ASSERT_TRUE(locate(503));
    int added = 0;
    // Counts the grid menu's action, which tells which of the two menus received the Insert key.
    QObject::connect(window->Adiciona1, &QAction::triggered, window.get(), [&] { ++added; });
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        waitActive(w);
        window->Grid->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(window->Grid, Qt::Key_Insert);
        EXPECT_EQ(added, 1);
        // The window's Novo would have tried to save and changed the state to Insert; staying in
        // Edit shows that the key went no further than the grid's menu.
        EXPECT_EQ(query.state(), DataSetState::Edit) << "no new record";

        // The refused text makes the window's Novo observable without a real save: it runs the
        // exit check once, is stopped there and starts no record.
        typeInto(window->Descricao, QStringLiteral("RECUSA"));
        QTest::keyClick(window->Descricao, Qt::Key_Insert);
        EXPECT_EQ(added, 1);
        EXPECT_EQ(window->exits.size(), 1U)
            << "outside the grid Insert is the window's Novo, which saves first";
        script.answer(Answer::No);  // the question on closing with the refused text
        return 0;
    });
    window->AlteraRegistro(query);
}

// The window is already built when the language changes, so the captions must be set again by the
// dispatcher and not just chosen at construction.
TEST_F(DetailGridTest, MenuCaptionsFollowTheLanguage) {
    struct Case {
        int language;
        QStringList captions;  // Novo1, Grava1, Sair1, Adiciona1, Modifica1, Exclui1
    };
    // Grava and Modifica read the same in the three languages. The last case returns to 1, which
    // shows that the captions also change back.
    const std::vector<Case> cases = {
        {2, {"&Nuevo", "&Grava", "&Salir", "&Añade", "&Modifica", "&Borra"}},
        {3, {"&New", "&Grava", "E&xit", "&Adds", "&Modifica", "&Delete"}},
        {1, {"&Novo", "&Grava", "&Sair", "&Adiciona", "&Modifica", "&Exclui"}},
    };
    for (const Case& c : cases) {
        languages.setActiveLanguage(c.language);
        const QStringList shown = {window->Novo1->text(),     window->Grava1->text(),
                                   window->Sair1->text(),     window->Adiciona1->text(),
                                   window->Modifica1->text(), window->Exclui1->text()};
        EXPECT_EQ(shown, c.captions) << "language " << c.language;
    }
}

}  // namespace
