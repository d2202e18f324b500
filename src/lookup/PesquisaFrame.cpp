/*
 * Assembles the widgets of a lookup dialog and turns the choices made in them into a search
 * condition. addPesquisaGrid places its grid in the client and layout that buildPesquisaFrame
 * returned, so the frame must be built first. fitColumnsToData measures rows the grid's model
 * holds, which makes it a step for after the query is open. chosenCondition leaves the SQL itself
 * to operatorAt and searchCondition.
 */
#include "lookup/PesquisaFrame.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "framework/TF_Global_Form.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"

namespace lookup {

PesquisaFrame buildPesquisaFrame(QDialog& dialog, const QString& objectName, QSize clientSize) {
    dialog.setObjectName(objectName);
    const framework::detail::ToolBarFrame frame = framework::detail::buildToolBarFrame(&dialog);
    dialog.setWindowTitle(QStringLiteral("Pesquisa "));
    // setWindowFlags replaces the whole set, so only these hints remain. In Qt it also hides a
    // visible window, hence the dialog is built before it is shown.
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    dialog.resize(clientSize);
    ui::followLanguage(&dialog);

    PesquisaFrame out;
    out.toolBar = frame.toolBar;
    out.ok =
        framework::detail::addToolButton(frame.toolBar, QStringLiteral("B_OK"), QStringLiteral("&OK"), {});
    out.cancela = framework::detail::addToolButton(frame.toolBar, QStringLiteral("B_Cancela"),
                                                   QStringLiteral("&Cancela"), {});
    out.client = frame.client;
    out.layout = new QVBoxLayout(frame.client);
    out.layout->setContentsMargins(6, 6, 6, 6);
    out.layout->setSpacing(6);
    return out;
}

PesquisaGrid addPesquisaGrid(QDialog& dialog, const PesquisaFrame& frame, db::Query* query) {
    PesquisaGrid out;
    out.source = new ui::DataSource(query, &dialog);
    out.source->setObjectName(QStringLiteral("DataSource1"));
    out.grid = new ui::DbGrid(frame.client);
    out.grid->setObjectName(QStringLiteral("DBGrid1"));
    out.grid->setRowSelect(true);
    QHeaderView* titles = out.grid->horizontalHeader();
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    // The columns fit their data (fitColumnsToData); the last one also takes what is left, so
    // that no empty strip stays beside it.
    titles->setStretchLastSection(true);
    out.grid->setDataSource(out.source);
    frame.layout->addWidget(out.grid, 1);
    return out;
}

void fitColumnsToData(ui::DbGrid& grid) {
    ui::GridModel* model = grid.gridModel();
    // Bounds both steps: one more chunk is fetched only while fewer than 50 rows are loaded, and
    // no more than 50 are measured even if that chunk brings more.
    constexpr int kRowsLookedAt = 50;
    // The query has read its first row when it opened; the first page comes with one chunk.
    if (model->rowCount() < kRowsLookedAt && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    constexpr int kPadding = 14;
    const QFontMetrics cells(grid.font());
    const QFontMetrics titles(grid.horizontalHeader()->font());
    // A window 900 pixels wide allows columns of 600; the floor of 60 keeps them usable in a very
    // narrow window.
    const int widest = std::max(60, grid.window()->width() * 2 / 3);
    const int rows = std::min(model->rowCount(), kRowsLookedAt);
    for (int column = 0; column < model->columnCount(); ++column) {
        // Starting from the title keeps it readable when the column has no rows or only short
        // texts. Titles are measured with the header's own font, since bold text runs wider.
        int width = titles.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) + kPadding;
        for (int row = 0; row < rows; ++row)
            width = std::max(width,
                             cells.horizontalAdvance(model->index(row, column).data().toString()) + kPadding);
        grid.setColumnWidth(column, std::min(width, widest));
    }
}

LetterCase checkedLetterCase(const QRadioButton& minuscula, const QRadioButton& identico) {
    if (minuscula.isChecked()) return LetterCase::Lower;
    if (identico.isChecked()) return LetterCase::Identical;
    return LetterCase::Upper;
}

Condition chosenCondition(const QComboBox& columns, const QComboBox& operators,
                          std::span<const Operator> operatorList, LetterCase mode, const QString& word) {
    // The combo box counts from 0 and gives -1 for no choice, while operatorAt counts from 1. The
    // first item thus becomes position 1, and no choice becomes 0, which yields nullopt.
    const std::optional<Operator> op = operatorAt(operatorList, operators.currentIndex() + 1);
    if (columns.currentIndex() < 0 || !op)
        throw db::DatabaseError("Escolha a coluna e o operador da pesquisa.");
    return searchCondition(columns.currentText(), *op, mode, word);
}

QueryClosedAfter::~QueryClosedAfter() {
    // Destructors are noexcept by default, so an exception escaping from close() would end the
    // program.
    try {
        query_->close();
    } catch (...) {
        // Nothing of the lookup's own runs before the query closes; the lookup's outcome stands.
    }
}

}  // namespace lookup
