#pragma once

#include <QEvent>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// The module's user-interface texts in its three languages (1 Portuguese, 2 Spanish, 3 English).
// The Portuguese text written in the code is the key: the catalogue files beside this one
// (translations/*.tsv, one text a line: Portuguese, Spanish, English, tab-separated) give the
// other two. A text with arguments is written with %1..%9 as in the code's arg() calls; the
// arguments are data and come through unchanged.

// The active language; 1 until set.
int uiLanguage();
// Makes `language` (1..3; anything else is ignored) active and switches every window that follows
// the language at once, open ones included.
void setUiLanguage(int language);

// `text` in the active language. `text` may be in any of the three languages (a caption switched
// before); a text the catalogue does not know comes back as it is.
QString translated(const QString& text);
QString translated(const QString& text, int language);
// Whether the catalogue knows `text` in any of the languages (with its arguments, if it has any).
bool inCatalogue(const QString& text);
// The catalogue's texts in `language` (1..3), one per line of its files, in their order; empty
// where a line leaves the language out.
QStringList catalogueTexts(int language);

// Lets `window` follow the language: its texts (title, labels, buttons, group boxes, tabs, hints,
// menus and actions, grid header titles) switch when the language is set, when it is shown, and
// whenever the code writes a Portuguese text into it while another language is active.
void followLanguage(QWidget* window);
// Switches the texts of `window` and of everything in it to the active language now, then sends
// every one of those widgets the event below.
void retranslate(QWidget* window);
// The event a widget receives once its window's texts were switched: a widget that draws texts of
// its own, which the walker cannot see (a chart's legend), names them again then.
QEvent::Type languageSwitchedEvent();

}  // namespace ui
