#pragma once

#include <QStringList>

namespace db {

// The statements a cached-updates query uses to write its changed rows. Parameters are named after
// the query's fields; OLD_<FIELD> takes the value the field had when the row was read.
class UpdateSql {
  public:
    QStringList insertSql;
    QStringList modifySql;
    QStringList deleteSql;
};

}  // namespace db
