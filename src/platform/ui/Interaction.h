#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace ui {

enum class MessageIcon { Information, Warning, Error, Question };
// YesNoDefaultNo: a question whose safe answer is No, which Enter and Esc give.
enum class Buttons { Ok, YesNo, YesNoCancel, YesNoDefaultNo };
enum class Answer { Ok, Yes, No, Cancel };

// Where a report is printed: the preview window, the printer, or a PDF file (`pdfFile`).
enum class PrintTarget { Preview, Printer, Pdf };
struct PrintJob {
    PrintTarget target = PrintTarget::Preview;
    QString pdfFile;
};

// Everything the windows ask of the person in front of the screen or of the desktop goes through
// here: the Qt implementation shows real dialogs, tests install a scripted one. Nothing else in
// the module opens a message box, a modal loop, a file dialog, the clipboard or a printer.
class Interaction {
  public:
    virtual ~Interaction() = default;

    // A message box; returns the button chosen (Ok for an Ok-only box).
    virtual Answer message(QWidget* parent, MessageIcon icon, const QString& text, Buttons buttons) = 0;
    // A one-line input box starting with `initial`; no value when the person cancels.
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                             const QString& initial) = 0;
    // Shows `window` modally and returns its result when it closes: a QDialog's result, or for any
    // other window the result given to closeModal (0 when closed otherwise).
    virtual int showModal(QWidget& window) = 0;
    // The open-file dialog; the chosen path, or empty text when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // The save-file dialog, offering `suggested`; the chosen path, or empty text when cancelled.
    // `selectedFilter`, when given, names the filter offered first and receives the one chosen.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter, QString* selectedFilter) = 0;
    // Opens a file with the program the desktop associates with its type; false when none could.
    virtual bool openDocument(const QString& path) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual QString clipboardText() = 0;
    // Prints a report: `print` does the work on the job it is given. The Qt implementation runs it
    // on the target asked for; the scripted one records the request and prints to PDF instead.
    virtual void printReport(const QString& title, PrintTarget target,
                             const std::function<void(const PrintJob& job)>& print) = 0;
};

// The process-wide current interaction; the Qt implementation unless another was installed.
Interaction& interaction();
// Installs `current` (not owned); nullptr goes back to the Qt implementation.
void setInteraction(Interaction* current);

// Installs an interaction for one scope and restores the previous one afterwards.
class ScopedInteraction {
  public:
    explicit ScopedInteraction(Interaction& current);
    ~ScopedInteraction();
    ScopedInteraction(const ScopedInteraction&) = delete;
    ScopedInteraction& operator=(const ScopedInteraction&) = delete;

  private:
    Interaction* previous_;
};

// The dynamic property that holds the result of a window that is not a QDialog.
inline constexpr const char* kModalResultProperty = "modalResult";

// Closes a window shown by showModal with `result` (a dialog through QDialog::done).
void closeModal(QWidget* window, int result);
// The result a window was closed with by closeModal; 0 when none.
int modalResult(const QWidget* window);

// Real dialogs.
class QtInteraction : public Interaction {
  public:
    Answer message(QWidget* parent, MessageIcon icon, const QString& text, Buttons buttons) override;
    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    int showModal(QWidget& window) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter, QString* selectedFilter) override;
    bool openDocument(const QString& path) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() override;
    void printReport(const QString& title, PrintTarget target,
                     const std::function<void(const PrintJob& job)>& print) override;
};

}  // namespace ui
