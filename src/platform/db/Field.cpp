#include "platform/db/Field.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>

#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

namespace db {

namespace detail {

namespace {

QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

[[noreturn]] void notFloat(const QString& text) {
    throw ConversionError((quoted(text) + QStringLiteral(" não é um número válido.")).toStdString());
}
[[noreturn]] void notInteger(const QString& text) {
    throw ConversionError((quoted(text) + QStringLiteral(" não é um número inteiro válido.")).toStdString());
}
[[noreturn]] void notDate(const QString& text) {
    throw ConversionError((quoted(text) + QStringLiteral(" não é uma data e hora válida.")).toStdString());
}

const QDate& dayZero() {
    static const QDate zero(1899, 12, 30);
    return zero;
}

qint64 roundToInteger(double d, const QString& shown) {
    // The old engine rounded half to even; nearbyint does in the default rounding mode.
    const double r = std::nearbyint(d);
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) notInteger(shown);
    return static_cast<qint64>(r);
}

}  // namespace

bool isNullValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString().isEmpty();
        case QMetaType::QByteArray:
            return v.toByteArray().isEmpty();
        case QMetaType::QDateTime:
            return !v.toDateTime().isValid();
        case QMetaType::QDate:
            return !v.toDate().isValid();
        default:
            return false;
    }
}

QVariant normalized(const QVariant& v) {
    if (isNullValue(v)) return {};
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::LongLong:
            return QVariant(v.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            if (u > static_cast<qulonglong>(std::numeric_limits<qlonglong>::max()))
                return QVariant(static_cast<double>(u));
            return QVariant(static_cast<qlonglong>(u));
        }
        case QMetaType::Bool:
            return QVariant(static_cast<qlonglong>(v.toBool() ? 1 : 0));
        case QMetaType::Float:
            return QVariant(static_cast<double>(v.toFloat()));
        case QMetaType::QDate:
            return QVariant(v.toDate().startOfDay());
        default:
            return v;
    }
}

QString formatDateTime(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    const QTime t = dt.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString toText(const QVariant& v) {
    if (isNullValue(v)) return {};
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::fromStdString(server::formatNumber(v.toDouble()));
        case QMetaType::QDateTime:
            return formatDateTime(v.toDateTime());
        case QMetaType::QDate:
            return formatDateTime(v.toDate().startOfDay());
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return v.toString();
    }
}

double parseFloat(const QString& text) {
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) notFloat(text);
    return d;
}

qint64 parseInteger(const QString& text) {
    bool ok = false;
    const qint64 i = text.trimmed().toLongLong(&ok, 10);
    if (!ok) notInteger(text);
    return i;
}

QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    static const char* const formats[] = {"d/M/yyyy H:m:s", "d/M/yyyy H:m", "d/M/yyyy", "yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-dd"};
    for (const char* format : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid()) return dt;
    }
    notDate(text);
}

double dayNumber(const QDateTime& dt) {
    const double days = static_cast<double>(dayZero().daysTo(dt.date()));
    return days + static_cast<double>(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime fromDayNumber(double days) {
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return {};
    const double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * 86400000.0);
    QDate date = dayZero().addDays(static_cast<qint64>(whole));
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double toFloat(const QVariant& v) {
    if (isNullValue(v)) return 0.0;
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Bool:
            return v.toDouble();
        case QMetaType::QDateTime:
            return dayNumber(v.toDateTime());
        case QMetaType::QDate:
            return dayNumber(v.toDate().startOfDay());
        case QMetaType::QByteArray:
            return parseFloat(QString::fromUtf8(v.toByteArray()));
        default:
            return parseFloat(v.toString());
    }
}

qint64 toInteger(const QVariant& v) {
    if (isNullValue(v)) return 0;
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::Bool:
            return v.toLongLong();
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            const qulonglong u = v.toULongLong();
            if (u > static_cast<qulonglong>(std::numeric_limits<qlonglong>::max())) notInteger(toText(v));
            return static_cast<qint64>(u);
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return roundToInteger(v.toDouble(), toText(v));
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return static_cast<qint64>(std::floor(toFloat(v)));
        case QMetaType::QByteArray:
            return parseInteger(QString::fromUtf8(v.toByteArray()));
        default:
            return parseInteger(v.toString());
    }
}

QDateTime toDateTime(const QVariant& v) {
    if (isNullValue(v)) return {};
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            return v.toDateTime();
        case QMetaType::QDate:
            return v.toDate().startOfDay();
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::Int: {
            QDateTime dt = fromDayNumber(v.toDouble());
            if (!dt.isValid()) notDate(toText(v));
            return dt;
        }
        case QMetaType::QByteArray:
            return parseDateTime(QString::fromUtf8(v.toByteArray()));
        default:
            return parseDateTime(v.toString());
    }
}

QByteArray toBytes(const QVariant& v) {
    if (isNullValue(v)) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return toText(v).toUtf8();
}

server::Value toServerValue(const QVariant& raw) {
    const QVariant v = normalized(raw);
    if (!v.isValid()) return {};
    switch (v.typeId()) {
        case QMetaType::LongLong:
            return server::Value::integer(v.toLongLong());
        case QMetaType::Double:
            return server::Value::real(v.toDouble());
        case QMetaType::QDateTime:
            return server::Value::date(
                v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return server::Value::blob(server::Blob(b.begin(), b.end()));
        }
        default:
            return server::Value::text(v.toString().toStdString());
    }
}

}  // namespace detail

Field::Field(Query& query, int index, QString name, FieldType type)
    : query_(query), index_(index), name_(std::move(name)), type_(type) {}

QVariant Field::value() const { return query_.currentValue(index_); }
QVariant Field::oldValue() const { return query_.currentOldValue(index_); }
bool Field::isNull() const { return detail::isNullValue(value()); }
bool Field::isModified() const { return query_.currentModified(index_); }

QString Field::asString() const { return detail::toText(value()); }
double Field::asFloat() const { return detail::toFloat(value()); }
qint64 Field::asInteger() const { return detail::toInteger(value()); }
QDateTime Field::asDateTime() const { return detail::toDateTime(value()); }
QByteArray Field::asBytes() const { return detail::toBytes(value()); }

void Field::setValue(const QVariant& v) { query_.setCurrentValue(index_, v); }
void Field::setAsString(const QString& v) { query_.setCurrentValue(index_, QVariant(v)); }
void Field::setAsFloat(double v) { query_.setCurrentValue(index_, QVariant(v)); }
void Field::setAsInteger(qint64 v) { query_.setCurrentValue(index_, QVariant(static_cast<qlonglong>(v))); }
void Field::setAsDateTime(const QDateTime& v) { query_.setCurrentValue(index_, QVariant(v)); }
void Field::setAsBytes(const QByteArray& v) { query_.setCurrentValue(index_, QVariant(v)); }
void Field::clear() { query_.setCurrentValue(index_, QVariant()); }

}  // namespace db
