#include "platform/ui/Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

const char* captionProperty(const QObject* target) {
    if (qobject_cast<const QGroupBox*>(target) || qobject_cast<const QMenu*>(target)) return "title";
    if (qobject_cast<const QAction*>(target) || qobject_cast<const QAbstractButton*>(target) ||
        qobject_cast<const QLabel*>(target))
        return "text";
    if (auto* w = qobject_cast<const QWidget*>(target); w && w->isWindow()) return "windowTitle";
    return "text";
}

}  // namespace

Translation::Translation(LanguageDispatcher& dispatcher, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), language_(dispatcher.activeLanguage()) {
    dispatcher_.registerClient(this);
}

Translation::~Translation() { dispatcher_.unregisterClient(this); }

void Translation::addCaption(QObject* target, const QStringList& texts) {
    addProperty(target, captionProperty(target), texts);
}

void Translation::addProperty(QObject* target, const char* property, const QStringList& texts) {
    if (!target) return;
    Entry e{target, QByteArray(property), target->property(property).toString(), texts};
    apply(e);
    entries_.push_back(std::move(e));
}

void Translation::apply(const Entry& e) const {
    if (!e.target) return;
    const QString text = e.texts.value(language_ - 1);
    e.target->setProperty(e.property.constData(), text.isEmpty() ? e.original : text);
}

void Translation::languageChanged(int language) {
    language_ = language;
    for (const Entry& e : entries_) apply(e);
}

}  // namespace ui
