#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DataLink.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/UpdateSql.h"

namespace server {
class Statement;
}

namespace db {

class Connection;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// A query with the Borland engine's dataset semantics: SQL as lines, named parameters, a current
// record with navigation, edit/insert/post/cancel/delete with events, and cached updates written
// through an UpdateSql. Rows come from the open cursor only as navigation needs them.
class Query {
  public:
    // The query runs on the connection registered under `databaseName` ("Data_Base"); the alias is
    // resolved when the query opens.
    explicit Query(QString databaseName = QStringLiteral("Data_Base"));
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& databaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name);
    Connection& connection() const;

    // --- statement and parameters
    const QStringList& sql() const { return sql_; }
    // Closes the query and rebuilds the parameter list from the new text, keeping the values of the
    // parameters whose names remain.
    void setSql(const QStringList& lines);
    QString sqlText() const { return sql_.join(QLatin1Char('\n')); }
    Params& params() { return params_; }
    Param& paramByName(const QString& name) { return params_.paramByName(name); }

    // --- open, close, run
    void open();  // the statement must return rows
    // As setSql(lines) and open(), but the query lets go of its statement, parameters, rows and
    // current record only once the new statement has produced its first row: should running it
    // fail (or be interrupted while it orders a long list), the query is left exactly as it was.
    // The new statement's parameters take the values of those of the same name.
    void openReplacing(const QStringList& lines);
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    void execSql();  // a statement that returns no rows
    qint64 rowsAffected() const { return rowsAffected_; }

    // --- navigation (recNo is 1-based; 0 when empty)
    void first();
    void next();
    void prior();
    void last();               // fetches every row
    int moveBy(int distance);  // returns the distance actually moved
    void setRecNo(int recNo);
    int recNo() const;
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const;
    int recordCount();         // fetches every row
    int fetchedCount() const;  // rows read from the cursor so far (visible ones)
    bool allFetched() const;
    // The cursor still has rows to read and runs on the session's writer connection (it was opened
    // inside a transaction).
    bool cursorOnWriter() const;
    // Reads up to `count` more rows from the cursor (for grids that show rows in chunks); returns
    // how many were read.
    int fetchMore(int count);
    // Bytes held for the rows read so far (row storage and its index).
    std::size_t storageBytes() const;

    // --- fields of the current record
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int i) const;
    Field* findField(const QString& name) const;    // without regard to case
    Field& fieldByName(const QString& name) const;  // DatabaseError "Campo 'X' não encontrado."
    // A value of any visible row without moving the current record (for grids).
    QVariant valueAt(int row, int column) const;

    // --- editing
    DataSetState state() const { return state_; }
    void edit();
    void insert();  // a new row before the current one
    void append();  // a new row after the rows fetched so far
    void post();
    void cancel();
    void deleteRecord();
    // Takes rows read so far (0-based visible rows) out of the result, as if the statement had not
    // returned them: nothing is cached for them and nothing ever reaches the database. Rows that
    // do not exist are ignored. Browse state only; the current record moves to the row that
    // follows the first one taken out (or the last row left).
    void discardRows(std::vector<int> rows);
    bool modified() const;  // the edit buffer holds an assignment not yet posted

    // --- cached updates
    bool cachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);
    UpdateSql* updateObject() const { return updateObject_; }
    void setUpdateObject(UpdateSql* u) { updateObject_ = u; }
    // Writes every pending row through the update object, in order. On failure raises the error;
    // every row keeps its pending state (the caller rolls back and may try again).
    void applyUpdates();
    void commitUpdates();  // forgets the applied changes: rows become unmodified
    void cancelUpdates();  // undoes every pending change (and any edit in progress)
    bool updatesPending() const;
    UpdateStatus updateStatus() const;  // of the current record

    // --- events (each may throw to abandon the operation; Abort abandons silently)
    std::function<void(Query&)> afterOpen, beforeClose, afterInsert, beforePost, afterPost, beforeDelete,
        afterDelete, afterScroll, beforeEdit, afterCancel;

    // --- controls that show this query
    void addLink(DataLink* link);
    void removeLink(DataLink* link);

    // For Field: the current record's values.
    QVariant currentValue(int column) const;
    QVariant currentOldValue(int column) const;
    bool currentModified(int column) const;
    void setCurrentValue(int column, const QVariant& v);

  private:
    friend class Connection;
    // A column of a result as its statement describes it once executed.
    struct ColumnInfo;
    static std::vector<ColumnInfo> columnsOf(const server::Statement& stmt);
    // Takes an executed statement as the query's cursor and reads its first row; `stepped` when
    // the statement was already stepped once, `hasRow` telling whether that found a row.
    void install(Connection& conn, std::unique_ptr<server::Statement> stmt,
                 const std::vector<ColumnInfo>& columns, bool stepped, bool hasRow);
    // Releases the statement and the rows without events: the connection is going away.
    void closeQuietly() noexcept;
    void checkActive() const;
    void checkBrowseMode();
    void beginInsert(bool atEnd);
    void setState(DataSetState s);
    void notifyScrolled(int distance);
    void fireAfterScroll();
    QVariant convertForField(int column, const QVariant& v) const;

    struct Impl;
    std::unique_ptr<Impl> d;
    QString databaseName_;
    QStringList sql_;
    Params params_;
    std::vector<std::unique_ptr<Field>> fields_;
    DataSetState state_ = DataSetState::Inactive;
    bool bof_ = true;
    bool eof_ = true;
    bool cachedUpdates_ = false;
    UpdateSql* updateObject_ = nullptr;
    qint64 rowsAffected_ = 0;
};

}  // namespace db
