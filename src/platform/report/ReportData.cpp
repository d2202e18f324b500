#include "platform/report/ReportData.h"

namespace report {

TableData::TableData(const QStringList& fields, std::vector<QStringList> rows) : rows_(std::move(rows)) {
    for (int i = 0; i < fields.size(); ++i) {
        columns_.insert(fields[i], i);
        columns_.insert(fields[i].toUpper(), i);
    }
}

QString TableData::value(const QString& fieldName) const {
    if (eof()) return {};
    // Reports name their fields as the data does; folding the case is only the fallback.
    auto it = columns_.constFind(fieldName);
    if (it == columns_.constEnd()) it = columns_.constFind(fieldName.toUpper());
    if (it == columns_.constEnd()) return {};
    return rows_[row_].value(*it);
}

}  // namespace report
