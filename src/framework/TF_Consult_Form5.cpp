#include "framework/TF_Consult_Form5.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QToolBar>
#include <QToolButton>

#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/WaitCursor.h"

namespace framework {

namespace {

const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");

}  // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent) {
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolBar1->addSeparator();
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"));
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = addToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = addToolButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"));
    // A widget in a tool bar is hidden through the tool bar's item for it.
    b_graficoAction = ToolBar1->actions().constLast();
    b_graficoAction->setVisible(false);

    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
}

TF_Consult_Form5::~TF_Consult_Form5() { ui::releaseChildren(this); }

QPrintDialog* TF_Consult_Form5::PrintDialog1() {
    if (!printDialog_) {
        printDialog_ = new QPrintDialog(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return printDialog_;
}

void TF_Consult_Form5::B_LocalizaClick() {
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == this)
        focused->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(ui::DbGrid* grid, int column) {
    ui::WaitCursor wait;
    const QString fieldName = grid->gridModel()->fieldNameOf(column);
    db::Query* query = grid->dataSet();
    if (!query || fieldName.isEmpty()) return;

    QStringList sql = query->sql();
    // The last line carrying the marker (a line containing it, not only equal to it).
    qsizetype marker = -1;
    for (qsizetype i = sql.size() - 1; i >= 0 && marker < 0; --i)
        if (sql[i].contains(kOrderByMarker)) marker = i;
    if (marker > 0) {
        sql.erase(sql.begin() + marker, sql.end());
    } else {
        sql << kWhereMarker;
    }
    sql << kOrderByMarker;
    QString quoted = fieldName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    sql << QStringLiteral("ORDER BY \"%1\"").arg(quoted);
    query->setSql(sql);  // closes the query
    query->open();
}

void TF_Consult_Form5::bindTitleClick(ui::DbGrid* grid) {
    ui::connectGuarded(grid, &ui::DbGrid::titleClicked, this,
                       [this, grid](int column) { CliqueTitulo(grid, column); });
}

}  // namespace framework
