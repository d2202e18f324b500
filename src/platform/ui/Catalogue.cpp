#include "platform/ui/Catalogue.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <vector>

#include "platform/ui/DbControls.h"

namespace ui {

// The catalogue files' text, joined at build time.
extern const char* const kCatalogueText;

namespace {

constexpr int kLanguages = 3;
using Texts = std::array<QString, kLanguages>;

QString unescape(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == u'\\' && i + 1 < field.size()) {
            const QChar next = field[++i];
            out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            out += field[i];
        }
    }
    return out;
}

struct Pattern {
    std::array<QRegularExpression, kLanguages> match;  // one per language, %n as a capture
    std::array<std::vector<int>, kLanguages> order;    // which %n each capture is
    std::size_t entry;
};

class Catalogue {
  public:
    Catalogue() {
        const QStringList lines = QString::fromUtf8(kCatalogueText).split(u'\n');
        for (const QString& raw : lines) {
            if (raw.trimmed().isEmpty() || raw.startsWith(u'#')) continue;
            const QStringList fields = raw.split(u'\t');
            if (fields.size() < kLanguages) continue;
            Texts t;
            for (int k = 0; k < kLanguages; ++k) t[static_cast<std::size_t>(k)] = unescape(fields[k]);
            entries_.push_back(t);
        }
        // The Portuguese texts first: a Spanish or English text that happens to equal another
        // entry's Portuguese one never hides it.
        for (int k = 0; k < kLanguages; ++k)
            for (std::size_t e = 0; e < entries_.size(); ++e) {
                const QString& text = entries_[e][static_cast<std::size_t>(k)];
                if (!text.isEmpty() && !index_.contains(text)) index_.insert(text, e);
            }
        static const QRegularExpression argument(QStringLiteral("%L?([1-9])"));
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            if (!entries_[e][0].contains(argument)) continue;
            // A pattern that is little more than its arguments ("%1 de %2") would match any text
            // holding the word: such an entry translates only its exact text.
            QString words = entries_[e][0];
            words.remove(argument);
            if (std::count_if(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); }) < 4)
                continue;
            Pattern p;
            p.entry = e;
            for (std::size_t k = 0; k < kLanguages; ++k) {
                QString expression = QStringLiteral("^");
                qsizetype at = 0;
                const QString& text = entries_[e][k];
                for (auto it = argument.globalMatch(text); it.hasNext();) {
                    const auto m = it.next();
                    expression += QRegularExpression::escape(text.mid(at, m.capturedStart() - at));
                    expression += QStringLiteral("(.*?)");
                    p.order[k].push_back(m.captured(1).toInt());
                    at = m.capturedEnd();
                }
                expression += QRegularExpression::escape(text.mid(at)) + u'$';
                p.match[k].setPattern(expression);
                p.match[k].setPatternOptions(QRegularExpression::DotMatchesEverythingOption);
            }
            patterns_.push_back(std::move(p));
        }
    }

    QString translate(const QString& text, int language) const {
        if (text.isEmpty() || language < 1 || language > kLanguages) return text;
        const auto target = static_cast<std::size_t>(language - 1);
        if (const auto it = index_.constFind(text); it != index_.cend()) {
            const QString& out = entries_[*it][target];
            return out.isEmpty() ? entries_[*it][0] : out;
        }
        for (const Pattern& p : patterns_) {
            for (std::size_t k = 0; k < kLanguages; ++k) {
                const auto m = p.match[k].match(text);
                if (!m.hasMatch()) continue;
                QString args[10];
                for (std::size_t c = 0; c < p.order[k].size(); ++c)
                    args[p.order[k][c]] = m.captured(static_cast<int>(c) + 1);
                QString out = entries_[p.entry][target];
                if (out.isEmpty()) out = entries_[p.entry][0];
                // Put the arguments back in one pass, so an argument holding "%2" stays as it is.
                static const QRegularExpression argument(QStringLiteral("%L?([1-9])"));
                QString result;
                qsizetype at = 0;
                for (auto it = argument.globalMatch(out); it.hasNext();) {
                    const auto a = it.next();
                    result += out.mid(at, a.capturedStart() - at);
                    result += args[a.captured(1).toInt()];
                    at = a.capturedEnd();
                }
                return result + out.mid(at);
            }
        }
        return text;
    }

    bool knows(const QString& text) const {
        if (index_.contains(text)) return true;
        for (const Pattern& p : patterns_)
            for (const auto& expression : p.match)
                if (expression.match(text).hasMatch()) return true;
        return false;
    }

    QStringList texts(int language) const {
        QStringList out;
        if (language < 1 || language > kLanguages) return out;
        for (const Texts& t : entries_) out << t[static_cast<std::size_t>(language - 1)];
        return out;
    }

  private:
    std::vector<Texts> entries_;
    QHash<QString, std::size_t> index_;
    std::vector<Pattern> patterns_;
};

const Catalogue& catalogue() {
    static const Catalogue instance;
    return instance;
}

int activeLanguage = 1;

// Sets a text property only when the translation differs, so that switching never loops through
// the change notifications it causes.
template <typename Get, typename Set>
void switchText(Get get, Set set) {
    const QString current = get();
    if (current.isEmpty()) return;
    const QString next = translated(current);
    if (next != current) set(next);
}

void switchWidget(QWidget* w) {
    if (w->isWindow())
        switchText([w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
    switchText([w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
    if (auto* label = qobject_cast<QLabel*>(w))
        switchText([label] { return label->text(); }, [label](const QString& t) { label->setText(t); });
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        switchText([button] { return button->text(); }, [button](const QString& t) { button->setText(t); });
    else if (auto* box = qobject_cast<QGroupBox*>(w))
        switchText([box] { return box->title(); }, [box](const QString& t) { box->setTitle(t); });
    else if (auto* menu = qobject_cast<QMenu*>(w))
        switchText([menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); });
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        switchText([edit] { return edit->placeholderText(); },
                   [edit](const QString& t) { edit->setPlaceholderText(t); });
    // The fixed choices of a combo box; the lists a query fills hold data and stay as they are.
    if (auto* combo = qobject_cast<QComboBox*>(w);
        combo && !combo->isEditable() && !dynamic_cast<DataAware*>(w))
        for (int i = 0; i < combo->count(); ++i)
            switchText([combo, i] { return combo->itemText(i); },
                       [combo, i](const QString& t) { combo->setItemText(i, t); });
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < tabs->count(); ++i) {
            switchText([tabs, i] { return tabs->tabText(i); },
                       [tabs, i](const QString& t) { tabs->setTabText(i, t); });
            switchText([tabs, i] { return tabs->tabToolTip(i); },
                       [tabs, i](const QString& t) { tabs->setTabToolTip(i, t); });
        }
    if (auto* table = qobject_cast<QTableWidget*>(w)) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                switchText([item] { return item->text(); }, [item](const QString& t) { item->setText(t); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        if (QTreeWidgetItem* item = tree->headerItem())
            for (int c = 0; c < item->columnCount(); ++c)
                switchText([item, c] { return item->text(c); },
                           [item, c](const QString& t) { item->setText(c, t); });
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
        // Other grids translate their titles as they hand them out; the header only has to
        // paint again.
        header->viewport()->update();
    }
}

void switchAction(QAction* a) {
    switchText([a] { return a->text(); }, [a](const QString& t) { a->setText(t); });
    switchText([a] { return a->toolTip(); }, [a](const QString& t) { a->setToolTip(t); });
    switchText([a] { return a->statusTip(); }, [a](const QString& t) { a->setStatusTip(t); });
}

// Keeps one window in the active language: at the switch itself, when it is shown, and after the
// code wrote new texts into it (every change of a visible text asks the window to paint again).
class LanguageFollower : public QObject {
  public:
    explicit LanguageFollower(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }
    QWidget* window() const { return window_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The platform window carries the paint requests where the platform paces them.
        if (watched == window_ && event->type() == QEvent::Show && window_->windowHandle() &&
            window_->windowHandle() != handle_) {
            if (handle_) handle_->removeEventFilter(this);
            handle_ = window_->windowHandle();
            handle_->installEventFilter(this);
        }
        if ((watched == window_ || (handle_ && watched == handle_)) && !busy_) {
            const QEvent::Type type = event->type();
            if (type == QEvent::Show || type == QEvent::WindowTitleChange ||
                (type == QEvent::UpdateRequest && activeLanguage != 1)) {
                busy_ = true;
                retranslate(window_);
                busy_ = false;
            }
            // The window's own show handler runs after this and may write captions of its own.
            if (type == QEvent::Show)
                QMetaObject::invokeMethod(
                    this, [this] { retranslate(window_); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget* window_;
    QPointer<QWindow> handle_;
    bool busy_ = false;
};

QList<QPointer<LanguageFollower>>& followers() {
    static QList<QPointer<LanguageFollower>> list;
    return list;
}

}  // namespace

int uiLanguage() { return activeLanguage; }

void setUiLanguage(int language) {
    if (language < 1 || language > kLanguages) return;
    activeLanguage = language;
    auto& list = followers();
    list.removeAll(nullptr);
    const auto snapshot = list;
    for (const auto& follower : snapshot)
        if (follower) retranslate(follower->window());
}

QString translated(const QString& text) { return catalogue().translate(text, activeLanguage); }
QString translated(const QString& text, int language) { return catalogue().translate(text, language); }
bool inCatalogue(const QString& text) { return catalogue().knows(text); }
QStringList catalogueTexts(int language) { return catalogue().texts(language); }

void followLanguage(QWidget* window) {
    if (!window) return;
    for (const auto& follower : followers())
        if (follower && follower->window() == window) return;
    followers().removeAll(nullptr);
    followers().push_back(new LanguageFollower(window));
    retranslate(window);
}

void retranslate(QWidget* window) {
    if (!window) return;
    switchWidget(window);
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* w : children) switchWidget(w);
    for (QAction* a : window->findChildren<QAction*>()) switchAction(a);
    for (QAction* a : window->actions()) switchAction(a);
    QEvent switched(languageSwitchedEvent());
    QCoreApplication::sendEvent(window, &switched);
    for (const QPointer<QWidget>& w : QList<QPointer<QWidget>>(children.begin(), children.end()))
        if (w) QCoreApplication::sendEvent(w, &switched);
}

QEvent::Type languageSwitchedEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace ui
