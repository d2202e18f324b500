#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui/LanguageDispatcher.h"

namespace ui {

// A window's translation component: it registers with the language dispatcher and switches the
// captions given to it whenever the active language changes. texts[k] is the caption in language
// k + 1; a language without a text (missing or empty) shows the caption the control had when it
// was added, the Portuguese one. The dispatcher must outlive the component.
class Translation : public QObject, public LanguageClient {
  public:
    Translation(LanguageDispatcher& dispatcher, QObject* parent = nullptr);
    ~Translation() override;

    // The caption of a button, label, action or menu (text), a group box (title) or a window
    // (windowTitle); it takes the active language at once.
    void addCaption(QObject* target, const QStringList& texts);
    // Any text property (a hint: "toolTip").
    void addProperty(QObject* target, const char* property, const QStringList& texts);

    int language() const { return language_; }
    void languageChanged(int language) override;

  private:
    struct Entry {
        QPointer<QObject> target;
        QByteArray property;
        QString original;
        QStringList texts;
    };
    void apply(const Entry& e) const;

    LanguageDispatcher& dispatcher_;
    std::vector<Entry> entries_;
    int language_;
};

}  // namespace ui
