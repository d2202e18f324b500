#include "platform/ui/ScriptedInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include "platform/ui/Catalogue.h"

namespace ui {

namespace {

QString windowName(const QWidget& window) {
    return window.objectName().isEmpty() ? QString::fromLatin1(window.metaObject()->className())
                                         : window.objectName();
}

QString buttonsName(Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return QStringLiteral("Ok");
        case Buttons::YesNo:
            return QStringLiteral("Yes/No");
        case Buttons::YesNoCancel:
            return QStringLiteral("Yes/No/Cancel");
        case Buttons::YesNoDefaultNo:
            return QStringLiteral("Yes/No (No by default)");
    }
    return {};
}

QString answerName(Answer a) {
    switch (a) {
        case Answer::Ok:
            return QStringLiteral("Ok");
        case Answer::Yes:
            return QStringLiteral("Yes");
        case Answer::No:
            return QStringLiteral("No");
        case Answer::Cancel:
            return QStringLiteral("Cancel");
    }
    return {};
}

bool fits(Answer a, Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return a == Answer::Ok;
        case Buttons::YesNo:
        case Buttons::YesNoDefaultNo:
            return a == Answer::Yes || a == Answer::No;
        case Buttons::YesNoCancel:
            return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
    }
    return false;
}

}  // namespace

ScriptedInteraction::ScriptedInteraction() = default;

ScriptedInteraction::~ScriptedInteraction() = default;

ScriptedInteraction& ScriptedInteraction::answer(Answer a) {
    script_.emplace_back(a);
    return *this;
}

ScriptedInteraction& ScriptedInteraction::input(std::optional<QString> text) {
    script_.emplace_back(std::move(text));
    return *this;
}

ScriptedInteraction& ScriptedInteraction::modal(ModalAction action) {
    script_.emplace_back(std::move(action));
    return *this;
}

ScriptedInteraction& ScriptedInteraction::fileName(const QString& path) {
    script_.emplace_back(FileStep{path});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::saveAs(const QString& path, const QString& filter) {
    script_.emplace_back(SaveStep{path, filter});
    return *this;
}

QStringList ScriptedInteraction::unusedSteps() const {
    QStringList out;
    for (const Step& step : script_) {
        if (const auto* a = std::get_if<Answer>(&step))
            out << QStringLiteral("answer %1 to a question").arg(answerName(*a));
        else if (const auto* text = std::get_if<std::optional<QString>>(&step))
            out << (*text ? QStringLiteral("input box text \"%1\"").arg(**text)
                          : QStringLiteral("input box cancelled"));
        else if (std::holds_alternative<ModalAction>(step))
            out << QStringLiteral("action on a modal window");
        else if (const auto* file = std::get_if<FileStep>(&step))
            out << QStringLiteral("open-file dialog answered \"%1\"").arg(file->path);
        else if (const auto* save = std::get_if<SaveStep>(&step))
            out << QStringLiteral("save-file dialog answered \"%1\"").arg(save->path);
    }
    return out;
}

QStringList ScriptedInteraction::messageTexts() const {
    QStringList texts;
    for (const Message& m : messages_) texts << m.text;
    return texts;
}

void ScriptedInteraction::clearRecords() {
    messages_.clear();
    inputs_.clear();
    modalWindows_.clear();
    fileDialogs_.clear();
    saveDialogs_.clear();
    openedDocuments_.clear();
    prints_.clear();
    unexpected_.clear();
}

template <typename T>
std::optional<T> ScriptedInteraction::take(const char* what, const QString& about) {
    if (script_.empty()) {
        unexpected_ << QStringLiteral("%1 \"%2\": nothing scripted").arg(QLatin1String(what), about);
        return std::nullopt;
    }
    if (!std::holds_alternative<T>(script_.front())) {
        unexpected_ << QStringLiteral("%1 \"%2\": the next scripted step is of another kind")
                           .arg(QLatin1String(what), about);
        return std::nullopt;
    }
    T step = std::move(std::get<T>(script_.front()));
    script_.pop_front();
    return step;
}

Answer ScriptedInteraction::message(QWidget* /*parent*/, MessageIcon icon, const QString& source,
                                    Buttons buttons) {
    // Recorded as the person would read it, in the active language.
    const QString text = translated(source);
    Answer given = Answer::Ok;
    if (buttons != Buttons::Ok) {
        given = buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
        if (const auto scripted = take<Answer>("question", text)) {
            if (fits(*scripted, buttons))
                given = *scripted;
            else
                unexpected_ << QStringLiteral("question \"%1\": the scripted answer is not one of %2")
                                   .arg(text, buttonsName(buttons));
        }
    }
    messages_.push_back({icon, text, buttons, given});
    return given;
}

std::optional<QString> ScriptedInteraction::inputText(QWidget* /*parent*/, const QString& caption,
                                                      const QString& prompt, const QString& initial) {
    inputs_.push_back({translated(caption), translated(prompt), initial});
    if (auto scripted = take<std::optional<QString>>("input box", prompt)) return *scripted;
    return std::nullopt;
}

int ScriptedInteraction::showModal(QWidget& window) {
    const QString name = windowName(window);
    modalWindows_.push_back(name);
    const std::optional<ModalAction> action = take<ModalAction>("modal window", name);

    QPointer<QWidget> alive(&window);
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->setResult(0);
    else
        window.setProperty(kModalResultProperty, 0);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    if (!screenshotFolder_.isEmpty() && alive) {
        // Numbered across the whole run, so that the windows of one test never overwrite another's.
        static int shots = 0;
        QDir().mkpath(screenshotFolder_);
        window.grab().save(
            QDir(screenshotFolder_)
                .filePath(QStringLiteral("modal-%1-%2.png").arg(++shots, 3, 10, QLatin1Char('0')).arg(name)));
    }

    int result = 0;
    try {
        if (action && *action && alive) result = (*action)(window);
    } catch (...) {
        // A failing action must not leave a window open behind the test.
        if (alive && window.isVisible()) closeModal(alive, 0);
        throw;
    }
    if (!alive) return result;
    if (window.isVisible()) closeModal(&window, result);
    QApplication::processEvents();
    return alive ? modalResult(alive) : result;
}

QString ScriptedInteraction::openFileName(QWidget* /*parent*/, const QString& caption,
                                          const QString& /*filter*/) {
    fileDialogs_.push_back(caption);
    if (const auto scripted = take<FileStep>("open-file dialog", caption)) return scripted->path;
    return {};
}

QString ScriptedInteraction::saveFileName(QWidget* /*parent*/, const QString& caption,
                                          const QString& /*suggested*/, const QString& /*filter*/,
                                          QString* selectedFilter) {
    saveDialogs_.push_back(caption);
    const auto scripted = take<SaveStep>("save-file dialog", caption);
    if (!scripted) return {};
    if (selectedFilter && !scripted->filter.isEmpty()) *selectedFilter = scripted->filter;
    return scripted->path;
}

bool ScriptedInteraction::openDocument(const QString& path) {
    openedDocuments_.push_back(path);
    return openDocumentResult_;
}

void ScriptedInteraction::printReport(const QString& title, PrintTarget target,
                                      const std::function<void(const PrintJob& job)>& print) {
    QString folder = printFolder_;
    if (folder.isEmpty()) {
        if (!ownPrintFolder_) ownPrintFolder_ = std::make_unique<QTemporaryDir>();
        folder = ownPrintFolder_->path();
    }
    QDir().mkpath(folder);
    PrintJob job;
    job.target = PrintTarget::Pdf;
    job.pdfFile = QDir(folder).filePath(QStringLiteral("report-%1.pdf").arg(prints_.size() + 1));
    prints_.push_back({title, target, job.pdfFile});
    print(job);
}

}  // namespace ui
