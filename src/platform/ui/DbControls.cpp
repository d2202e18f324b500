#include "platform/ui/DbControls.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QWheelEvent>

#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Teardown.h"

namespace ui {

namespace {

// Runs `change` with the control marked as loading, so that its own change signals are known to
// come from the field and not from the person.
template <typename F>
void loading(bool& flag, F change) {
    const bool before = flag;
    flag = true;
    change();
    flag = before;
}

// Display text of any value, as the fields give it.
QString textOf(const QVariant& v) { return db::detail::toText(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// DbEdit

DbEdit::DbEdit(QWidget* parent)
    : QLineEdit(parent),
      DataAware([this] { showField(); },
                [this] {
                    if (db::Field* f = field()) writeText(*f, text());
                }) {
    detail::ensureFocusTracking();
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
}

DbEdit::DbEdit(DataSource* source, const QString& fieldName, QWidget* parent) : DbEdit(parent) {
    bind(source, fieldName);
}

QString DbEdit::fieldText(const db::Field& field) const { return field.asString(); }

void DbEdit::writeText(db::Field& field, const QString& text) { field.setAsString(text); }

void DbEdit::showField() {
    QString shown;
    if (const db::Field* f = field()) {
        // Showing a value never fails: one this edit cannot read its way (text in a date edit)
        // is shown as the field's plain text.
        try {
            shown = fieldText(*f);
        } catch (const std::exception&) {
            shown = f->asString();
        }
    }
    loading(loading_, [&] { setText(shown); });
}

void DbEdit::userEdited() {
    if (loading_ || !dataSource()) return;
    if (!link_.editing()) {
        // Entering edit state shows the record again; what the person just typed is kept.
        const QString typed = text();
        const int cursor = cursorPosition();
        bool editable = false;
        guard([&] { editable = link_.edit(); });
        if (!editable) {
            link_.reset();
            return;
        }
        loading(loading_, [&] {
            setText(typed);
            setCursorPosition(cursor);
        });
    }
    link_.setModified();
}

void DbEdit::commitInput() {
    try {
        link_.updateRecord();
    } catch (...) {
        selectAll();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// DbDateEdit

DbDateEdit::DbDateEdit(QWidget* parent) : DbEdit(parent) { setInputMask(QStringLiteral("99/99/9999;_")); }

DbDateEdit::DbDateEdit(DataSource* source, const QString& fieldName, QWidget* parent) : DbDateEdit(parent) {
    bind(source, fieldName);
}

QDate DbDateEdit::parse(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit()) digits += c;
    if (digits.isEmpty()) return {};
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        throw db::ConversionError(
            QStringLiteral("'%1' não é uma data válida.").arg(text.trimmed()).toStdString());
    return date;
}

QDate DbDateEdit::date() const {
    try {
        return parse(text());
    } catch (const db::ConversionError&) {
        return {};
    }
}

bool DbDateEdit::isAcceptable() const {
    try {
        parse(text());
        return true;
    } catch (const db::ConversionError&) {
        return false;
    }
}

bool DbDateEdit::isEmpty() const {
    for (const QChar c : text())
        if (c.isDigit()) return false;
    return true;
}

QString DbDateEdit::fieldText(const db::Field& field) const {
    if (field.isNull()) return {};
    return field.asDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

void DbDateEdit::writeText(db::Field& field, const QString& text) {
    const QDate d = parse(text);
    if (d.isNull())
        field.clear();
    else
        field.setAsDateTime(d.startOfDay());
}

// ---------------------------------------------------------------------------------------------
// DbMemo

DbMemo::DbMemo(QWidget* parent)
    : QPlainTextEdit(parent),
      DataAware([this] { showField(); },
                [this] {
                    if (db::Field* f = field()) f->setAsString(toPlainText());
                }) {
    detail::ensureFocusTracking();
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { userChanged(); });
}

DbMemo::DbMemo(DataSource* source, const QString& fieldName, QWidget* parent) : DbMemo(parent) {
    bind(source, fieldName);
}

void DbMemo::setMaxLength(int length) {
    maxLength_ = std::max(0, length);
    trimToMaxLength();
}

void DbMemo::trimToMaxLength() {
    if (maxLength_ <= 0) return;
    const int excess = static_cast<int>(toPlainText().size()) - maxLength_;
    if (excess <= 0) return;
    // What was just typed or pasted sits before the cursor: that is what goes.
    QTextCursor c = textCursor();
    const int end = c.position() >= excess ? c.position() : static_cast<int>(toPlainText().size());
    c.setPosition(end - excess);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setTextCursor(c);
}

void DbMemo::showField() {
    loading(loading_, [this] {
        const db::Field* f = field();
        QString text = f ? f->asString() : QString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        setPlainText(text);
    });
}

void DbMemo::userChanged() {
    if (loading_) return;
    loading(loading_, [this] { trimToMaxLength(); });
    if (!dataSource()) return;
    if (!link_.editing()) {
        const QString typed = toPlainText();
        const int cursor = textCursor().position();
        bool editable = false;
        guard([&] { editable = link_.edit(); });
        if (!editable) {
            link_.reset();
            return;
        }
        loading(loading_, [&] {
            setPlainText(typed);
            QTextCursor c = textCursor();
            c.setPosition(std::min(cursor, static_cast<int>(typed.size())));
            setTextCursor(c);
        });
    }
    link_.setModified();
}

void DbMemo::commitInput() { link_.updateRecord(); }

// ---------------------------------------------------------------------------------------------
// DbCheckBox

namespace {

bool matchesOneOf(const QString& text, const QString& accepted) {
    const QStringList options = accepted.split(QLatin1Char(';'));
    for (const QString& option : options)
        if (text.compare(option.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString firstOf(const QString& accepted) { return accepted.section(QLatin1Char(';'), 0, 0).trimmed(); }

}  // namespace

DbCheckBox::DbCheckBox(QWidget* parent) : QCheckBox(parent), DataAware([this] { showField(); }, nullptr) {
    // stateChanged, not toggled: leaving the grayed state for checked is a change too.
    connect(this, &QCheckBox::stateChanged, this, [this](int state) { changedTo(state == Qt::Checked); });
}

DbCheckBox::DbCheckBox(const QString& text, DataSource* source, const QString& fieldName, QWidget* parent)
    : DbCheckBox(parent) {
    setText(text);
    bind(source, fieldName);
}

void DbCheckBox::setValues(const QString& checked, const QString& unchecked) {
    valueChecked_ = checked;
    valueUnchecked_ = unchecked;
    showField();
}

void DbCheckBox::showField() {
    loading(loading_, [this] {
        const db::Field* f = field();
        const QString text = f ? f->asString() : QString();
        if (f && !f->isNull() && matchesOneOf(text, valueChecked_))
            setCheckState(Qt::Checked);
        else if (f && !f->isNull() && matchesOneOf(text, valueUnchecked_))
            setCheckState(Qt::Unchecked);
        else if (f)
            setCheckState(Qt::PartiallyChecked);
        else
            setCheckState(Qt::Unchecked);
    });
}

void DbCheckBox::nextCheckState() {
    // The grayed look shows a field with neither value; a click never chooses it.
    if (link_.readOnly()) return;
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void DbCheckBox::changedTo(bool checked) {
    if (loading_ || !dataSource()) return;
    const bool written = guard([&] {
        if (!link_.edit()) throw db::Abort();
        field()->setAsString(firstOf(checked ? valueChecked_ : valueUnchecked_));
    });
    if (!written) link_.reset();
}

// ---------------------------------------------------------------------------------------------
// DbRadioGroup

DbRadioGroup::DbRadioGroup(QWidget* parent)
    : QGroupBox(parent),
      DataAware([this] { showField(); }, nullptr),
      group_(new QButtonGroup(this)),
      grid_(new QGridLayout(this)) {
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { choose(id); });
}

DbRadioGroup::~DbRadioGroup() { silenceChildren(this); }

DbRadioGroup::DbRadioGroup(const QString& title, DataSource* source, const QString& fieldName,
                           QWidget* parent)
    : DbRadioGroup(parent) {
    setTitle(title);
    bind(source, fieldName);
}

void DbRadioGroup::setItems(const QStringList& captions, const QStringList& values) {
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    captions_ = captions;
    values_ = values;
    for (int i = 0; i < captions_.size(); ++i) {
        auto* b = new QRadioButton(captions_[i], this);
        b->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
        group_->addButton(b, i);
        buttons_.push_back(b);
    }
    layoutButtons();
    showField();
}

void DbRadioGroup::setColumns(int columns) {
    columns_ = std::max(1, columns);
    layoutButtons();
}

void DbRadioGroup::layoutButtons() {
    const int n = static_cast<int>(buttons_.size());
    const int rows = (n + columns_ - 1) / columns_;
    for (QRadioButton* b : buttons_) grid_->removeWidget(b);
    // Filled column by column, as the old radio groups did.
    for (int i = 0; i < n; ++i)
        grid_->addWidget(buttons_[static_cast<std::size_t>(i)], i % std::max(1, rows), i / std::max(1, rows));
}

void DbRadioGroup::setTabStop(bool on) {
    tabStop_ = on;
    for (QRadioButton* b : buttons_) b->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

QRadioButton* DbRadioGroup::button(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

int DbRadioGroup::itemIndex() const { return group_->checkedId(); }

QString DbRadioGroup::valueOf(int index) const {
    if (index < 0 || index >= captions_.size()) return {};
    return index < values_.size() ? values_[index] : captions_[index];
}

QString DbRadioGroup::value() const { return valueOf(itemIndex()); }

void DbRadioGroup::showIndex(int index) {
    loading(loading_, [&] {
        if (QRadioButton* b = button(index)) {
            b->setChecked(true);
            return;
        }
        // No item: an exclusive group never unchecks its last button by itself.
        group_->setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
    });
}

void DbRadioGroup::showField() {
    const db::Field* f = field();
    int index = -1;
    if (f && !f->isNull()) {
        const QString text = f->asString();
        for (int i = 0; i < captions_.size(); ++i)
            if (valueOf(i) == text) {
                index = i;
                break;
            }
    }
    showIndex(index);
}

void DbRadioGroup::choose(int index) {
    if (loading_) return;
    if (dataSource()) {
        const bool written = guard([&] {
            if (!link_.edit()) throw db::Abort();
            field()->setAsString(valueOf(index));
        });
        if (!written) {
            link_.reset();
            return;
        }
    }
    emit itemClicked(index);
}

void DbRadioGroup::setItemIndex(int index) {
    if (index == itemIndex()) return;
    showIndex(index);
    choose(index);
}

// ---------------------------------------------------------------------------------------------
// DbLookupComboBox

DbLookupComboBox::DbLookupComboBox(QWidget* parent)
    : QComboBox(parent), DataAware([this] { showField(); }, nullptr), list_(new DataSource(this)) {
    connect(list_, &DataSource::dataSetReset, this, [this] { reloadItems(); });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) { chosen(index); });
}

DbLookupComboBox::~DbLookupComboBox() {
    silenceChildren(this);
    list_->setDataSet(nullptr);
}

void DbLookupComboBox::setListSource(db::Query* list, const QString& keyField, const QString& listField) {
    keyField_ = keyField;
    listField_ = listField;
    if (list == list_->dataSet())
        reloadItems();
    else
        list_->setDataSet(list);  // reloads
}

db::Query* DbLookupComboBox::listQuery() const { return list_->dataSet(); }

void DbLookupComboBox::reloadItems() {
    loading(loading_, [this] {
        clear();
        db::Query* q = list_->dataSet();
        if (!q || !q->active()) return;
        const db::Field* key = q->findField(keyField_);
        const db::Field* shown = q->findField(listField_);
        if (!key || !shown) return;
        // Lookup lists are short (companies, types): they are read whole.
        while (!q->allFetched()) q->fetchMore(256);
        for (int row = 0; row < q->fetchedCount(); ++row)
            addItem(textOf(q->valueAt(row, shown->index())), q->valueAt(row, key->index()));
        setCurrentIndex(-1);
    });
    if (dataSource())
        showField();
    else
        setKeyValue(key_);
}

QVariant DbLookupComboBox::keyValue() const {
    if (!dataSource()) return key_;
    const db::Field* f = field();
    return f ? f->value() : QVariant();
}

void DbLookupComboBox::setKeyValue(const QVariant& key) {
    if (!dataSource()) key_ = db::detail::normalized(key);
    int index = -1;
    if (!db::detail::isNullValue(key)) {
        const QString wanted = textOf(key);
        for (int i = 0; i < count(); ++i)
            if (textOf(itemData(i)) == wanted) {
                index = i;
                break;
            }
    }
    loading(loading_, [&] { setCurrentIndex(index); });
}

void DbLookupComboBox::showField() {
    const db::Field* f = field();
    setKeyValue(f ? f->value() : QVariant());
}

void DbLookupComboBox::chosen(int index) {
    if (loading_) return;
    const QVariant key = index >= 0 ? itemData(index) : QVariant();
    if (dataSource()) {
        const bool written = guard([&] {
            if (!link_.edit()) throw db::Abort();
            field()->setValue(key);
        });
        if (!written) {
            link_.reset();
            return;
        }
    } else {
        key_ = key;
    }
    emit keyValueChanged(keyValue());
}

void DbLookupComboBox::showPopup() {
    if (link_.readOnly()) return;
    QComboBox::showPopup();
}

void DbLookupComboBox::hidePopup() {
    QComboBox::hidePopup();
    // The list closes before the row picked in it (Enter, a click) becomes the current one: the
    // pick follows this call. Told once the event is done, a listener reads the key just chosen.
    QMetaObject::invokeMethod(
        this, [this] { emit closedUp(); }, Qt::QueuedConnection);
}

void DbLookupComboBox::keyPressEvent(QKeyEvent* event) {
    if (link_.readOnly()) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DbLookupComboBox::wheelEvent(QWheelEvent* event) {
    if (link_.readOnly()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

// ---------------------------------------------------------------------------------------------

LockKind lockKindOf(const QWidget* control) {
    if (!control) return LockKind::Untouched;
    if (qobject_cast<const DbDateEdit*>(control)) return LockKind::Enable;
    if (qobject_cast<const QLineEdit*>(control)) return LockKind::ReadOnly;
    if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control) ||
        qobject_cast<const QAbstractSpinBox*>(control) || qobject_cast<const QAbstractButton*>(control) ||
        qobject_cast<const DbRadioGroup*>(control) || qobject_cast<const DbLookupComboBox*>(control) ||
        qobject_cast<const DbGrid*>(control))
        return LockKind::Enable;
    return LockKind::Untouched;
}

bool applyLock(QWidget* control, bool enable) {
    switch (lockKindOf(control)) {
        case LockKind::ReadOnly:
            static_cast<QLineEdit*>(control)->setReadOnly(!enable);
            return true;
        case LockKind::Enable:
            control->setEnabled(enable);
            return true;
        case LockKind::Untouched:
            return false;
    }
    return false;
}

}  // namespace ui
