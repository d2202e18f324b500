#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

class Query;

enum class FieldType { Unknown, Integer, Float, String, DateTime, Blob };

// One column of an open query, bound to the query's current record. Values are QVariant:
// null = invalid QVariant; numbers qlonglong or double; text QString; dates QDateTime; binary
// QByteArray. Fields live from open to close of their query.
class Field {
  public:
    Field(Query& query, int index, QString name, FieldType type);

    const QString& fieldName() const { return name_; }
    int index() const { return index_; }
    FieldType dataType() const { return type_; }
    Query& dataSet() const { return query_; }

    QVariant value() const;     // current record's value (the edit buffer while editing)
    QVariant oldValue() const;  // value as read from the database (before any edit of this row)
    bool isNull() const;
    // Blob fields: assigned since the record was read. Other fields: value differs from oldValue.
    bool isModified() const;

    // Conversions, as the Borland engine did them: null reads as "", 0, 0 and an invalid date.
    // A value that cannot be converted raises ConversionError with a readable text.
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Assignments need the query in edit or insert state (DatabaseError otherwise). Empty text is
    // stored as null.
    void setValue(const QVariant& v);
    void setAsString(const QString& v);
    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    void setAsDateTime(const QDateTime& v);
    void setAsBytes(const QByteArray& v);
    void clear();

  private:
    friend class Query;  // settles the type once the first value of the column is seen
    Query& query_;
    int index_;
    QString name_;
    FieldType type_;
};

}  // namespace db
