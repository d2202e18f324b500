#include "platform/ui/Interaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <utility>

#include "platform/ui/Catalogue.h"

namespace ui {

namespace {

QtInteraction& qtInteraction() {
    static QtInteraction instance;
    return instance;
}

Interaction*& current() {
    static Interaction* installed = nullptr;
    return installed;
}

// Ends a local modal loop when its window is hidden or closed.
class HideWatcher : public QObject {
  public:
    HideWatcher(QWidget& window, QEventLoop& loop) : loop_(loop) { window.installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            auto* window = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::Hide || !window->isVisible()) loop_.quit();
        }
        return false;
    }

  private:
    QEventLoop& loop_;
};

}  // namespace

Interaction& interaction() { return current() ? *current() : qtInteraction(); }

void setInteraction(Interaction* installed) { current() = installed; }

ScopedInteraction::ScopedInteraction(Interaction& installed) : previous_(current()) {
    current() = &installed;
}

ScopedInteraction::~ScopedInteraction() { current() = previous_; }

void closeModal(QWidget* window, int result) {
    if (!window) return;
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->done(result);
        return;
    }
    window->setProperty(kModalResultProperty, result);
    window->close();
}

int modalResult(const QWidget* window) {
    if (!window) return 0;
    if (auto* dialog = qobject_cast<const QDialog*>(window)) return dialog->result();
    return window->property(kModalResultProperty).toInt();
}

Answer QtInteraction::message(QWidget* parent, MessageIcon icon, const QString& text, Buttons buttons) {
    QMessageBox box(parent);
    switch (icon) {
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            box.setWindowTitle(translated(QStringLiteral("Informação")));
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(translated(QStringLiteral("Aviso")));
            break;
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            box.setWindowTitle(translated(QStringLiteral("Erro")));
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            box.setWindowTitle(translated(QStringLiteral("Confirmação")));
            break;
    }
    box.setText(translated(text));
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Buttons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            break;
    }
    // The buttons speak the module's language whether or not the host installed Qt's own
    // translations; each has its own accelerator in every language, so Alt+letter answers the box.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Yes, "&Sim"},
        {QMessageBox::No, "&Não"},
        {QMessageBox::Cancel, "&Cancelar"}};
    for (const auto& [button, caption] : captions)
        if (QAbstractButton* b = box.button(button)) b->setText(translated(QString::fromUtf8(caption)));
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            break;
    }
    // Closing the box with its title bar or Esc: Ok where that is the only button, otherwise the
    // most cautious answer the box offers.
    if (buttons == Buttons::Ok) return Answer::Ok;
    return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
}

std::optional<QString> QtInteraction::inputText(QWidget* parent, const QString& caption,
                                                const QString& prompt, const QString& initial) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(translated(caption));
    dialog.setLabelText(translated(prompt));
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(translated(QStringLiteral("Cancelar")));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

int QtInteraction::showModal(QWidget& window) {
    if (auto* dialog = qobject_cast<QDialog*>(&window)) return dialog->exec();
    window.setProperty(kModalResultProperty, 0);
    const Qt::WindowModality before = window.windowModality();
    window.setWindowModality(Qt::ApplicationModal);
    QPointer<QWidget> alive(&window);
    QEventLoop loop;
    HideWatcher watcher(window, loop);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.show();
    loop.exec(QEventLoop::DialogExec);
    if (!alive) return 0;
    window.removeEventFilter(&watcher);
    window.setWindowModality(before);
    return modalResult(&window);
}

QString QtInteraction::openFileName(QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, translated(caption), QString(), translated(filter));
}

QString QtInteraction::saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                    const QString& filter, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, translated(caption), suggested, translated(filter),
                                        selectedFilter);
}

bool QtInteraction::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtInteraction::setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

QString QtInteraction::clipboardText() { return QApplication::clipboard()->text(); }

void QtInteraction::printReport(const QString& /*title*/, PrintTarget target,
                                const std::function<void(const PrintJob& job)>& print) {
    PrintJob job;
    job.target = target;
    print(job);
}

}  // namespace ui
