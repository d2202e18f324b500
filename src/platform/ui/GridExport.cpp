#include "platform/ui/GridExport.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Interaction.h"

namespace ui {

namespace {

int progressDelayMs = 500;

// Rows read from the cursor at a time, and rows between two reports of progress.
constexpr int kFetchChunk = 4096;
constexpr int kProgressEvery = 256;
// Excel keeps 15 significant digits: a longer whole number (a key, a code) goes out as text, whole.
constexpr double kExactInSheet = 1e15;
// Excel's longest cell text.
constexpr int kSheetTextMax = 32767;

[[noreturn]] void fail(const QString& text) { throw db::DatabaseError(text.toStdString()); }

QString quoted(const QString& path) { return QDir::toNativeSeparators(path); }

// Walks the query's rows from the first, reading from the cursor as it goes; `writeRow` gets the
// 0-based row. Returns the rows walked; stops (cancelled) when `progress` says so.
template <typename WriteRow>
ExportOutcome walkRows(db::Query& query, const ExportProgress& progress, WriteRow writeRow) {
    ExportOutcome out;
    if (!query.active()) return out;
    for (int row = 0;; ++row) {
        if (row >= query.fetchedCount() && (query.allFetched() || query.fetchMore(kFetchChunk) == 0)) break;
        if (row >= query.fetchedCount()) break;
        writeRow(row);
        out.rows = row + 1;
        if (progress && out.rows % kProgressEvery == 0 && !progress(out.rows)) {
            out.cancelled = true;
            return out;
        }
    }
    if (progress && !progress(out.rows)) out.cancelled = true;
    return out;
}

QVariant valueOf(const db::Query& query, int row, const ExportColumn& column) {
    return column.field >= 0 ? query.valueAt(row, column.field) : QVariant();
}

bool isFloat(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

bool isWhole(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

// --- CSV

QString csvField(const QString& text, QChar separator) {
    bool quote = false;
    for (QChar c : text)
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    if (!quote) return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString csvText(const QVariant& v, const CsvFormat& format) {
    if (db::detail::isNullValue(v)) return {};
    QString text = db::detail::toText(v);
    // The grid shows numbers with '.'; the file speaks the workstation's way.
    if (isFloat(v) && format.decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), format.decimalSeparator);
    return text;
}

// --- XLSX

// The sheet's name, like its titles, in the person's language.
QByteArray sheetName() { return translated(QStringLiteral("Lista")).toUtf8(); }

// A workbook not completed is dropped without writing anything. Its rows went to a temporary file
// the library only closes when it writes the workbook: closed here.
struct WorkbookDiscarder {
    QByteArray worksheet;
    void operator()(lxw_workbook* w) const {
        if (!w) return;
        if (lxw_worksheet* sheet = workbook_get_worksheet_by_name(w, worksheet.constData());
            sheet && sheet->optimize_tmpfile) {
            std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(w);
    }
};

QString sheetText(QString text) {
    if (text.size() > kSheetTextMax) {
        int cut = kSheetTextMax;
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        text.truncate(cut);
    }
    return text;
}

}  // namespace

std::vector<ExportColumn> shownColumns(const DbGrid& grid) {
    std::vector<ExportColumn> out;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < grid.columnCount(); ++visual) {
        const int i = header ? header->logicalIndex(visual) : visual;
        if (i < 0 || grid.isColumnHidden(i)) continue;
        const GridColumn c = grid.column(i);
        // The title as the header shows it, in the person's language.
        out.push_back({grid.gridModel()->fieldIndexOf(i), translated(c.title)});
    }
    return out;
}

CsvFormat workstationCsvFormat() {
    CsvFormat f;
    const QString point = QLocale().decimalPoint();
    f.decimalSeparator = point.isEmpty() ? QLatin1Char('.') : point.front();
    f.fieldSeparator = f.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return f;
}

ExportOutcome writeCsv(db::Query& query, const std::vector<ExportColumn>& columns, const QString& path,
                       const CsvFormat& format, const ExportProgress& progress) {
    // QSaveFile writes beside the target and renames only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                 .arg(quoted(path), file.errorString()));
    const QString lineEnd = QStringLiteral("\r\n");
    QString line;
    QByteArray bytes;
    auto put = [&] {
        bytes = line.toUtf8();
        if (file.write(bytes) != bytes.size())
            fail(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                     .arg(quoted(path), file.errorString()));
    };
    file.write("\xEF\xBB\xBF");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c) line += format.fieldSeparator;
        line += csvField(columns[c].title, format.fieldSeparator);
    }
    line += lineEnd;
    put();
    ExportOutcome out = walkRows(query, progress, [&](int row) {
        line.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c) line += format.fieldSeparator;
            line += csvField(csvText(valueOf(query, row, columns[c]), format), format.fieldSeparator);
        }
        line += lineEnd;
        put();
    });
    if (out.cancelled) {
        file.cancelWriting();
        return out;
    }
    if (!file.commit())
        fail(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                 .arg(quoted(path), file.errorString()));
    return out;
}

ExportOutcome writeXlsx(db::Query& query, const std::vector<ExportColumn>& columns, const QString& path,
                        const ExportProgress& progress) {
    // The workbook is written under a temporary name beside the target, which it replaces only
    // when complete.
    const QFileInfo target(path);
    QString partPath;
    {
        QTemporaryFile part(
            target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        part.setAutoRemove(false);
        if (!part.open())
            fail(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                     .arg(quoted(path), part.errorString()));
        partPath = part.fileName();
    }
    struct RemovePart {
        QString path;
        ~RemovePart() {
            if (!path.isEmpty()) QFile::remove(path);
        }
    } removePart{partPath};

    const QByteArray partName = QFile::encodeName(partPath);
    lxw_workbook_options options{};
    // Rows go to a temporary file as they are written, not into memory.
    options.constant_memory = LXW_TRUE;
    const QByteArray name = sheetName();
    std::unique_ptr<lxw_workbook, WorkbookDiscarder> book(workbook_new_opt(partName.constData(), &options),
                                                          WorkbookDiscarder{name});
    if (!book) fail(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(quoted(path)));
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), name.constData());
    lxw_format* bold = workbook_add_format(book.get());
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book.get());
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(book.get());
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    if (!sheet || !bold || !date || !dateTime)
        fail(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(quoted(path)));

    auto check = [&](lxw_error error) {
        if (error != LXW_NO_ERROR)
            fail(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                     .arg(quoted(path), QString::fromUtf8(lxw_strerror(error))));
    };
    // Widths in characters, from the longest text of each column.
    std::vector<int> widths(columns.size(), 0);
    auto fit = [&](std::size_t c, qsizetype chars) {
        widths[c] = std::max(widths[c], static_cast<int>(std::min<qsizetype>(chars, 1000)));
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const QByteArray title = columns[c].title.toUtf8();
        check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), title.constData(), bold));
        // Bold letters are a little wider.
        fit(c, columns[c].title.size() + columns[c].title.size() / 8 + 1);
    }

    worksheet_freeze_panes(sheet, 1, 0);

    QByteArray utf8;
    ExportOutcome out = walkRows(query, progress, [&](int row) {
        if (row >= kXlsxMaxRows)
            fail(QStringLiteral("A planilha comporta no máximo %L1 linhas; esta lista tem mais. "
                                "Exporte-a para CSV.")
                     .arg(kXlsxMaxRows));
        const auto r = static_cast<lxw_row_t>(row + 1);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const QVariant v = valueOf(query, row, columns[c]);
            if (db::detail::isNullValue(v)) continue;
            const auto col = static_cast<lxw_col_t>(c);
            if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
                const QDateTime dt =
                    v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                // Sheets count days from 1900: earlier dates go out as the grid's text.
                if (dt.isValid() && dt.date().year() >= 1900) {
                    const QTime t = dt.time();
                    const bool withTime = t.hour() || t.minute() || t.second();
                    lxw_datetime when{dt.date().year(), dt.date().month(), dt.date().day(),
                                      t.hour(),         t.minute(),        t.second() + t.msec() / 1000.0};
                    check(worksheet_write_datetime(sheet, r, col, &when, withTime ? dateTime : date));
                    fit(c, withTime ? 19 : 10);
                    continue;
                }
            } else if (isWhole(v) || isFloat(v)) {
                const double d = v.toDouble();
                const bool exact = isFloat(v) ? std::isfinite(d) : std::fabs(d) < kExactInSheet;
                if (exact) {
                    check(worksheet_write_number(sheet, r, col, d, nullptr));
                    fit(c, db::detail::toText(v).size());
                    continue;
                }
            }
            const QString text = sheetText(db::detail::toText(v));
            utf8 = text.toUtf8();
            check(worksheet_write_string(sheet, r, col, utf8.constData(), nullptr));
            // A text of several lines is as wide as its longest line.
            qsizetype longest = 0;
            for (const QStringView lineOfText : QStringView(text).split(QLatin1Char('\n')))
                longest = std::max(longest, lineOfText.size());
            fit(c, longest);
        }
    });
    if (out.cancelled) {
        book.reset();
        return out;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const double width = std::clamp(widths[c] + 2, 6, 60);
        check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                                   nullptr));
    }
    const lxw_error closed = workbook_close(book.release());
    check(closed);
    // QFile::rename does not replace an existing file.
    if (QFile::exists(path) && !QFile::remove(path))
        fail(QStringLiteral("Não foi possível substituir o arquivo \"%1\".").arg(quoted(path)));
    if (!QFile::rename(partPath, path))
        fail(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(quoted(path)));
    removePart.path.clear();
    return out;
}

namespace {

// A progress dialog that appears only once the export has run for a while, and keeps the screen
// answering while it shows.
class ExportWatch {
  public:
    ExportWatch(QWidget* parent, int total) : parent_(parent), total_(total) { running_.start(); }
    ~ExportWatch() { delete dialog_.data(); }
    ExportWatch(const ExportWatch&) = delete;
    ExportWatch& operator=(const ExportWatch&) = delete;

    bool operator()(qint64 rows) {
        if (running_.elapsed() < progressDelayMs) return true;
        if (!dialog_) {
            auto* dialog =
                new QProgressDialog(QString(), QStringLiteral("Cancelar"), 0, std::max(total_, 0), parent_);
            dialog->setObjectName(QStringLiteral("ProgressoExportacao"));
            dialog->setWindowTitle(QStringLiteral("Aguarde"));
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setMinimumDuration(0);
            followLanguage(dialog);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog_ = dialog;
            dialog->show();
            lastEvents_.invalidate();
        }
        if (!lastEvents_.isValid() || lastEvents_.elapsed() >= 30) {
            dialog_->setLabelText(QStringLiteral("Exportando a lista: %L1 linhas gravadas.").arg(rows));
            if (total_ > 0) dialog_->setValue(static_cast<int>(std::min<qint64>(rows, total_)));
            QCoreApplication::processEvents();
            lastEvents_.start();
        }
        return !(dialog_ && dialog_->wasCanceled());
    }

  private:
    QWidget* parent_;
    int total_;  // rows of the list when known; 0 when not all read yet
    QElapsedTimer running_;
    QElapsedTimer lastEvents_;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace

void setExportProgressDelay(int milliseconds) { progressDelayMs = milliseconds; }

void exportGrid(DbGrid& grid) {
    db::Query* query = grid.dataSet();
    Interaction& ask = interaction();
    if (!query || !query->active()) {
        ask.message(&grid, MessageIcon::Information,
                    QStringLiteral("A lista não está aberta: não há o que exportar."), Buttons::Ok);
        return;
    }
    const CsvFormat csv = workstationCsvFormat();
    const QString csvFilter = QStringLiteral("CSV (*.csv)");
    const QString xlsxFilter = QStringLiteral("Planilha Excel (*.xlsx)");
    QString chosenFilter = csvFilter;
    QString path = ask.saveFileName(
        &grid,
        QStringLiteral("Exportar lista (CSV: decimais com \"%1\", campos separados por \"%2\")")
            .arg(csv.decimalSeparator)
            .arg(csv.fieldSeparator),
        QStringLiteral("lista.csv"), csvFilter + QStringLiteral(";;") + xlsxFilter, &chosenFilter);
    if (path.isEmpty()) return;

    const QString suffix = QFileInfo(path).suffix().toLower();
    ExportFormat format = chosenFilter == xlsxFilter ? ExportFormat::Xlsx : ExportFormat::Csv;
    if (suffix == QLatin1String("csv"))
        format = ExportFormat::Csv;
    else if (suffix == QLatin1String("xlsx"))
        format = ExportFormat::Xlsx;
    else if (suffix.isEmpty())
        path += format == ExportFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");

    const std::vector<ExportColumn> columns = shownColumns(grid);
    ExportOutcome out;
    {
        ExportWatch watch(grid.window(), query->allFetched() ? query->fetchedCount() : 0);
        const ExportProgress progress = [&watch](qint64 rows) { return watch(rows); };
        out = format == ExportFormat::Xlsx ? writeXlsx(*query, columns, path, progress)
                                           : writeCsv(*query, columns, path, csv, progress);
    }
    // The rows read for the file are the grid's as well.
    grid.gridModel()->syncRows();
    if (out.cancelled) {
        ask.message(
            &grid, MessageIcon::Warning,
            QStringLiteral("Exportação cancelada. O arquivo \"%1\" não foi gravado.").arg(quoted(path)),
            Buttons::Ok);
        return;
    }
    ask.message(&grid, MessageIcon::Information,
                QStringLiteral("Exportação concluída: %L1 linha(s) gravada(s) em \"%2\".")
                    .arg(out.rows)
                    .arg(quoted(path)),
                Buttons::Ok);
}

}  // namespace ui
