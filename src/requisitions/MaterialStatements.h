#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace requisitions {

// The statements of the requisition's material and warehouse fields and of the pending
// requisitions of a material. Every value is bound; the only text that varies is the choice of
// fixed conditions.

// Whether a warehouse is acceptable for a requisition. Parameters: codigo_empresa,
// codigo_material (0 = any material), codigo_almoxarifado. Columns: NOME, CODIGO_ALMOXARIFADO,
// ATIVO.
const QStringList& warehouseCheckStatement();

// The material as the user may request it: family, group, code, standard warehouse, direct
// application, material type and stock row state, one row per combination. Parameters:
// COD_MATERIAL, and COD_ALMOXARIFADO when `comAlmoxarifado`. `soEstoque` leaves out materials
// for direct application (a stock requisition).
QStringList materialCheckStatement(bool soEstoque, bool comAlmoxarifado);

// The materials the user may request and that are not blocked, for the lookup: "Código",
// "Descrição". The lookup dialog takes a finished text: the warehouse, when given, is written into
// it as the whole number it was converted to.
QString materialLookupStatement(bool soEstoque, std::optional<qint64> almoxarifado);

// Direct application and type of a material. Parameter cod_material.
const QStringList& applicationTypeStatement();

// The company's warehouses with an active stock row (of the material, when there is one), for the
// lookup: "Nome", "Almoxarifado". The codes are written into the text as numbers.
QString warehouseLookupStatement(double codigoEmpresa, std::optional<double> codigoMaterial);

// Whether the delivery date comes from the material's lead time.
const QStringList& leadTimeConfigStatement();

// A material's lead time in days. Parameter material.
const QStringList& leadTimeStatement();

// The stock panel's figures computed as the panel's own statement computes them, for a material
// without an active stock row in the warehouse concerned: the stock row's limits give way to the
// material's, and the consumption is that of the company of the material's standard warehouse.
// Same parameters and columns as the panel's statement.
const QStringList& stockPanelWithoutStockRowStatement();

// The monthly consumption chart of the stock panel, one row: PRIMEIRO_MES (the first of the twelve
// whole months before the server's current month), ESTOQUE_MINIMO and ESTOQUE_MAXIMO as the panel
// shows them, then MES_01 to MES_12, the quantity issued in each month, oldest first, for the
// company the panel counts consumption for (that of the material's standard warehouse).
// Parameters codigo_almoxarifado (0 = the material's standard warehouse) and codigo_material. No
// row when the material does not exist.
const QStringList& consumptionChartStatement();

// The requisitions of a material still waiting to be purchased, one row per requisition with its
// open quantity: CODIGO_EMPRESA, DATA, ANO_SOLICITACAO, NUMERO_SOLICITACAO, QUANTIDADE. Parameters
// p_codigo_material, p_codigo_empresa and p_codigo_almoxarifado (0 = any), p_data_base (a day),
// p_ano_solicitacao, p_numero_solicitacao (the requisition being edited). `baixaEmUso` chooses
// the form for write-off in use.
const QStringList& pendingRequisitionsStatement(bool baixaEmUso);

}  // namespace requisitions
