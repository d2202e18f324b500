#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "platform/db/DataLink.h"
#include "platform/db/Query.h"

namespace ui {

class FieldLink;

// Connects one query to any number of controls: it registers as the query's link and passes on
// what the query tells (record, field, state, scroll and whole-data-set changes) as signals, and
// it hands the query's request to write pending input before a post to the field links of its
// controls. The query must outlive the data source or be detached first (setDataSet(nullptr)).
class DataSource : public QObject, public db::DataLink {
    Q_OBJECT
  public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(db::Query* query, QObject* parent = nullptr);
    ~DataSource() override;

    db::Query* dataSet() const { return query_; }
    void setDataSet(db::Query* query);

    // Typing into a control of a browsing query puts it into edit state (on by default).
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

    // Controls follow the query only while enabled; switching it back on refreshes them all (for
    // code that walks the rows and must not redraw the screen at every row).
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);

    db::DataSetState state() const;
    // Puts a browsing query into edit state when autoEdit allows; true when the query is editing
    // or inserting afterwards. The query's errors reach the caller.
    bool edit();

    // db::DataLink
    void recordChanged(db::Field* field) override;
    void dataSetChanged() override;
    void stateChanged() override;
    void scrolled(int distance) override;
    void updateData() override;
    void dataSetDestroyed() override;

  signals:
    // The current record changed as a whole (field null) or one field's value did.
    void dataChanged(db::Field* field);
    // The rows changed as a whole: opened, closed, rows inserted or removed.
    void dataSetReset();
    void stateChange();
    // The current row moved by `distance` rows (0 when unknown).
    void rowScrolled(int distance);

  private:
    friend class FieldLink;
    void addFieldLink(FieldLink* link);
    void removeFieldLink(FieldLink* link);
    template <typename F>
    void forEachLink(F f);

    db::Query* query_ = nullptr;
    std::vector<FieldLink*> links_;
    bool autoEdit_ = true;
    bool enabled_ = true;
};

// The tie between one control and one field of a data source's query. The control gives it two
// callbacks: `refresh` shows the field's current value (run when the record or the field changes,
// which also forgets any input not yet written), and `write` writes the control's input into the
// field (run by updateRecord when the control holds unwritten input: on leaving the control and
// before a post).
class FieldLink {
  public:
    FieldLink(std::function<void()> refresh, std::function<void()> write);
    ~FieldLink();
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);

    db::Query* dataSet() const;
    // The field while the query is open and has it; nullptr otherwise.
    db::Field* field() const;
    bool editing() const;  // the query is in edit or insert state

    // The control does not change its field (it may still take the focus).
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    // The control may change its field now or after an automatic edit.
    bool canModify() const;
    // Makes the query editable for input into this control: false when it cannot be (read-only,
    // no field, no automatic edit). The query's own errors reach the caller.
    bool edit();

    // The control holds input not yet written into the field.
    bool modified() const { return modified_; }
    void setModified() { modified_ = true; }
    // Writes pending input (if any) into the field; on failure the input stays pending and the
    // error reaches the caller.
    void updateRecord();
    // Shows the field's value again and forgets pending input.
    void reset();

  private:
    friend class DataSource;
    std::function<void()> refresh_;
    std::function<void()> write_;
    DataSource* source_ = nullptr;
    QString fieldName_;
    bool readOnly_ = false;
    bool modified_ = false;
};

}  // namespace ui
