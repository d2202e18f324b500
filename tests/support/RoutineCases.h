#pragma once

// Rows and expectations of the server routines' tests, shared by the embedded engine's tests and
// PostgreSQL's, so that both engines answer the same calls on the same rows. Calls are written as
// the module writes them (SCHEMA.PACKAGE.ROUTINE); numbers as text, whole results without a point;
// nullopt is NULL.

#include <optional>
#include <string>
#include <vector>

namespace routine_cases {

struct Case {
    std::string call;
    std::optional<std::string> expected;
};

// Warehouses 10 and 11 belong to company 1, 20 to company 2.
struct Warehouse {
    int warehouse, company;
};
inline const std::vector<Warehouse> kWarehouses = {{10, 1}, {11, 1}, {20, 2}};

struct Movement {
    int material, warehouse;
    const char* date;
    const char* type;
    const char* quantity;
};
inline const std::vector<Movement> kMovements = {
    {100, 10, "2026-01-05 08:00:00", "E", "50"},
    {100, 10, "2026-01-20 10:00:00", "S", "7.5"},
    {100, 10, "2026-02-10 12:00:00", "S", "0.1"},
    {100, 10, "2026-02-10 12:00:01", "S", "0.2"},  // 0.1 + 0.2 is not 0.3 in binary
    {100, 11, "2026-02-15 00:00:00", "S", "4"},
    {100, 20, "2026-02-15 00:00:00", "S", "1000"},  // another company's warehouse
    {200, 10, "2026-02-15 00:00:00", "S", "300"},   // another material
    {100, 10, "2026-03-01 00:00:00", "S", "2"},
    {100, 10, "2026-03-31 23:59:59", "E", "5"},
    {100, 11, "2025-12-31 23:59:59", "S", "100"},  // the month before the quarter
    {100, 11, "2026-04-01 00:00:00", "S", "100"},  // the month of the date itself
};

inline const std::vector<Case> kStockCases = {
    // Ins minus outs of the material in the warehouse up to the moment, inclusive.
    {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-02-10 12:00:00')", "42.4"},
    {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-02-10 12:00:01')", "42.2"},
    {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-12-31 00:00:00')", "45.2"},
    {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2025-12-31 00:00:00')", "0"},
    {"dudev_mat.estoque_atual_almoxarifado(100, 11, '2026-03-01 00:00:00')", "-104"},
    {"dudev_mat.estoque_atual_almoxarifado(100.0, 10, '2026-01-31')", "42.5"},
    {"dudev_mat.estoque_atual_almoxarifado(100, 10, null)", std::nullopt},
    // Outs in the company's warehouses between two moments, both inclusive.
    {"dudev_mat.saidas(100, '2026-02-10 12:00:00', '2026-02-15 00:00:00', 1)", "4.3"},
    {"dudev_mat.saidas(100, '2026-02-10 12:00:01', '2026-02-14 23:59:59', 1)", "0.2"},
    {"dudev_mat.saidas(100, '2026-02-01 00:00:00', '2026-02-28 23:59:59', 2)", "1000"},
    {"dudev_mat.saidas(100, '2026-02-01 00:00:00', '2026-02-28 23:59:59', 3)", "0"},
    // The three whole months before the month of the date: January to March 2026.
    {"dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(100, '2026-04-15 00:00:00', 1)", "4.6"},
    {"dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(100, '2026-04-30 23:59:59', 1)", "4.6"},
    // December 2025 to February 2026, rounded to six decimals.
    {"dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(100, '2026-03-01 00:00:00', 1)", "37.266667"},
    {"dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(100, '2026-02-01 00:00:00', 2)", "0"},
};

struct Requisition {
    int year, number, material, company, warehouse;
    const char* date;
    const char* quantity;
    std::optional<std::string> approved, item, writtenOff;
};
inline const std::vector<Requisition> kRequisitions = {
    {2026, 1, 100, 1, 10, "2026-03-01 09:00:00", "1", "S", {}, {}},    // counts
    {2026, 2, 100, 1, 11, "2026-03-10 15:00:00", "2", "P", {}, {}},    // counts: same day
    {2026, 3, 100, 1, 10, "2026-03-11 00:00:00", "4", "S", {}, {}},    // after the date
    {2026, 4, 100, 1, 10, "2026-03-01 00:00:00", "8", "N", {}, {}},    // not approved
    {2026, 5, 100, 1, 10, "2026-03-01 00:00:00", "16", "S", {}, {}},   // the one being edited
    {2025, 5, 100, 1, 10, "2025-03-01 00:00:00", "32", "S", {}, {}},   // same number, other year
    {2026, 7, 100, 1, 10, "2026-03-01 00:00:00", "64", "S", "1", {}},  // already bought
    {2026, 8, 100, 1, 10, "2026-03-01 00:00:00", "128", "S", {}, "2026-03-02 00:00:00"},  // written off
    {2026, 9, 100, 2, 10, "2026-03-01 00:00:00", "256", "S", {}, {}},                     // other company
    {2026, 10, 200, 1, 10, "2026-03-01 00:00:00", "512", "S", {}, {}},                    // other material
    {2026, 11, 100, 1, 10, "2026-03-01 00:00:00", "1024", {}, {}, {}},                    // undecided
};

inline const std::vector<Case> kPendingCases = {
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, 0, 1, '2026-03-10 00:00:00', 2026, 5)",
     "35"},
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, 10, 1, '2026-03-10 00:00:00', 2026, 5)",
     "33"},
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, 11, 1, '2026-03-10 00:00:00', 2026, 5)",
     "2"},
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, null, 1, '2026-03-10 00:00:00', 2026, 5)",
     "35"},
    // A requisition not yet numbered.
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, 0, 1, '2026-03-10 00:00:00', null, null)",
     "51"},
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, 0, 1, '2026-03-11 00:00:00', 2026, 5)",
     "39"},
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, 0, 2, '2026-03-10 00:00:00', 2026, 5)",
     "256"},
    {"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(100, 0, 3, '2026-03-10 00:00:00', 2026, 5)",
     "0"},
};

struct Order {
    int year, number, company;
    const char* date;
    const char* situation;
};
inline const std::vector<Order> kOrders = {
    {2026, 1, 1, "2026-02-01 00:00:00", "F"}, {2026, 2, 1, "2026-03-10 18:00:00", "F"},
    {2025, 9, 1, "2026-03-10 18:00:00", "F"}, {2026, 3, 1, "2026-03-11 00:00:00", "A"},
    {2026, 4, 2, "2026-03-09 00:00:00", "A"}, {2026, 5, 1, "2026-03-05 00:00:00", "A"}};

struct OrderItem {
    int year, number, material;
    const char* quantity;
    const char* received;
    const char* price;
};
inline const std::vector<OrderItem> kOrderItems = {
    {2026, 1, 100, "5", "5", "10"},  {2026, 2, 100, "5", "5", "12"},  // latest on the day
    {2025, 9, 100, "5", "5", "11"},                                   // same moment, older order
    {2026, 3, 100, "10", "4", "99"},                                  // after the date; open
    {2026, 4, 100, "50", "0", "55"},                                  // other company; open
    {2026, 5, 200, "7", "0", "77"},                                   // other material; open
    {2026, 5, 100, "3", "0", "13.5"}};                                // open

inline const std::vector<Case> kPurchaseCases = {
    {"dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(100, '2026-03-10 00:00:00', 1)", "12"},
    {"dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(100, '2026-03-09 00:00:00', 1)", "13.5"},
    {"dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(100, '2026-02-15 00:00:00', 1)", "10"},
    {"dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(100, '2026-01-01 00:00:00', 1)", std::nullopt},
    {"dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(100, '2026-12-31 00:00:00', 2)", "55"},
    {"coalesce(dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(300, '2026-12-31 00:00:00', 1), 0)", "0"},
    // Open orders of the company: (10 - 4) + (3 - 0); closed ones and company 2's do not count.
    {"dudev_mat.pkg_ordem_compra.quantidade_pendente(100, 1)", "9"},
    {"dudev_mat.pkg_ordem_compra.quantidade_pendente(100, 2)", "50"},
    {"dudev_mat.pkg_ordem_compra.quantidade_pendente(100, 3)", "0"},
    {"dudev_mat.pkg_ordem_compra.quantidade_pendente(200.0, 1)", "7"},
};

// Accounts (identifier, number, company, parent): 1 <- 2 <- 3.
struct Account {
    int id, number, company;
    std::optional<std::string> parent;
};
inline const std::vector<Account> kAccounts = {{1, 500, 1, std::nullopt}, {2, 501, 1, "1"}, {3, 1, 1, "2"}};

inline const std::vector<Case> kChildrenCases = {
    {"DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(1)", "1"},
    {"DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(2.0)", "1"},
    {"DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(3)", "0"},
    {"DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(500)", "0"},  // 500 is an account number, not an id
    {"DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(null)", "0"},
};

}  // namespace routine_cases
