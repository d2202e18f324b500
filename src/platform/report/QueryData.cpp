#include "platform/report/QueryData.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace report {

void QueryData::first() {
    fields_.clear();
    if (!query_.active()) query_.open();
    query_.first();
}

void QueryData::next() { query_.next(); }

bool QueryData::eof() const { return !query_.active() || query_.eof(); }

QString QueryData::value(const QString& fieldName) const {
    auto it = fields_.constFind(fieldName);
    if (it == fields_.constEnd()) it = fields_.insert(fieldName, query_.findField(fieldName));
    return *it ? (*it)->asString() : QString();
}

}  // namespace report
