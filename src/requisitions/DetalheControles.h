#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <QWidget>

// Small helpers the files of the requisition detail window share.
namespace requisitions::detalhe {

// The background of an edit box tells whether it may be typed in.
inline void pintaFundo(QWidget* control, const QColor& colour) {
    QPalette p = control->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, colour);
    control->setPalette(p);
}

inline void habilita(QWidget* control, bool on, const QColor& colour) {
    control->setEnabled(on);
    pintaFundo(control, colour);
}

// The description found for a code, or empty text.
inline QString textoDe(const QVariant& value) {
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

}  // namespace requisitions::detalhe
