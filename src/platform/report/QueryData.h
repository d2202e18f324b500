#pragma once

#include <QHash>

#include "platform/report/ReportData.h"

namespace db {
class Field;
class Query;
}  // namespace db

namespace report {

// The records of an open query as a report walks them: the report moves the query's current
// record, so the controls that show the query follow it. A query that is not open is opened.
class QueryData : public ReportData {
  public:
    explicit QueryData(db::Query& query) : query_(query) {}

    void first() override;
    void next() override;
    bool eof() const override;
    // The field's asString(); "" for a name the query does not have.
    QString value(const QString& fieldName) const override;

  private:
    db::Query& query_;
    // Fields live from the query's open to its close; first() starts a walk and forgets them.
    mutable QHash<QString, db::Field*> fields_;
};

}  // namespace report
