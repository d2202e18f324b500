#pragma once

// The row generators behind fillDemoData, exposed so that a benchmark can insert exactly the same
// rows with its own raw bulk insert and compare the two.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/Schema.h"

namespace server {

// The demo data is dated against the day after DemoOptions::lastDay (not the clock), so one seed
// and one day always give the same rows: requisitions fall in the year before it, stock movements
// in the eighteen months before it. This is that day for the default last day.
inline constexpr std::string_view kDemoBaseDate = "2026-12-01 00:00:00";

// One requisition row of DUDEV_MAT.SOLICITACAO_COMPRA, every column except the identifier the
// database fills. Dates are in the stored form.
struct DemoRequisition {
    std::int64_t anoSolicitacao = 0;
    std::int64_t numeroSolicitacao = 0;
    std::optional<std::int64_t> codigoObjetoCusto;
    std::int64_t codigoMaterial = 0;
    std::optional<std::int64_t> anoProcesso;
    std::optional<std::int64_t> numeroProcesso;
    std::string data;
    double quantidade = 0;
    std::optional<std::string> previsaoEntrega;
    std::optional<std::string> aprovado;
    std::optional<std::string> autorizante;
    std::optional<std::string> marca;
    std::optional<std::int64_t> codigoUsuario;
    std::int64_t tipo = 1;
    std::int64_t forma = 1;
    std::optional<std::int64_t> codigoObjetoCustoOrcamento;
    std::optional<std::int64_t> codigoEmpenho;
    std::optional<std::string> observacao;
    std::optional<std::int64_t> codigoFuncionario;
    std::optional<std::string> usoInterno;
    std::optional<std::string> codigoUnidadeMedida;
    std::int64_t codigoEmpresa = 0;
    std::optional<std::string> dataAprovacao;
    std::int64_t prioridade = 0;
    std::optional<std::int64_t> codigoAlmoxarifado;
    std::optional<std::int64_t> sequencialOrdemServico;
    std::optional<std::string> dataBaixa;
    std::optional<std::string> usuarioBaixa;
    std::optional<std::int64_t> idItemCompra;
    std::optional<std::int64_t> idSolicitacaoLote;
    std::optional<std::int64_t> codigoAntigo;
    std::optional<std::string> bkUsuario;
    std::optional<std::string> usuarioRedirecionamento;
    std::optional<std::string> dataRedirecionamento;
};

// One row of DUDEV_MAT.MOVIMENTO_ESTOQUE.
struct DemoMovement {
    std::int64_t idMovimento = 0;
    std::int64_t codigoMaterial = 0;
    std::int64_t codigoAlmoxarifado = 0;
    char data[20] = {};  // stored date form, NUL-terminated
    char tipo = 'E';     // 'E' in, 'S' out
    std::int64_t quantidade = 0;
    double valorUnitario = 0;
};

// The columns bindDemoRequisition binds, in order (?1 .. ?n), and the table's SQLite name.
inline constexpr std::string_view kDemoRequisitionTable = "DUDEV_MAT__SOLICITACAO_COMPRA";
std::span<const std::string_view> demoRequisitionColumns();
// "INSERT INTO <table> (<columns>) VALUES (?1, ..., ?n)"
std::string demoRequisitionInsertSql();
// Binds every column of the row to the statement's parameters 1..n without copying: the row must
// outlive the statement's next step.
void bindDemoRequisition(sqlite3_stmt* stmt, const DemoRequisition& row);

inline constexpr std::string_view kDemoMovementTable = "DUDEV_MAT__MOVIMENTO_ESTOQUE";
std::span<const std::string_view> demoMovementColumns();
std::string demoMovementInsertSql();
void bindDemoMovement(sqlite3_stmt* stmt, const DemoMovement& row);

// Every requisition (options.requisitions of them) and every stock movement (options.movements,
// or ten per requisition) fillDemoData inserts for these options, in insertion order. The rows
// depend only on the options (seed and counts), never on the database.
void forEachDemoRequisition(const DemoOptions& options,
                            const std::function<void(const DemoRequisition&)>& sink);
void forEachDemoMovement(const DemoOptions& options, const std::function<void(const DemoMovement&)>& sink);

}  // namespace server
