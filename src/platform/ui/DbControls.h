#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "platform/ui/DataSource.h"
#include "platform/ui/Focus.h"

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace ui {

// What every data-aware control has: the data source and field it shows, through a field link.
class DataAware {
  public:
    DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    const QString& dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    void bind(DataSource* source, const QString& fieldName) {
        link_.setFieldName(fieldName);
        link_.setDataSource(source);
    }
    // The bound field while its query is open; nullptr otherwise.
    db::Field* field() const { return link_.field(); }
    FieldLink& fieldLink() { return link_; }

  protected:
    DataAware(std::function<void()> refresh, std::function<void()> write)
        : link_(std::move(refresh), std::move(write)) {}
    ~DataAware() = default;

    FieldLink link_;
};

// A one-line edit of a field. It shows the field's text whenever the record changes; typing into
// it puts a browsing query into edit state; the text is written into the field when the focus
// leaves it for another control of its window (before that control's exit handler runs) and when
// the query posts. Read-only: it still takes the focus but refuses typing. Without a data source
// it is a plain line edit.
class DbEdit : public QLineEdit, public DataAware, public InputControl {
    Q_OBJECT
  public:
    explicit DbEdit(QWidget* parent = nullptr);
    DbEdit(DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void commitInput() override;
    void setOnExit(ExitHandler handler) { ui::setOnExit(this, std::move(handler)); }

  protected:
    // The text shown for the field's value, and how typed text is written back; date edits
    // override both.
    virtual QString fieldText(const db::Field& field) const;
    virtual void writeText(db::Field& field, const QString& text);

  private:
    void showField();
    void userEdited();

    bool loading_ = false;
};

// A date of a field typed as dd/mm/yyyy, with the separators in place; empty text is a null date.
// The field receives the date at midnight. Text that is not a whole valid date is refused when it
// is written ("'31/02/2020' não é uma data válida.").
class DbDateEdit : public DbEdit {
    Q_OBJECT
  public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    DbDateEdit(DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    // The date shown; a null date when the edit is empty or its text is not a whole valid date.
    QDate date() const;
    // Whether the edit holds no digit at all.
    bool isEmpty() const;
    // Whether the text would be accepted: empty, or a whole valid date.
    bool isAcceptable() const;

    // Reads typed text as the edit does: null for no digits; ConversionError when it is not a date.
    static QDate parse(const QString& text);

  protected:
    QString fieldText(const db::Field& field) const override;
    void writeText(db::Field& field, const QString& text) override;
};

// A multi-line edit of a text field, with a maximum length (0: none) enforced while typing and
// pasting. Written into its field as DbEdit is.
class DbMemo : public QPlainTextEdit, public DataAware, public InputControl {
    Q_OBJECT
  public:
    explicit DbMemo(QWidget* parent = nullptr);
    DbMemo(DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);

    void commitInput() override;
    void setOnExit(ExitHandler handler) { ui::setOnExit(this, std::move(handler)); }

  private:
    void showField();
    void userChanged();
    void trimToMaxLength();

    bool loading_ = false;
    int maxLength_ = 0;
};

// A check box over a field that holds one text for checked and another for unchecked ("1" and
// "0", say). Several accepted texts may be given separated by ';': the first is written. A field
// with neither text (null, for instance) shows the box grayed. Changing the box, by the person or
// by code, writes the field at once (putting a browsing query into edit state).
class DbCheckBox : public QCheckBox, public DataAware {
    Q_OBJECT
  public:
    explicit DbCheckBox(QWidget* parent = nullptr);
    DbCheckBox(const QString& text, DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    const QString& valueChecked() const { return valueChecked_; }
    const QString& valueUnchecked() const { return valueUnchecked_; }
    void setValues(const QString& checked, const QString& unchecked);

    bool isReadOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on) { link_.setReadOnly(on); }

  protected:
    void nextCheckState() override;

  private:
    void showField();
    void changedTo(bool checked);

    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
    bool loading_ = false;
};

// A group of radio buttons over a field: item i is checked when the field's text equals value i
// (the caption itself when no values are given); no item is checked for any other value. A click,
// or setItemIndex from code, writes the item's value into the field at once.
class DbRadioGroup : public QGroupBox, public DataAware {
    Q_OBJECT
  public:
    explicit DbRadioGroup(QWidget* parent = nullptr);
    DbRadioGroup(const QString& title, DataSource* source, const QString& fieldName,
                 QWidget* parent = nullptr);
    ~DbRadioGroup() override;

    void setItems(const QStringList& captions, const QStringList& values = {});
    const QStringList& items() const { return captions_; }
    const QStringList& values() const { return values_; }
    void setColumns(int columns);
    int columns() const { return columns_; }

    int itemIndex() const;  // -1 when none is checked
    void setItemIndex(int index);
    // The value of the checked item; empty text when none.
    QString value() const;
    QRadioButton* button(int index) const;

    bool isReadOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    // Whether Tab stops at the group (on by default).
    void setTabStop(bool on);

  signals:
    // The person clicked an item, or code called setItemIndex: not sent when the field's value
    // changes the checked item.
    void itemClicked(int index);

  private:
    void showField();
    void showIndex(int index);
    void choose(int index);
    QString valueOf(int index) const;
    void layoutButtons();

    QStringList captions_;
    QStringList values_;
    int columns_ = 1;
    bool tabStop_ = true;
    bool loading_ = false;
    QButtonGroup* group_;
    QGridLayout* grid_;
    std::vector<QRadioButton*> buttons_;
};

// A drop-down list of the rows of a list query showing its list field, whose key field is the value
// chosen. Bound to a field, it shows the row whose key equals the field's value and writes the key
// of the row the person picks; unbound, keyValue() is the choice. The list is read again whenever
// its query reopens.
class DbLookupComboBox : public QComboBox, public DataAware {
    Q_OBJECT
  public:
    explicit DbLookupComboBox(QWidget* parent = nullptr);
    ~DbLookupComboBox() override;

    void setListSource(db::Query* list, const QString& keyField, const QString& listField);
    db::Query* listQuery() const;
    const QString& keyField() const { return keyField_; }
    const QString& listField() const { return listField_; }

    // The key chosen: the bound field's value, or unbound the key last set or picked (kept also
    // when no row of the list has it, and across reopens of the list); invalid when none.
    QVariant keyValue() const;
    // Shows the row with this key (none when no row has it); does not write a bound field.
    void setKeyValue(const QVariant& key);

    bool isReadOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on) { link_.setReadOnly(on); }

    void showPopup() override;
    void hidePopup() override;

  signals:
    // The person (or code through the list) chose another row.
    void keyValueChanged(const QVariant& key);
    // The drop-down list closed, whether or not the choice changed; sent from the event loop once
    // the closing event is over, so that keyValue() is the row just picked.
    void closedUp();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void reloadItems();
    void showField();
    void chosen(int index);

    DataSource* list_;
    QVariant key_;  // unbound
    QString keyField_;
    QString listField_;
    bool loading_ = false;
};

// How the routine that enables or locks the controls of a panel treats one control: one-line text
// edits, plain or data-aware, turn read-only and stay enabled (they can still be entered and copied
// from); the other input controls (other text edits such as memos, buttons of every kind, radio
// groups, check boxes, date edits, lookup boxes, data grids) are enabled or disabled; anything else
// (labels, panels, plain combo boxes) is left alone. Date edits are line edits underneath but count
// as date edits.
enum class LockKind { ReadOnly, Enable, Untouched };
LockKind lockKindOf(const QWidget* control);
// Applies `enable` to one control as its kind says; false for a control left alone.
bool applyLock(QWidget* control, bool enable);

}  // namespace ui
