#pragma once

#include <QChar>
#include <QString>
#include <functional>
#include <vector>

namespace db {
class Query;
}

namespace ui {

class DbGrid;

enum class ExportFormat { Csv, Xlsx };

// One column of an exported list: the query's field it shows (-1 when the query lacks it: the
// column goes out empty) and its title.
struct ExportColumn {
    int field = -1;
    QString title;
};

// The columns the grid shows, in the order the person sees them, with their titles.
std::vector<ExportColumn> shownColumns(const DbGrid& grid);

// How a CSV file writes numbers and separates fields.
struct CsvFormat {
    QChar decimalSeparator = QLatin1Char('.');
    QChar fieldSeparator = QLatin1Char(',');
};
// The workstation's: its decimal separator, and ';' between fields where that separator is ','
// (what the spreadsheets of such workstations read as columns).
CsvFormat workstationCsvFormat();

// Told the rows written so far, every few hundred rows; returning false stops the export.
using ExportProgress = std::function<bool(qint64 rows)>;

struct ExportOutcome {
    qint64 rows = 0;
    bool cancelled = false;
};

// Write the query's rows, from its first to its last, as they stand in the query (the filter and
// ordering it was opened with, rows taken out of it left out, an edit in progress as edited). Rows
// not read yet are read from its cursor as the file is written: the file takes them one at a time,
// and the query keeps them as a grid scrolled to the end would, so nothing is held twice. The
// file appears under `path` only when complete: a stopped or failed export leaves no partial file
// and an earlier file of that name untouched. Failures raise DatabaseError with a text for the
// person. The CSV is UTF-8 (with the byte-order mark spreadsheets look for), titles on the first
// line, fields quoted as RFC 4180 has it, lines ended by CR LF. The spreadsheet has one sheet, the
// titles in bold, numbers as numbers, dates as dates and columns as wide as their contents.
ExportOutcome writeCsv(db::Query& query, const std::vector<ExportColumn>& columns, const QString& path,
                       const CsvFormat& format, const ExportProgress& progress = {});
ExportOutcome writeXlsx(db::Query& query, const std::vector<ExportColumn>& columns, const QString& path,
                        const ExportProgress& progress = {});

// Rows a sheet holds below its title row.
inline constexpr qint64 kXlsxMaxRows = 1048575;

// The grids' "Exportar…" command: asks where to save (the file's extension, or the type chosen in
// the dialog, gives the format), writes the rows with a progress dialog that appears once the export
// runs long and can cancel it, and tells how it went.
void exportGrid(DbGrid& grid);

// How long an export runs before its progress dialog appears (500 ms unless changed, for tests).
void setExportProgressDelay(int milliseconds);

}  // namespace ui
