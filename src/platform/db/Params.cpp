#include "platform/db/Params.h"

#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"

namespace db {

namespace {

// The type a value (or a typed null) stands for.
FieldType typeOf(int typeId) {
    switch (typeId) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return FieldType::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return FieldType::Float;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return FieldType::DateTime;
        case QMetaType::QByteArray:
            return FieldType::Blob;
        default:
            return FieldType::String;
    }
}

}  // namespace

void Param::setValue(const QVariant& v) {
    value_ = detail::normalized(v);
    if (value_.isValid())
        type_ = typeOf(value_.typeId());
    else if (type_ == FieldType::Unknown)
        // A null assigned on purpose is a value: the statement receives NULL, not "no value".
        type_ = v.isValid() ? typeOf(v.typeId()) : FieldType::String;
}

void Param::setAsFloat(double v) {
    type_ = FieldType::Float;
    value_ = QVariant(v);
}

void Param::setAsInteger(qint64 v) {
    type_ = FieldType::Integer;
    value_ = QVariant(static_cast<qlonglong>(v));
}

void Param::setAsString(const QString& v) {
    type_ = FieldType::String;
    // Bytes are a value even when there are none: a 0-byte file is stored as 0 bytes, not as
    // NULL (clear() gives NULL).
    value_ = QVariant(v);
}

void Param::setAsDateTime(const QDateTime& v) {
    type_ = FieldType::DateTime;
    value_ = v.isValid() ? QVariant(v) : QVariant();
}

void Param::setAsBytes(const QByteArray& v) {
    type_ = FieldType::Blob;
    // Bytes are a value even when there are none: a 0-byte file is stored as 0 bytes, not as
    // NULL (clear() gives NULL).
    value_ = QVariant(v);
}

void Param::clear() { value_ = QVariant(); }

QString Param::asString() const { return detail::toText(value_); }
double Param::asFloat() const { return detail::toFloat(value_); }

Param* Params::findParam(const QString& name) {
    for (auto& p : items_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const Param* Params::findParam(const QString& name) const {
    for (const auto& p : items_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

Param& Params::paramByName(const QString& name) {
    if (Param* p = findParam(name)) return *p;
    throw DatabaseError(QStringLiteral("Parâmetro '%1' não encontrado.").arg(name).toStdString());
}

Param& Params::createParam(const QString& name) {
    if (Param* p = findParam(name)) return *p;
    items_.emplace_back(name);
    return items_.back();
}

void Params::assignValues(const Params& old) {
    for (auto& p : items_) {
        if (const Param* o = old.findParam(p.name())) {
            // Copied as they are: a typed null stays a typed null, an unset one stays unset.
            p.setValue(o->value());
            p.setDataType(o->dataType());
        }
    }
}

}  // namespace db
