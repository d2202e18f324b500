#pragma once

// Value conversions shared by fields and parameters. They follow the Borland engine: null reads as
// "", 0 and an invalid date; text that does not hold the asked type raises ConversionError with the
// engine's wording; dates print in the module's short format.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "server/Value.h"

namespace db::detail {

bool isNullValue(const QVariant& v);

// The one form values are kept in: null for invalid, null, empty text and empty bytes; qlonglong for
// every integer type and bool; double for float; QDateTime for QDate.
QVariant normalized(const QVariant& v);

// "dd/MM/yyyy", or "dd/MM/yyyy HH:mm:ss" when the time is not midnight.
QString formatDateTime(const QDateTime& dt);

QString toText(const QVariant& v);
double toFloat(const QVariant& v);
qint64 toInteger(const QVariant& v);
QDateTime toDateTime(const QVariant& v);
QByteArray toBytes(const QVariant& v);

// Text typed by a person or read from a text column. Both '.' and ',' are accepted as the decimal
// separator (the workstations use ','); surrounding blanks are ignored.
double parseFloat(const QString& text);
qint64 parseInteger(const QString& text);
// "dd/MM/yyyy[ HH:mm[:ss]]" (one- or two-digit day, month, hour) or the stored "yyyy-MM-dd[ HH:mm:ss]".
QDateTime parseDateTime(const QString& text);

// The engine's day numbers (days since 1899-12-30, the time as the fraction), which the old
// clients read dates as when asked for a number.
double dayNumber(const QDateTime& dt);
QDateTime fromDayNumber(double days);

// A value as it is bound to a statement: qlonglong -> integer, double -> real, text -> text (empty
// is NULL), dates -> date, bytes -> blob.
server::Value toServerValue(const QVariant& v);

}  // namespace db::detail
