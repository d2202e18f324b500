#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/UpdateSql.h"

namespace requisitions {

// The statements of the requisition list window: the list itself (plain, or with write-off in use)
// and the row statements its main query writes through. This file is the one place they live.

// Marker lines: the situation conditions follow the first; filters and orderings are placed behind
// the second, which ends both list statements.
inline constexpr const char* kSituationMarker = "/* filtro situacao */";
inline constexpr const char* kFilterMarker = "/*FILTRO*/";

// The list when write-off is not in use. Parameters: CODIGO_EMPRESA (0 = every company) and the
// situation switches AGUARDANDO, APROVADA, NAO_APROVADA, EM_COMPRA, COMPRADA ("S" on, "N" off).
const QStringList& plainListStatement();
// The list when write-off is in use: as the plain one with BAIXADA added, and every other situation
// limited to requisitions not written off.
const QStringList& writeOffListStatement();

// The situation switches of each list statement, in check-box order.
const QStringList& plainListSituations();
const QStringList& writeOffListSituations();

// Row statements of the list's cached updates. Parameters are named after the fields of the row;
// OLD_ANO_SOLICITACAO and OLD_NUMERO_SOLICITACAO carry the key as it was read.
const QStringList& insertRequisitionStatement();
const QStringList& updateRequisitionStatement();
const QStringList& deleteRequisitionStatement();

// The stock panel of the detail window: one row of nine figures for a material. Parameters:
// codigo_almoxarifado (0 = the stock row's or the material's warehouse), codigo_material,
// data_solicitacao (the requisition's day), codigo_empresa, ano_solicitacao, numero_solicitacao.
const QStringList& stockPanelStatement();

// The three row statements as the update object of the list's main query.
db::UpdateSql requisitionUpdateSql();

}  // namespace requisitions
