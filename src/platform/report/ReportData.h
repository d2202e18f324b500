#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace report {

// The records a report's detail band walks, read as the texts they show.
class ReportData {
  public:
    virtual ~ReportData() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current record's text of a field; a field the data does not have reads as "".
    virtual QString value(const QString& fieldName) const = 0;
};

// Records held in memory: a list of field names and rows of texts in the same order.
class TableData : public ReportData {
  public:
    explicit TableData(const QStringList& fields = {}, std::vector<QStringList> rows = {});

    void addRow(const QStringList& row) { rows_.push_back(row); }
    int rowCount() const { return static_cast<int>(rows_.size()); }

    void first() override { row_ = 0; }
    void next() override {
        if (row_ < rows_.size()) ++row_;
    }
    bool eof() const override { return row_ >= rows_.size(); }
    QString value(const QString& fieldName) const override;

  private:
    QHash<QString, int> columns_;  // by name as given and upper-cased: matched without regard to case
    std::vector<QStringList> rows_;
    size_t row_ = 0;
};

}  // namespace report
