// The data-aware controls: what they show for the current record, how input reaches the field, and
// what they refuse.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "platform/db/Errors.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"

namespace {

using db::DataSetState;
using dbtest::lines;

class DataControlsTest : public uitest::UiTest {};

// A window with a few edits over the requisitions, shown and active.
struct EditWindow {
    explicit EditWindow(db::Query& q) : source(&q) {
        auto* layout = new QVBoxLayout(&window);
        marca = new ui::DbEdit(&source, QStringLiteral("MARCA"), &window);
        quantidade = new ui::DbEdit(&source, QStringLiteral("QUANTIDADE"), &window);
        plain = new QLineEdit(&window);
        layout->addWidget(marca);
        layout->addWidget(quantidade);
        layout->addWidget(plain);
        window.setWindowTitle(QStringLiteral("Edits"));
        window.resize(300, 120);
    }
    ui::DataSource source;
    QWidget window;
    ui::DbEdit* marca;
    ui::DbEdit* quantidade;
    QLineEdit* plain;
};

// Replaces the text of an edit as a person would: select everything, type.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TEST_F(DataControlsTest, AnEditShowsItsFieldAndFollowsTheRecord) {
    auto q = requisitions();
    EditWindow w(*q);
    EXPECT_EQ(w.marca->text(), "PIRELLI");
    EXPECT_EQ(w.quantidade->text(), "10");
    q->next();
    EXPECT_EQ(w.marca->text(), "");
    EXPECT_EQ(w.quantidade->text(), "5");
    q->close();
    EXPECT_EQ(w.marca->text(), "");
    q->open();
    EXPECT_EQ(w.marca->text(), "PIRELLI");
}

TEST_F(DataControlsTest, ControlsOutlivingTheirQueryLetGoOfIt) {
    auto q = requisitions();
    EditWindow w(*q);
    EXPECT_EQ(w.source.dataSet(), q.get());
    q.reset();
    EXPECT_EQ(w.source.dataSet(), nullptr);
    EXPECT_EQ(w.marca->text(), "");
}

TEST_F(DataControlsTest, TypingEditsTheQueryAndLeavingWritesTheFieldBeforeTheExitHandlerRuns) {
    auto q = requisitions();
    EditWindow w(*q);
    ASSERT_TRUE(uitest::showActive(w.window));

    QString seenByHandler;
    QWidget* sender = nullptr;
    w.marca->setOnExit([&](QWidget* s) {
        sender = s;
        seenByHandler = q->fieldByName("MARCA").asString();
    });

    typeInto(w.marca, QStringLiteral("MAKITA"));
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(w.marca->text(), "MAKITA") << "entering edit state keeps what was typed";
    EXPECT_EQ(q->fieldByName("MARCA").asString(), "PIRELLI") << "written only when the edit is left";

    QTest::keyClick(w.marca, Qt::Key_Tab);
    EXPECT_TRUE(w.quantidade->hasFocus());
    EXPECT_EQ(sender, w.marca);
    EXPECT_EQ(seenByHandler, "MAKITA");
    uitest::screenshot(w.window, QStringLiteral("edits"));
}

TEST_F(DataControlsTest, APostWritesTextStillInTheEdit) {
    auto q = requisitions();
    EditWindow w(*q);
    ASSERT_TRUE(uitest::showActive(w.window));
    typeInto(w.quantidade, QStringLiteral("12,5"));
    ASSERT_TRUE(w.quantidade->hasFocus());
    q->post();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(q->fieldByName("QUANTIDADE").asFloat(), 12.5);
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(w.quantidade->text(), "12.5") << "the edit shows the field as stored";
}

TEST_F(DataControlsTest, TextTheFieldRefusesKeepsTheFocusAndSkipsTheExitHandler) {
    auto q = requisitions();
    EditWindow w(*q);
    ASSERT_TRUE(uitest::showActive(w.window));
    int exits = 0;
    w.quantidade->setOnExit([&](QWidget*) { ++exits; });

    typeInto(w.quantidade, QStringLiteral("doze"));
    w.plain->setFocus();
    EXPECT_EQ(errorTexts(), QStringList{"'doze' não é um número válido."});
    EXPECT_TRUE(w.quantidade->hasFocus()) << "the focus goes back to the refused text";
    EXPECT_EQ(exits, 0);
    EXPECT_DOUBLE_EQ(q->fieldByName("QUANTIDADE").asFloat(), 10);

    // The post cannot lose the text either: it fails, and the query stays in edit state.
    EXPECT_THROW(q->post(), db::ConversionError);
    EXPECT_EQ(q->state(), DataSetState::Edit);

    typeInto(w.quantidade, QStringLiteral("3"));
    w.plain->setFocus();
    EXPECT_EQ(exits, 1);
    EXPECT_DOUBLE_EQ(q->fieldByName("QUANTIDADE").asFloat(), 3);
}

TEST_F(DataControlsTest, ChangingTheRecordDiscardsTextNotYetWritten) {
    auto q = requisitions();
    EditWindow w(*q);
    ASSERT_TRUE(uitest::showActive(w.window));
    typeInto(w.marca, QStringLiteral("MAKITA"));
    q->cancel();
    EXPECT_EQ(w.marca->text(), "PIRELLI");
    w.plain->setFocus();
    EXPECT_EQ(q->state(), DataSetState::Browse) << "nothing pending was written on leaving";
    EXPECT_FALSE(q->updatesPending());
}

TEST_F(DataControlsTest, ReadOnlyOrNotEditableControlsRefuseTyping) {
    auto q = requisitions();
    EditWindow w(*q);
    ASSERT_TRUE(uitest::showActive(w.window));

    w.marca->setReadOnly(true);
    typeInto(w.marca, QStringLiteral("X"));
    EXPECT_EQ(w.marca->text(), "PIRELLI");
    EXPECT_TRUE(w.marca->isEnabled());
    EXPECT_EQ(q->state(), DataSetState::Browse);

    w.marca->setReadOnly(false);
    w.source.setAutoEdit(false);
    typeInto(w.marca, QStringLiteral("X"));
    EXPECT_EQ(w.marca->text(), "PIRELLI") << "a browsing query without automatic edit refuses";
    EXPECT_EQ(q->state(), DataSetState::Browse);

    // A query whose edit is refused by its own rule: the error is shown, the text goes back.
    w.source.setAutoEdit(true);
    q->beforeEdit = [](db::Query&) { throw db::DatabaseError("Registro bloqueado"); };
    typeInto(w.marca, QStringLiteral("X"));
    EXPECT_EQ(w.marca->text(), "PIRELLI");
    EXPECT_EQ(errorTexts(), QStringList{"Registro bloqueado"});
}

TEST_F(DataControlsTest, AMemoKeepsToItsMaximumLengthAndWritesOnPost) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbMemo memo(&source, QStringLiteral("OBSERVACAO"));
    EXPECT_EQ(memo.toPlainText(), "Reposição");
    memo.setMaxLength(12);
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, QStringLiteral(" urgente"));
    EXPECT_EQ(memo.toPlainText(), "Reposição ur");
    EXPECT_EQ(q->state(), DataSetState::Edit);
    q->post();
    EXPECT_EQ(q->fieldByName("OBSERVACAO").asString(), "Reposição ur");
}

TEST_F(DataControlsTest, ACheckBoxShowsAndWritesItsTwoValues) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbCheckBox box(QStringLiteral("Prioridade Compra?"), &source, QStringLiteral("PRIORIDADE"));
    box.setValues(QStringLiteral("1"), QStringLiteral("0"));

    EXPECT_EQ(box.checkState(), Qt::Unchecked);  // requisition 1: 0
    q->setRecNo(7);
    EXPECT_EQ(box.checkState(), Qt::Checked);  // requisition 7: 1
    q->edit();
    q->fieldByName("PRIORIDADE").clear();
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked) << "neither value: grayed";
    q->cancel();

    q->first();
    box.click();
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->fieldByName("PRIORIDADE").asInteger(), 1);
    box.click();
    EXPECT_EQ(q->fieldByName("PRIORIDADE").asInteger(), 0);

    // Code checking the box writes the field as a click does; a read-only box ignores clicks.
    box.setChecked(true);
    EXPECT_EQ(q->fieldByName("PRIORIDADE").asInteger(), 1);
    box.setReadOnly(true);
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_EQ(q->fieldByName("PRIORIDADE").asInteger(), 1);
}

TEST_F(DataControlsTest, ARadioGroupMapsItemsToValues) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbRadioGroup group(QStringLiteral("Tipo Solicitação"), &source, QStringLiteral("TIPO"));
    group.setItems({QStringLiteral("Estoque"), QStringLiteral("Aplicação Direta")},
                   {QStringLiteral("1"), QStringLiteral("2")});
    group.setColumns(2);
    QSignalSpy clicks(&group, &ui::DbRadioGroup::itemClicked);

    EXPECT_EQ(group.itemIndex(), 0);
    q->setRecNo(7);
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(group.value(), "2");
    EXPECT_EQ(clicks.count(), 0) << "the field moving the choice is no click";

    q->edit();
    q->fieldByName("TIPO").setAsInteger(3);
    EXPECT_EQ(group.itemIndex(), -1) << "a value of no item checks none";
    q->cancel();

    group.button(0)->click();
    EXPECT_EQ(q->fieldByName("TIPO").asInteger(), 1);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 0);

    group.setItemIndex(1);
    EXPECT_EQ(q->fieldByName("TIPO").asInteger(), 2);
    EXPECT_EQ(clicks.count(), 2);

    group.setReadOnly(true);
    group.button(0)->click();
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(q->fieldByName("TIPO").asInteger(), 2);
}

TEST_F(DataControlsTest, ADateEditTakesWholeDatesOrNothing) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbDateEdit edit(&source, QStringLiteral("PREVISAO_ENTREGA"));
    EXPECT_EQ(edit.text(), "16/03/2020");
    EXPECT_EQ(edit.date(), QDate(2020, 3, 16));

    // Emptied: the field becomes null.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_TRUE(edit.isAcceptable());
    EXPECT_TRUE(edit.date().isNull());
    EXPECT_EQ(q->state(), DataSetState::Edit);
    q->post();
    EXPECT_TRUE(q->fieldByName("PREVISAO_ENTREGA").isNull());

    // The mask places the digits; the date is written at midnight.
    edit.selectAll();
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("05042021"));
    EXPECT_EQ(edit.text(), "05/04/2021");
    q->post();
    EXPECT_EQ(q->fieldByName("PREVISAO_ENTREGA").asDateTime(), QDateTime(QDate(2021, 4, 5), QTime(0, 0)));

    struct Case {
        const char* typed;
        const char* error;
    };
    for (const Case& c : {Case{"31022020", "'31/02/2020' não é uma data válida."},
                          Case{"1204", "'12/04/' não é uma data válida."}}) {
        SCOPED_TRACE(c.typed);
        edit.setCursorPosition(0);
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_FALSE(edit.isAcceptable());
        EXPECT_FALSE(edit.isEmpty());
        EXPECT_TRUE(edit.date().isNull());
        try {
            q->post();
            ADD_FAILURE() << "the post took an invalid date";
        } catch (const db::ConversionError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(q->fieldByName("PREVISAO_ENTREGA").asDateTime().date(), QDate(2021, 4, 5));
        EXPECT_EQ(q->state(), DataSetState::Edit);
    }
}

TEST_F(DataControlsTest, ALookupComboBoxShowsTheListFieldAndWritesTheKey) {
    auto q = requisitions();
    db::Query companies;
    companies.setSql(
        lines({"SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM DUDEV_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"}));
    companies.open();
    ui::DataSource source(q.get());

    ui::DbLookupComboBox box;
    box.setListSource(&companies, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    box.bind(&source, QStringLiteral("CODIGO_EMPRESA"));
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentText(), "ALFA INDUSTRIA LTDA");
    q->setRecNo(7);
    EXPECT_EQ(box.currentText(), "ALFA FILIAL NORTE");

    QSignalSpy changes(&box, &ui::DbLookupComboBox::keyValueChanged);
    box.setCurrentIndex(2);  // as the person picking the third row
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->fieldByName("CODIGO_EMPRESA").asInteger(), 3);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toLongLong(), 3);

    // Reopening the list with fewer rows reads it again; the field's key no longer has a row.
    companies.setSql(lines({"SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM DUDEV_FIS.EMPRESA",
                            " WHERE CODIGO_EMPRESA < 3 ORDER BY CODIGO_EMPRESA"}));
    companies.open();
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentIndex(), -1);
}

TEST_F(DataControlsTest, AnUnboundLookupComboBoxHoldsItsOwnKey) {
    db::Query companies;
    companies.setSql(
        lines({"SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM DUDEV_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"}));
    companies.open();
    ui::DbLookupComboBox box;
    box.setListSource(&companies, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    EXPECT_FALSE(box.keyValue().isValid());
    box.setKeyValue(2.0);  // keys compare by value, whatever their numeric type
    EXPECT_EQ(box.currentText(), "ALFA FILIAL NORTE");
    EXPECT_EQ(box.keyValue().toLongLong(), 2);
    box.setKeyValue(99);
    EXPECT_EQ(box.currentIndex(), -1) << "no row has the key: none is shown";
    EXPECT_EQ(box.keyValue().toLongLong(), 99) << "but the key is kept, as the old lookup boxes did";

    box.setKeyValue(3);
    QSignalSpy closed(&box, &ui::DbLookupComboBox::closedUp);
    box.showPopup();
    box.hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);

    companies.close();
    companies.open();
    EXPECT_EQ(box.keyValue().toLongLong(), 3) << "the choice survives a reopen of the list";

    // Picked with the keyboard, the list closes before the row becomes the current one: whoever
    // hears of the closing must already read the row picked.
    QVariantList keysAtClose;
    QObject::connect(&box, &ui::DbLookupComboBox::closedUp, &box, [&] { keysAtClose << box.keyValue(); });
    ASSERT_TRUE(uitest::showActive(box));
    box.setKeyValue(1);
    QTest::keyClick(&box, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(box.view()->isVisible());
    QTest::keyClick(box.view(), Qt::Key_Down);
    QTest::keyClick(box.view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box.view()->isVisible());
    ASSERT_EQ(keysAtClose.size(), 1);
    EXPECT_EQ(keysAtClose[0].toLongLong(), 2);
}

TEST_F(DataControlsTest, LockingTurnsLineEditsReadOnlyAndDisablesOtherInputs) {
    QWidget panel;
    QLineEdit plain(&panel);
    ui::DbEdit dbEdit(&panel);
    ui::DbDateEdit date(&panel);
    ui::DbMemo memo(&panel);
    QPushButton button(&panel);
    QToolButton speed(&panel);
    ui::DbCheckBox check(&panel);
    ui::DbRadioGroup radio(&panel);
    ui::DbLookupComboBox lookup(&panel);
    ui::DbGrid grid(&panel);
    QLabel label(&panel);
    QComboBox combo(&panel);
    struct Case {
        QWidget* control;
        ui::LockKind kind;
    };
    const Case cases[] = {{&plain, ui::LockKind::ReadOnly},  {&dbEdit, ui::LockKind::ReadOnly},
                          {&date, ui::LockKind::Enable},     {&memo, ui::LockKind::Enable},
                          {&button, ui::LockKind::Enable},   {&speed, ui::LockKind::Enable},
                          {&check, ui::LockKind::Enable},    {&radio, ui::LockKind::Enable},
                          {&lookup, ui::LockKind::Enable},   {&grid, ui::LockKind::Enable},
                          {&label, ui::LockKind::Untouched}, {&combo, ui::LockKind::Untouched}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->metaObject()->className());
        EXPECT_EQ(ui::lockKindOf(c.control), c.kind);
        EXPECT_EQ(ui::applyLock(c.control, false), c.kind != ui::LockKind::Untouched);
        EXPECT_EQ(c.control->isEnabled(), c.kind != ui::LockKind::Enable);
        if (auto* e = qobject_cast<QLineEdit*>(c.control)) {
            EXPECT_EQ(e->isReadOnly(), c.kind == ui::LockKind::ReadOnly);
        }
        ui::applyLock(c.control, true);
        EXPECT_TRUE(c.control->isEnabled());
        if (auto* e = qobject_cast<QLineEdit*>(c.control)) {
            EXPECT_FALSE(e->isReadOnly());
        }
    }
}

}  // namespace
