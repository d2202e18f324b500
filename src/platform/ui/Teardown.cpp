#include "platform/ui/Teardown.h"

#include <QList>
#include <QObject>

namespace ui {

void silenceChildren(QObject* owner) {
    // Every descendant, not only the direct children: a grid inside a panel emits as well.
    const QList<QObject*> descendants = owner->findChildren<QObject*>();
    for (QObject* descendant : descendants) {
        descendant->blockSignals(true);
        descendant->removeEventFilter(owner);
    }
}

void releaseChildren(QObject* owner) {
    // Everything is silenced before anything is deleted: deleting one child can make another emit
    // (a layout resizing what is left).
    silenceChildren(owner);
    // Oldest first, as ~QObject would; a deleted child leaves the list by itself.
    while (!owner->children().isEmpty()) delete owner->children().constFirst();
}

}  // namespace ui
