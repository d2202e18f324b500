#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/ui/Interaction.h"

class QTemporaryDir;

namespace ui {

// The interaction tests install: it answers from a script written in advance, in order, records
// everything asked of it, and never blocks. Messages with only an Ok button need no scripted
// answer. Modal windows are shown (not modally), the scripted action runs on them, and they are
// closed with a result; nothing waits in a modal loop.
//
// A call that finds no scripted step of its kind (or a step of another kind first) is written to
// unexpected() and answered cautiously (No / Cancel / empty); steps no call came for are listed by
// unusedSteps(). Together they let a test check that the script was followed exactly: nothing
// asked that was not foreseen, and nothing foreseen that was never asked (a modal step whose
// checks never ran because the window never opened).
class ScriptedInteraction : public Interaction {
  public:
    struct Message {
        MessageIcon icon;
        QString text;
        Buttons buttons;
        Answer answer;
    };
    struct Input {
        QString caption;
        QString prompt;
        QString initial;
    };
    struct PrintRequest {
        QString title;
        PrintTarget target;  // what the report asked for
        QString pdfFile;     // where it was printed instead
    };
    // Runs on a window shown modally; returns the result the window is closed with when the
    // action left it open (an action may also close it itself, e.g. by clicking its OK button).
    using ModalAction = std::function<int(QWidget& window)>;

    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // --- the script, in the order the calls will come
    ScriptedInteraction& answer(Answer a);                    // next question
    ScriptedInteraction& input(std::optional<QString> text);  // next input box (nullopt: cancel)
    ScriptedInteraction& modal(ModalAction action);           // next modal window
    ScriptedInteraction& fileName(const QString& path);       // next open-file dialog ("": cancel)
    // Next save-file dialog ("": cancel); `filter` is the filter chosen (none: the one offered).
    ScriptedInteraction& saveAs(const QString& path, const QString& filter = {});
    int pendingSteps() const { return static_cast<int>(script_.size()); }
    // The steps still waiting for their call, in order, described for a failure message.
    QStringList unusedSteps() const;

    // --- what was asked
    const std::vector<Message>& messages() const { return messages_; }
    QStringList messageTexts() const;
    const std::vector<Input>& inputs() const { return inputs_; }
    const std::vector<QString>& modalWindows() const { return modalWindows_; }  // object or class names
    const std::vector<QString>& fileDialogs() const { return fileDialogs_; }    // captions
    const std::vector<QString>& saveDialogs() const { return saveDialogs_; }    // captions
    const std::vector<QString>& openedDocuments() const { return openedDocuments_; }
    const std::vector<PrintRequest>& prints() const { return prints_; }
    const QStringList& unexpected() const { return unexpected_; }
    void clearRecords();

    // Reports go to PDF files in this folder (a temporary one by default).
    void setPrintFolder(const QString& folder) { printFolder_ = folder; }
    // When set, every window shown modally is saved there as a PNG before its action runs.
    void setScreenshotFolder(const QString& folder) { screenshotFolder_ = folder; }
    void setOpenDocumentResult(bool ok) { openDocumentResult_ = ok; }

    Answer message(QWidget* parent, MessageIcon icon, const QString& text, Buttons buttons) override;
    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    int showModal(QWidget& window) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter, QString* selectedFilter) override;
    bool openDocument(const QString& path) override;
    void setClipboardText(const QString& text) override { clipboard_ = text; }
    QString clipboardText() override { return clipboard_; }
    void printReport(const QString& title, PrintTarget target,
                     const std::function<void(const PrintJob& job)>& print) override;

  private:
    struct FileStep {
        QString path;
    };
    struct SaveStep {
        QString path;
        QString filter;
    };
    using Step = std::variant<Answer, std::optional<QString>, ModalAction, FileStep, SaveStep>;

    template <typename T>
    std::optional<T> take(const char* what, const QString& about);

    std::deque<Step> script_;
    std::vector<Message> messages_;
    std::vector<Input> inputs_;
    std::vector<QString> modalWindows_;
    std::vector<QString> fileDialogs_;
    std::vector<QString> saveDialogs_;
    std::vector<QString> openedDocuments_;
    std::vector<PrintRequest> prints_;
    QStringList unexpected_;
    QString clipboard_;
    QString printFolder_;
    QString screenshotFolder_;
    std::unique_ptr<QTemporaryDir> ownPrintFolder_;
    bool openDocumentResult_ = true;
};

}  // namespace ui
