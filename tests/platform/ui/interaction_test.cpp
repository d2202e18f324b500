// The interaction seam as tests drive it, and the exception guard every handler runs through.

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "UiTestSupport.h"
#include "platform/db/Errors.h"
#include "platform/ui/Catalogue.h"

namespace {

using ui::Answer;
using ui::Buttons;
using ui::MessageIcon;

// These tests drive the interaction seam from both ends: most queue steps in the fixture's
// `script`, call through ui::interaction(), then read back what the script recorded, while two
// call a ui::QtInteraction directly and operate its real dialogs. Scripted steps, and the
// zero-delay timers that press real buttons, have to be set up before the call they serve, because
// that call does not return until it has its answer. The last two tests throw from code run by
// ui::guard and ui::connectGuarded and check what reaches the user. The script, the error handler
// and the interface language outlive a single call, so tests that install a handler or switch the
// language put them back at their end.
class InteractionTest : public uitest::UiTest {};

// The private tag that ends some of Qt's signals is never handed to a handler.
template <typename C, typename... A>
constexpr std::size_t handedBy(void (C::*)(A...)) {
    // The unnamed pointer parameter exists for deduction: passing a signal's address fills in C
    // and A, and the signal itself is not called.
    return ui::detail::handedArgumentCount<A...>();
}
// QTimer::timeout declares one parameter, the private tag, and must still count as 0;
// textChanged(QString) and clicked(bool) count as 1. A wrong count stops the build.
static_assert(handedBy(&QTimer::timeout) == 0);
static_assert(handedBy(&QLineEdit::textChanged) == 1);
static_assert(handedBy(&QPushButton::clicked) == 1);

// A small dialog: a value and OK / Cancel.
struct ValueDialog : QDialog {
    ValueDialog() {
        // The script records modal windows under this object name, not under the title "Valor";
        // modalWindows() is compared with it below.
        setObjectName(QStringLiteral("ValueDialog"));
        setWindowTitle(QStringLiteral("Valor"));
        auto* layout = new QVBoxLayout(this);
        value = new QLineEdit(this);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(value);
        layout->addWidget(buttons);
        // These two connections let OK and Cancel close the dialog with its own result. Without
        // them a scripted click on OK would leave it open, and the action's return value would
        // decide.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // Both widgets are children of the dialog and are destroyed with it. The pointers are public
    // so that a scripted action can type and click.
    QLineEdit* value;
    QDialogButtonBox* buttons;
};

TEST_F(InteractionTest, MessagesAreRecordedAndQuestionsAnsweredInOrder) {
    // Two answers serve three messages: the Ok message takes no step, so Yes is still there for
    // the first question and Cancel for the second.
    script.answer(Answer::Yes).answer(Answer::Cancel);
    ui::Interaction& i = ui::interaction();
    EXPECT_EQ(&i, &script);
    EXPECT_EQ(
        i.message(nullptr, MessageIcon::Information, QStringLiteral("Registro(s) baixado(s)!!"), Buttons::Ok),
        Answer::Ok);
    EXPECT_EQ(
        i.message(nullptr, MessageIcon::Question, QStringLiteral("Deseja excluir registro?"), Buttons::YesNo),
        Answer::Yes);
    EXPECT_EQ(i.message(nullptr, MessageIcon::Question,
                        QStringLiteral("Dados alterados. Deseja gravar o registro?"), Buttons::YesNoCancel),
              Answer::Cancel);
    ASSERT_EQ(script.messages().size(), 3u);
    // Index 1 is the first question, since the Ok message was recorded at index 0.
    const auto& m = script.messages()[1];
    EXPECT_EQ(m.icon, MessageIcon::Question);
    EXPECT_EQ(m.text, "Deseja excluir registro?");
    EXPECT_EQ(m.buttons, Buttons::YesNo);
    EXPECT_EQ(m.answer, Answer::Yes);
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST_F(InteractionTest, CallsTheScriptDidNotForeseeAreReportedAndAnsweredCautiously) {
    // With nothing queued, the answer is the most cautious one the buttons offer: No for YesNo,
    // which has no Cancel, and Cancel for YesNoCancel.
    ui::Interaction& i = ui::interaction();
    EXPECT_EQ(i.message(nullptr, MessageIcon::Question, QStringLiteral("Excluir?"), Buttons::YesNo),
              Answer::No);
    EXPECT_EQ(i.message(nullptr, MessageIcon::Question, QStringLiteral("Gravar?"), Buttons::YesNoCancel),
              Answer::Cancel);
    // A step of the right kind with an impossible answer is used up as well as reported; that is
    // why pendingSteps() below counts just the file name.
    script.answer(Answer::Cancel);
    EXPECT_EQ(i.message(nullptr, MessageIcon::Question, QStringLiteral("Baixar?"), Buttons::YesNo),
              Answer::No)
        << "Cancel is no answer to a Yes/No question";
    script.fileName(QStringLiteral("/tmp/a.pdf"));
    EXPECT_FALSE(i.inputText(nullptr, QStringLiteral("Filtro"), QStringLiteral("Valor:"), {}).has_value())
        << "the next step is for a file dialog";
    // The four are the two unscripted questions, the Cancel given to a Yes/No question, and the
    // text input that met a file-dialog step.
    EXPECT_EQ(script.unexpected().size(), 4);
    EXPECT_EQ(script.pendingSteps(), 1);
    EXPECT_EQ(script.unusedSteps(), QStringList{QStringLiteral("open-file dialog answered \"/tmp/a.pdf\"")});
    // The step a call of another kind found first still waits for its own call.
    EXPECT_EQ(i.openFileName(nullptr, QStringLiteral("Abrir"), {}), QStringLiteral("/tmp/a.pdf"));
    EXPECT_TRUE(script.unusedSteps().isEmpty());
    // The four reports were provoked on purpose and have been checked, so the records are dropped.
    script.clearRecords();
}

TEST_F(InteractionTest, AModalWindowRunsItsScriptedActionAndClosesWithAResult) {
    ValueDialog dialog;
    // The cast relies on the next showModal() call being given a ValueDialog. The action returns
    // 0, which equals QDialog::Rejected, so the Accepted expected below can come from nothing but
    // the click on OK.
    script.modal([](QWidget& w) {
        auto& d = static_cast<ValueDialog&>(w);
        EXPECT_TRUE(d.isVisible());
        d.value->setText(QStringLiteral("42"));
        d.buttons->button(QDialogButtonBox::Ok)->click();
        return 0;
    });
    EXPECT_EQ(ui::interaction().showModal(dialog), QDialog::Accepted) << "the window's own OK decides";
    EXPECT_EQ(dialog.value->text(), "42");
    EXPECT_FALSE(dialog.isVisible());

    // An action that leaves the window open: it is closed with the action's result.
    script.modal([](QWidget&) { return int(QDialog::Rejected); });
    // The same dialog was accepted a moment ago; Rejected here also shows that its earlier result
    // does not carry over.
    EXPECT_EQ(ui::interaction().showModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());

    // A plain window shown modally returns what it was closed with.
    QWidget window;
    window.setObjectName(QStringLiteral("F_Legenda"));
    script.modal([](QWidget& w) {
        ui::closeModal(&w, 7);
        return 0;
    });
    // The action called closeModal with 7 and then returned 0: the result the window was closed
    // with wins over the action's return value.
    EXPECT_EQ(ui::interaction().showModal(window), 7);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(script.modalWindows(), (std::vector<QString>{"ValueDialog", "ValueDialog", "F_Legenda"}));

    // Nothing scripted: the window is closed at once as cancelled, never waited for.
    EXPECT_EQ(ui::interaction().showModal(dialog), QDialog::Rejected);
    EXPECT_EQ(script.unexpected().size(), 1);
    script.clearRecords();
}

TEST_F(InteractionTest, InputFilesDocumentsClipboardAndPrinting) {
    ui::Interaction& i = ui::interaction();
    // Each kind of dialog has its own form of cancelling: a text input gives nullopt, which stays
    // distinct from an empty text, while a file dialog gives an empty name.
    script.input(QStringLiteral("123"))
        .input(std::nullopt)
        .fileName(QStringLiteral("/tmp/nota.pdf"))
        .fileName({});
    EXPECT_EQ(
        i.inputText(nullptr, QStringLiteral("Localizar"), QStringLiteral("Número:"), QStringLiteral("1")),
        "123");
    EXPECT_FALSE(
        i.inputText(nullptr, QStringLiteral("Localizar"), QStringLiteral("Número:"), {}).has_value());
    EXPECT_EQ(script.inputs()[0].initial, "1");
    EXPECT_EQ(i.openFileName(nullptr, QStringLiteral("Anexar"), QStringLiteral("*.*")), "/tmp/nota.pdf");
    EXPECT_EQ(i.openFileName(nullptr, QStringLiteral("Anexar"), QStringLiteral("*.*")), "");
    EXPECT_EQ(script.fileDialogs().size(), 2u);

    EXPECT_TRUE(i.openDocument(QStringLiteral("/tmp/anexo.txt")));
    script.setOpenDocumentResult(false);
    EXPECT_FALSE(i.openDocument(QStringLiteral("/tmp/outro.txt")));
    // The refused document is recorded too: setOpenDocumentResult changes what the caller is told,
    // not what is noted.
    EXPECT_EQ(script.openedDocuments(), (std::vector<QString>{"/tmp/anexo.txt", "/tmp/outro.txt"}));

    i.setClipboardText(QStringLiteral("ORA-00001"));
    EXPECT_EQ(i.clipboardText(), "ORA-00001");

    // A report sent to the printer is printed to a PDF file instead.
    i.printReport(QStringLiteral("Inconsistências"), ui::PrintTarget::Printer, [](const ui::PrintJob& job) {
        // The callback is told Pdf, while the record checked below keeps Printer, the target that
        // was asked for.
        ASSERT_EQ(job.target, ui::PrintTarget::Pdf);
        // The painter is declared after the writer, so it is destroyed first and ends the page
        // before the writer finishes the file. Both are gone when the callback returns, which is
        // what lets the file be read below.
        QPdfWriter pdf(job.pdfFile);
        QPainter p(&pdf);
        p.drawText(100, 100, QStringLiteral("linha"));
    });
    ASSERT_EQ(script.prints().size(), 1u);
    EXPECT_EQ(script.prints()[0].title, "Inconsistências");
    EXPECT_EQ(script.prints()[0].target, ui::PrintTarget::Printer);
    QFile pdf(script.prints()[0].pdfFile);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

// The real implementation, driven from a timer inside its modal loops (a second timer closes
// whatever is left open, so a fault fails the test instead of hanging it).
TEST_F(InteractionTest, TheQtImplementationRunsRealModalLoops) {
    ui::QtInteraction qt;
    QTimer rescue;
    // The timer repeats, closing one active modal window per tick, so several stuck dialogs in a
    // row are each released after at most five seconds.
    rescue.setInterval(5000);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    rescue.start();

    QWidget window;
    // showModal() blocks in its own event loop, so the closing call is queued first and runs once
    // that loop is turning.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
        ui::closeModal(&window, 5);
    });
    EXPECT_EQ(qt.showModal(window), 5);
    EXPECT_FALSE(window.isVisible());

    // The buttons are captioned in Portuguese, whatever translations the host installed.
    struct Case {
        Buttons buttons;
        QMessageBox::StandardButton click;
        Answer expected;
        QStringList captions;
    };
    // Written in sorted order, because the captions collected from the box are sorted before they
    // are compared.
    const QStringList yesNoCancel{"&Cancelar", "&Não", "&Sim"};
    for (const Case& c : {Case{Buttons::YesNo, QMessageBox::No, Answer::No, {"&Não", "&Sim"}},
                          Case{Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel, yesNoCancel},
                          Case{Buttons::YesNoCancel, QMessageBox::Yes, Answer::Yes, yesNoCancel},
                          Case{Buttons::Ok, QMessageBox::Ok, Answer::Ok, {"OK"}}}) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QStringList captions;
        // The lambda writes to this round's locals by reference, which is sound because it runs
        // while message() below is still blocking. A failed ASSERT leaves just the lambda; the box
        // then stays open until the rescue timer closes it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            text = box->text();
            for (const QAbstractButton* b : box->buttons()) captions << b->text();
            ASSERT_NE(box->button(c.click), nullptr);
            box->button(c.click)->click();
        });
        EXPECT_EQ(qt.message(nullptr, MessageIcon::Question, QStringLiteral("Deseja gravar?"), c.buttons),
                  c.expected);
        EXPECT_EQ(icon, QMessageBox::Question);
        EXPECT_EQ(text, "Deseja gravar?");
        captions.sort();
        EXPECT_EQ(captions, c.captions);
    }

    // A question whose safe answer is No: No is the default button, so Enter (and Esc) give No.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bool noByDefault = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The default button is read directly because Escape does not go through it: an answer
            // of No in that round would not prove which button is the default.
            noByDefault = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, key);
        });
        EXPECT_EQ(qt.message(nullptr, MessageIcon::Question, QStringLiteral("Abrir o programa?"),
                             Buttons::YesNoDefaultNo),
                  Answer::No);
        EXPECT_TRUE(noByDefault);
    }

    // The input box: its caption, its prompt, the text typed, and Cancelar gives nothing.
    for (const bool accept : {true, false}) {
        QStringList buttons;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(input, nullptr);
            title = input->windowTitle();
            for (const QPushButton* b : input->findChildren<QPushButton*>()) buttons << b->text();
            // The text is set in both rounds, so the rejected one shows that text already typed is
            // dropped: "abc" when accepted, nullopt when not.
            input->setTextValue(QStringLiteral("abc"));
            if (accept)
                input->accept();
            else
                input->reject();
        });
        const std::optional<QString> typed =
            qt.inputText(nullptr, QStringLiteral("Valor igual a"), QString(), QString());
        EXPECT_EQ(typed, accept ? std::optional<QString>(QStringLiteral("abc")) : std::nullopt);
        EXPECT_EQ(title, "Valor igual a");
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"Cancelar", "OK"}));
    }

    qt.setClipboardText(QStringLiteral("informações técnicas"));
    EXPECT_EQ(qt.clipboardText(), "informações técnicas");
}

// Every button of a question box answers to its own Alt+letter, in each of the three languages.
TEST_F(InteractionTest, EachButtonOfAQuestionHasItsOwnAcceleratorInEveryLanguage) {
    ui::QtInteraction qt;
    for (const int language : {1, 2, 3}) {
        SCOPED_TRACE(language);
        ui::setUiLanguage(language);
        for (const Buttons buttons : {Buttons::YesNo, Buttons::YesNoCancel, Buttons::YesNoDefaultNo}) {
            QStringList captions;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                for (const QAbstractButton* b : box->buttons()) captions << b->text();
                // No is present in all three button sets, so one click closes whichever box is
                // open.
                box->button(QMessageBox::No)->click();
            });
            qt.message(nullptr, MessageIcon::Question, QStringLiteral("Deseja gravar?"), buttons);
            // This also stops a round in which the timer found no box, since the captions would
            // then be empty and the loop below would check nothing.
            ASSERT_EQ(captions.size(), buttons == Buttons::YesNoCancel ? 3 : 2);
            // The set is new for each box: letters have to differ within a box and may repeat in
            // the next one.
            QSet<QKeySequence> keys;
            for (const QString& caption : captions) {
                // mnemonic() turns "&Sim" into Alt+S and gives an empty sequence for a caption
                // without an ampersand, so two captions sharing a letter yield equal keys.
                const QKeySequence key = QKeySequence::mnemonic(caption);
                EXPECT_FALSE(key.isEmpty()) << caption.toStdString() << " has no accelerator";
                EXPECT_FALSE(keys.contains(key)) << caption.toStdString() << " repeats an accelerator";
                keys.insert(key);
            }
        }
    }
    // The language stays set after this test, so it goes back to 1 for whatever runs next.
    ui::setUiLanguage(1);
}

TEST_F(InteractionTest, TheGuardSwallowsAbortAndRoutesEveryOtherError) {
    EXPECT_TRUE(ui::guard([] {}));
    EXPECT_FALSE(ui::guard([] { throw db::Abort(); }));
    EXPECT_TRUE(script.messages().empty()) << "the silent abandon shows nothing";

    EXPECT_FALSE(ui::guard([] { throw db::DatabaseError("ORA-02291: integrity constraint violated"); }));
    // An int is not a std::exception and carries no text, hence the fixed "Erro desconhecido." in
    // the list below.
    EXPECT_FALSE(ui::guard([] { throw 42; }));
    EXPECT_EQ(errorTexts(), (QStringList{"ORA-02291: integrity constraint violated", "Erro desconhecido."}))
        << "the default handler shows the text as an error message";

    // An installed handler (the error window) receives the exception itself.
    std::vector<std::string> routed;
    ui::setErrorHandler([&](const std::exception& e) {
        routed.emplace_back(e.what());
        // The error is noted before the handler throws, so `routed` holds it even though the
        // handler fails; guard must contain that second exception too and still return false. The
        // cast succeeds because the handler gets the original object, not a copy cut down to
        // std::exception.
        if (dynamic_cast<const db::ConversionError*>(&e)) throw std::runtime_error("the handler failed too");
    });
    EXPECT_FALSE(ui::guard([] { throw db::ConversionError("'x' não é um número inteiro válido."); }));
    EXPECT_FALSE(ui::guard([] { throw db::Abort(); }));
    // One entry after two failures: Abort does not reach an installed handler either.
    EXPECT_EQ(routed, std::vector<std::string>{"'x' não é um número inteiro válido."});
    // The handler refers to the local `routed`, so it has to be removed before that vector goes
    // out of scope.
    ui::setErrorHandler({});
}

TEST_F(InteractionTest, SignalsConnectedThroughTheGuardNeverLetAnErrorOut) {
    QPushButton button(QStringLiteral("&Exclui"));
    QLineEdit edit;
    int clicks = 0;
    // The handler takes no argument although clicked offers one. It counts before throwing, so two
    // clicks counted show that the connection survives the first error.
    ui::connectGuarded(&button, &QPushButton::clicked, &button, [&] {
        ++clicks;
        throw db::DatabaseError("ORA-02292: child record found");
    });
    QString seen;
    ui::connectGuarded(&edit, &QLineEdit::textChanged, &edit, [&](const QString& text) {
        seen = text;
        if (text == "abort") throw db::Abort();
    });
    button.click();
    button.click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(errorTexts(), (QStringList{"ORA-02292: child record found", "ORA-02292: child record found"}));
    edit.setText(QStringLiteral("abort"));
    EXPECT_EQ(seen, "abort");
    // Still the two messages from the button: the Abort thrown by the text handler added none.
    EXPECT_EQ(script.messages().size(), 2u);

    // Signals with Qt's private tag argument connect as well.
    QTimer timer;
    // A single shot makes exactly one more message, the third; a repeating zero-delay timer would
    // keep adding them during the wait below.
    timer.setSingleShot(true);
    bool fired = false;
    ui::connectGuarded(&timer, &QTimer::timeout, &timer, [&] {
        fired = true;
        throw db::DatabaseError("ORA-01013: user requested cancel");
    });
    timer.start(0);
    // The timer fires from the event loop, which runs here; start(0) alone would not call the
    // handler.
    QTest::qWait(20);
    EXPECT_TRUE(fired);
    EXPECT_EQ(script.messages().size(), 3u);
}

}  // namespace
