#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

#include "platform/db/Field.h"

namespace db {

// A named statement parameter with a data type and a value. A parameter whose type was never set
// (Unknown) has no value: running the statement raises "No value for parameter 'NAME'".
class Param {
  public:
    explicit Param(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }
    FieldType dataType() const { return type_; }
    void setDataType(FieldType t) { type_ = t; }
    const QVariant& value() const { return value_; }
    bool isNull() const { return !value_.isValid() || value_.isNull(); }
    bool bound() const { return type_ != FieldType::Unknown; }

    void setValue(const QVariant& v);  // type follows the value
    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    void setAsString(const QString& v);  // empty text is null, as in the database
    void setAsDateTime(const QDateTime& v);
    void setAsBytes(const QByteArray& v);
    void clear();  // null, keeping the type (Unknown stays Unknown)

    QString asString() const;
    double asFloat() const;

  private:
    QString name_;
    FieldType type_ = FieldType::Unknown;
    QVariant value_;
};

// The parameters of a statement: one entry per distinct name (matched without regard to case), in
// order of first appearance. A name used several times in a statement takes one value.
class Params {
  public:
    int count() const { return static_cast<int>(items_.size()); }
    Param& operator[](int i) { return items_.at(static_cast<std::size_t>(i)); }
    const Param& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }
    Param* findParam(const QString& name);
    const Param* findParam(const QString& name) const;
    Param& paramByName(const QString& name);  // DatabaseError "Parâmetro 'X' não encontrado."
    Param& createParam(const QString& name);  // returns the existing one when the name is known
    void clear() { items_.clear(); }
    // Keeps the values (and types) of the parameters of `old` whose names are still here.
    void assignValues(const Params& old);

  private:
    std::vector<Param> items_;
};

}  // namespace db
