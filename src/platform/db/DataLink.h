#pragma once

namespace db {

class Field;
class Query;

// What a query tells the controls that show it. Data-aware controls (through their data source)
// implement it and register with the query.
class DataLink {
  public:
    virtual ~DataLink() = default;
    // A field's value changed (field given), or the whole current record did (field null).
    virtual void recordChanged(Field* field) = 0;
    // The rows changed as a whole: opened, closed, refreshed, rows inserted or removed.
    virtual void dataSetChanged() = 0;
    // Inactive / browse / edit / insert.
    virtual void stateChanged() = 0;
    // The current row moved by `distance` rows (0 when unknown).
    virtual void scrolled(int distance) = 0;
    // Before a post: a control holding text not yet written into its field writes it now.
    virtual void updateData() = 0;
    // The query is being destroyed: forget it (it must not be reached any more).
    virtual void dataSetDestroyed() = 0;
};

}  // namespace db
