#include "server/Schema.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/SchemaSql.h"
#include "server/SequenceStore.h"
#include "server/Users.h"

namespace server {

using schema_detail::exec;
using schema_detail::IndexDef;
using schema_detail::Savepoint;
using schema_detail::Stmt;

namespace {

// Dates are stored as text in one fixed form so that they compare and sort correctly; a date
// written in any other form would silently compare wrong, so the column refuses it.
constexpr std::string_view kDateGlob =
    "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]";

std::string dateCol(std::string_view name) {
    std::string n(name);
    return n + " DATE CHECK (" + n + " IS NULL OR " + n + " GLOB '" + std::string(kDateGlob) + "')";
}

std::string textMax(std::string_view name, int chars) {
    std::string n(name);
    return n + " TEXT CHECK (length(" + n + ") <= " + std::to_string(chars) + ")";
}

std::string table(std::string_view name, const std::vector<std::string>& parts,
                  std::string_view options = {}) {
    std::string sql = "CREATE TABLE " + std::string(name) + " (\n    ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) sql += ",\n    ";
        sql += parts[i];
    }
    sql += "\n)";
    if (!options.empty()) sql += " " + std::string(options);
    return sql;
}

// Small lookup tables keyed by text or by two columns are stored in key order (no rowid), so the
// requisition view finds each row with one lookup instead of an index lookup plus a table lookup.
constexpr std::string_view kClustered = "WITHOUT ROWID";

std::vector<std::string> tableStatements() {
    std::vector<std::string> s;

    // --- engine catalogue (not Oracle objects) -------------------------------------------------
    s.push_back(table("ENGINE_SEQUENCE", {"NAME TEXT PRIMARY KEY", "START_WITH INTEGER NOT NULL DEFAULT 1",
                                          "KEY_TABLE TEXT", "KEY_COLUMN TEXT"}));
    s.push_back(table("ENGINE_ROLE", {"NAME TEXT PRIMARY KEY", "PASSWORD_HASH TEXT"}));
    s.push_back(table("DUAL", {"DUMMY TEXT"}));

    // --- DUDEV ------------------------------------------------------------------------------------
    s.push_back(table("DUDEV__DUDEV_SESSION", {"NAME TEXT", "N_VALUE NUMERIC", "C_VALUE TEXT"}));
    s.push_back(
        table("DUDEV__CONFIG_DUDEV",
              {"UTILIZA_BAIXA_SOLICIT_COMPRA NUMERIC DEFAULT 0", "UTILIZA_GRUPO_CONTAS NUMERIC DEFAULT 0",
               "PLANO_CONTAS_UNIFICADO NUMERIC DEFAULT 0", "UTILIZA_LEAD_TIME NUMERIC DEFAULT 0",
               "DATA_SOLICITACAO_COMPRA NUMERIC DEFAULT 1", "UTILIZA_REPLICACAO_DADOS NUMERIC DEFAULT 0",
               "CONTABILIZACAO_ONLINE NUMERIC DEFAULT 0"}));
    s.push_back(
        table("DUDEV__USUARIO",
              {"USUARIO TEXT PRIMARY KEY NOT NULL", "SENHA_HASH TEXT", "NO_INSERT NUMERIC NOT NULL DEFAULT 0",
               "NO_UPDATE NUMERIC NOT NULL DEFAULT 0", "NO_DELETE NUMERIC NOT NULL DEFAULT 0"}));
    // No foreign key to the companies: rights may be granted before a company is registered.
    s.push_back(table("DUDEV__USUARIO_EMPRESA",
                      {"USUARIO TEXT NOT NULL REFERENCES DUDEV__USUARIO (USUARIO) ON DELETE CASCADE "
                       "ON UPDATE CASCADE",
                       "CODIGO_EMPRESA NUMERIC NOT NULL", "PRIMARY KEY (USUARIO, CODIGO_EMPRESA)"}));
    s.push_back(table("DUDEV__MENSAGEM_ERRO", {"PADRAO TEXT NOT NULL", "MENSAGEM TEXT NOT NULL"}));

    // --- DUDEV_FIS: companies and chart of accounts ----------------------------------------------
    s.push_back(table("DUDEV_FIS__EMPRESA",
                      {"CODIGO_EMPRESA INTEGER PRIMARY KEY", "RAZAO_SOCIAL TEXT", "LOGOTIPO BLOB"}));
    s.push_back(
        table("DUDEV_FIS__FILIAL",
              {"CODIGO_EMPRESA NUMERIC NOT NULL REFERENCES DUDEV_FIS__EMPRESA (CODIGO_EMPRESA)",
               "CODIGO_EMPRESA_FILIAL NUMERIC NOT NULL REFERENCES DUDEV_FIS__EMPRESA (CODIGO_EMPRESA)",
               "PRIMARY KEY (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL)"}));
    s.push_back(table("DUDEV_FIS__CONTA_CONTABIL",
                      {"CODIGO_CONTA_CONTABIL INTEGER PRIMARY KEY", "CONTA NUMERIC",
                       "CODIGO_EMPRESA NUMERIC REFERENCES DUDEV_FIS__EMPRESA (CODIGO_EMPRESA)",
                       "POSSUI_CENTRO_CUSTO NUMERIC DEFAULT 0", "DESCRICAO TEXT",
                       "CODIGO_CONTA_CONTABIL_PAI NUMERIC REFERENCES DUDEV_FIS__CONTA_CONTABIL "
                       "(CODIGO_CONTA_CONTABIL)"}));
    s.push_back(table("DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO",
                      {"CODIGO_CONTA_CONTABIL NUMERIC NOT NULL REFERENCES DUDEV_FIS__CONTA_CONTABIL "
                       "(CODIGO_CONTA_CONTABIL)",
                       "CODIGO_OBJETO_CUSTO NUMERIC NOT NULL REFERENCES DUDEV_GER__OBJETO_CUSTO "
                       "(CODIGO_OBJETO_CUSTO)",
                       "PRIMARY KEY (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO)"}));
    // Written by the accounting routines from the session's memory; no keys, so that whatever a
    // failed posting recorded can always be stored.
    s.push_back(table("DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO",
                      {"CODIGO_EMPRESA NUMERIC", dateCol("DATA"), "CHAVE TEXT", "ESPECIE TEXT",
                       "DOCUMENTO TEXT", "DESCRICAO_ERRO TEXT"}));

    // --- DUDEV_GER: commitments and cost objects ---------------------------------------------------
    s.push_back(table("DUDEV_GER__OBJETO_CUSTO", {"CODIGO_OBJETO_CUSTO INTEGER PRIMARY KEY", "DESCRICAO TEXT",
                                                  "ATIVO NUMERIC DEFAULT 1"}));
    s.push_back(
        table("DUDEV_GER__GRUPO_EMPENHO", {"CODIGO_GRUPO_EMPENHO INTEGER PRIMARY KEY", "DESCRICAO TEXT"}));
    s.push_back(
        table("DUDEV_GER__EMPENHO", {"CODIGO_EMPENHO INTEGER PRIMARY KEY", "DESCRICAO TEXT",
                                     "ATIVO NUMERIC DEFAULT 1", "TIPO_EMPENHO_FINANCEIRO NUMERIC DEFAULT 1",
                                     "CODIGO_GRUPO_EMPENHO NUMERIC REFERENCES DUDEV_GER__GRUPO_EMPENHO "
                                     "(CODIGO_GRUPO_EMPENHO)"}));
    s.push_back(table(
        "DUDEV_GER__OBJETO_CUSTO_FUNCIONARIO",
        {"CODIGO_OBJETO_CUSTO NUMERIC NOT NULL REFERENCES DUDEV_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO)",
         "CODIGO_FUNCIONARIO NUMERIC NOT NULL REFERENCES DUDEV_RH__FUNCIONARIO (CODIGO_FUNCIONARIO)",
         "PRIMARY KEY (CODIGO_FUNCIONARIO, CODIGO_OBJETO_CUSTO)"}));

    // --- DUDEV_RH, DUDEV_MAN ----------------------------------------------------------------------
    s.push_back(table("DUDEV_RH__FUNCIONARIO",
                      {"CODIGO_FUNCIONARIO INTEGER PRIMARY KEY", "NOME TEXT", "USERNAME TEXT",
                       "CODIGO_OBJETO_CUSTO NUMERIC REFERENCES DUDEV_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO)",
                       "ALTERAR_EMPENHO_SOLICIT_COMPRA NUMERIC DEFAULT 0"}));
    s.push_back(
        table("DUDEV_MAN__ORDEM_SERVICO",
              {"SEQUENCIAL_ORDEM_SERVICO INTEGER PRIMARY KEY", "DESCRICAO_ORDEM_SERVICO TEXT",
               dateCol("DATA_ABERTURA"), dateCol("DATA_PRE_ENCERRAMENTO"), dateCol("DATA_ENCERRAMENTO")}));

    // --- DUDEV_MAT: materials ---------------------------------------------------------------------
    s.push_back(table("DUDEV_MAT__FAMILIA", {"CODIGO_FAMILIA INTEGER PRIMARY KEY", "NOME TEXT"}));
    s.push_back(table(
        "DUDEV_MAT__GRUPO",
        {"CODIGO_FAMILIA NUMERIC NOT NULL REFERENCES DUDEV_MAT__FAMILIA (CODIGO_FAMILIA)",
         "CODIGO_GRUPO NUMERIC NOT NULL", "NOME TEXT", "ATIVO NUMERIC DEFAULT 1",
         "CODIGO_EMPENHO NUMERIC REFERENCES DUDEV_GER__EMPENHO (CODIGO_EMPENHO)",
         "CONTA_CONTABIL NUMERIC REFERENCES DUDEV_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL)",
         "PERMITE_TODAS_CONTAS_CONSUMO NUMERIC DEFAULT 0", "PRIMARY KEY (CODIGO_FAMILIA, CODIGO_GRUPO)"},
        kClustered));
    // The user is a database user name as the session reports it (upper case); no key to
    // DUDEV.USUARIO, which only lists the users of the embedded engine.
    s.push_back(
        table("DUDEV_MAT__GRUPO_USUARIO",
              {"CODIGO_FAMILIA NUMERIC NOT NULL", "CODIGO_GRUPO NUMERIC NOT NULL", "USUARIO TEXT NOT NULL",
               "SOLICITA_COMPRA NUMERIC DEFAULT 0", "PRIMARY KEY (CODIGO_FAMILIA, CODIGO_GRUPO, USUARIO)",
               "FOREIGN KEY (CODIGO_FAMILIA, CODIGO_GRUPO) REFERENCES DUDEV_MAT__GRUPO "
               "(CODIGO_FAMILIA, CODIGO_GRUPO)"}));
    s.push_back(table("DUDEV_MAT__GRUPO_OBJETO_EMPENHO",
                      {"CODIGO_FAMILIA NUMERIC NOT NULL", "CODIGO_GRUPO NUMERIC NOT NULL",
                       "CODIGO_EMPENHO NUMERIC NOT NULL REFERENCES DUDEV_GER__EMPENHO (CODIGO_EMPENHO)",
                       "CODIGO_OBJETO_CUSTO NUMERIC REFERENCES DUDEV_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO)",
                       "FOREIGN KEY (CODIGO_FAMILIA, CODIGO_GRUPO) REFERENCES DUDEV_MAT__GRUPO "
                       "(CODIGO_FAMILIA, CODIGO_GRUPO)"}));
    s.push_back(table("DUDEV_MAT__GRUPO_CONTA_CONTABIL",
                      {"CODIGO_FAMILIA NUMERIC NOT NULL", "CODIGO_GRUPO NUMERIC NOT NULL",
                       "CODIGO_EMPRESA NUMERIC NOT NULL",
                       "CONTA_ESTOQUE NUMERIC REFERENCES DUDEV_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL)",
                       "PRIMARY KEY (CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_EMPRESA)",
                       "FOREIGN KEY (CODIGO_FAMILIA, CODIGO_GRUPO) REFERENCES DUDEV_MAT__GRUPO "
                       "(CODIGO_FAMILIA, CODIGO_GRUPO)"}));
    s.push_back(
        table("DUDEV_MAT__IDENTIFICACAO", {"CODIGO_IDENTIFICACAO INTEGER PRIMARY KEY", "DESCRICAO TEXT",
                                           "COMPRA NUMERIC DEFAULT 1", "CONFIRMA NUMERIC DEFAULT 0"}));
    s.push_back(
        table("DUDEV_MAT__UNIDADE_MEDIDA",
              {"CODIGO_UNIDADE_MEDIDA TEXT PRIMARY KEY NOT NULL CHECK (length(CODIGO_UNIDADE_MEDIDA) <= 3)",
               "DESCRICAO TEXT NOT NULL CHECK (length(DESCRICAO) <= 15)"},
              kClustered));
    s.push_back(table("DUDEV_MAT__ALMOXARIFADO",
                      {"CODIGO_ALMOXARIFADO INTEGER PRIMARY KEY",
                       "CODIGO_EMPRESA NUMERIC REFERENCES DUDEV_FIS__EMPRESA (CODIGO_EMPRESA)", "NOME TEXT",
                       "CODIGO_OBJETO_CUSTO NUMERIC REFERENCES DUDEV_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO)",
                       "ATIVO NUMERIC DEFAULT 1"}));
    s.push_back(table("DUDEV_MAT__ENDERECO_ALMOXARIFADO",
                      {"ID_ENDERECO_ALMOXARIFADO INTEGER PRIMARY KEY",
                       "CODIGO_ALMOXARIFADO NUMERIC REFERENCES DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO)",
                       "DESCRICAO TEXT"}));
    s.push_back(table(
        "DUDEV_MAT__MATERIAL",
        {"CODIGO_MATERIAL INTEGER PRIMARY KEY", "NOME TEXT", "CODIGO_FAMILIA NUMERIC", "CODIGO_GRUPO NUMERIC",
         "CODIGO_UNIDADE_MEDIDA TEXT CHECK (length(CODIGO_UNIDADE_MEDIDA) <= 3) REFERENCES "
         "DUDEV_MAT__UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA)",
         "CODIGO_IDENTIFICACAO NUMERIC REFERENCES DUDEV_MAT__IDENTIFICACAO (CODIGO_IDENTIFICACAO)",
         "CODIGO_ALMOXARIFADO NUMERIC REFERENCES DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO)",
         "APLICACAO_DIRETA NUMERIC DEFAULT 0", "TIPO_MATERIAL TEXT", dateCol("DATA_VISTO"),
         "LEAD_TIME NUMERIC", "ESTOQUE_MINIMO NUMERIC", "ESTOQUE_MAXIMO NUMERIC",
         "FOREIGN KEY (CODIGO_FAMILIA, CODIGO_GRUPO) REFERENCES DUDEV_MAT__GRUPO (CODIGO_FAMILIA, "
         "CODIGO_GRUPO)"}));
    s.push_back(table(
        "DUDEV_MAT__CONVERSAO_UNIDADE",
        {"CODIGO_MATERIAL NUMERIC NOT NULL REFERENCES DUDEV_MAT__MATERIAL (CODIGO_MATERIAL)",
         "UNIDADE_MEDIDA_CONVERSAO TEXT NOT NULL CHECK (length(UNIDADE_MEDIDA_CONVERSAO) <= 3) REFERENCES "
         "DUDEV_MAT__UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA)",
         "FATOR_CONVERSAO NUMERIC DEFAULT 1", "UNIDADE_DEFAULT NUMERIC DEFAULT 0",
         "PRIMARY KEY (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO)"}));
    s.push_back(table("DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL",
                      {"CODIGO_MATERIAL NUMERIC NOT NULL REFERENCES DUDEV_MAT__MATERIAL (CODIGO_MATERIAL)",
                       dateCol("DATA"), "TIPO TEXT"}));
    s.push_back(table(
        "DUDEV_MAT__ESTOQUE",
        {"CODIGO_MATERIAL NUMERIC NOT NULL REFERENCES DUDEV_MAT__MATERIAL (CODIGO_MATERIAL)",
         "CODIGO_ALMOXARIFADO NUMERIC NOT NULL REFERENCES DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO)",
         "ID_ENDERECO_ALMOXARIFADO NUMERIC REFERENCES DUDEV_MAT__ENDERECO_ALMOXARIFADO "
         "(ID_ENDERECO_ALMOXARIFADO)",
         "ATIVO NUMERIC DEFAULT 1", "ESTOQUE_MINIMO NUMERIC", "ESTOQUE_MAXIMO NUMERIC",
         "PRIMARY KEY (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO)"}));
    s.push_back(table(
        "DUDEV_MAT__MOVIMENTO_ESTOQUE",
        {"ID_MOVIMENTO INTEGER PRIMARY KEY",
         "CODIGO_MATERIAL NUMERIC NOT NULL REFERENCES DUDEV_MAT__MATERIAL (CODIGO_MATERIAL)",
         "CODIGO_ALMOXARIFADO NUMERIC NOT NULL REFERENCES DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO)",
         dateCol("DATA") + " NOT NULL", "TIPO TEXT NOT NULL CHECK (TIPO IN ('E', 'S'))",
         "QUANTIDADE NUMERIC NOT NULL DEFAULT 0", "VALOR_UNITARIO NUMERIC"}));
    s.push_back(table("DUDEV_MAT__ORDEM_COMPRA",
                      {"ANO_ORDEM_COMPRA NUMERIC NOT NULL", "NUMERO_ORDEM_COMPRA NUMERIC NOT NULL",
                       "CODIGO_EMPRESA NUMERIC REFERENCES DUDEV_FIS__EMPRESA (CODIGO_EMPRESA)",
                       dateCol("DATA"), "SITUACAO TEXT NOT NULL DEFAULT 'A' CHECK (SITUACAO IN ('A', 'F'))",
                       "PRIMARY KEY (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA)"}));
    s.push_back(
        table("DUDEV_MAT__ITEM_ORDEM_COMPRA",
              {"ANO_ORDEM_COMPRA NUMERIC NOT NULL", "NUMERO_ORDEM_COMPRA NUMERIC NOT NULL",
               "CODIGO_MATERIAL NUMERIC NOT NULL REFERENCES DUDEV_MAT__MATERIAL (CODIGO_MATERIAL)",
               "QUANTIDADE NUMERIC NOT NULL DEFAULT 0", "QUANTIDADE_RECEBIDA NUMERIC NOT NULL DEFAULT 0",
               "VALOR_UNITARIO NUMERIC",
               "FOREIGN KEY (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) REFERENCES DUDEV_MAT__ORDEM_COMPRA "
               "(ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) ON DELETE CASCADE"}));

    // --- DUDEV_MAT: requisitions --------------------------------------------------------------------
    // Only the obvious parents carry keys (material, company, warehouse): the module checks the
    // other codes itself, and codes such as the commitment or the cost object may legitimately
    // name things this database does not list.
    s.push_back(table("DUDEV_MAT__SOLICITACAO_COMPRA",
                      {"ID_SOLICITACAO_COMPRA INTEGER PRIMARY KEY AUTOINCREMENT",
                       "ANO_SOLICITACAO NUMERIC NOT NULL",
                       "NUMERO_SOLICITACAO NUMERIC NOT NULL",
                       "CODIGO_OBJETO_CUSTO NUMERIC",
                       "CODIGO_MATERIAL NUMERIC REFERENCES DUDEV_MAT__MATERIAL (CODIGO_MATERIAL)",
                       "ANO_PROCESSO NUMERIC",
                       "NUMERO_PROCESSO NUMERIC",
                       dateCol("DATA"),
                       "QUANTIDADE NUMERIC",
                       dateCol("PREVISAO_ENTREGA"),
                       "APROVADO TEXT CHECK (length(APROVADO) = 1)",
                       "AUTORIZANTE TEXT",
                       "MARCA TEXT",
                       "CODIGO_USUARIO NUMERIC",
                       "TIPO NUMERIC",
                       "FORMA NUMERIC",
                       "CODIGO_OBJETO_CUSTO_ORCAMENTO NUMERIC",
                       "CODIGO_EMPENHO NUMERIC",
                       textMax("OBSERVACAO", 1024),
                       "CODIGO_FUNCIONARIO NUMERIC",
                       textMax("USO_INTERNO", 250),
                       textMax("CODIGO_UNIDADE_MEDIDA", 3),
                       "CODIGO_EMPRESA NUMERIC REFERENCES DUDEV_FIS__EMPRESA (CODIGO_EMPRESA)",
                       dateCol("DATA_APROVACAO"),
                       "PRIORIDADE NUMERIC DEFAULT 0",
                       "CODIGO_ALMOXARIFADO NUMERIC REFERENCES DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO)",
                       "SEQUENCIAL_ORDEM_SERVICO NUMERIC",
                       dateCol("DATA_BAIXA"),
                       "USUARIO_BAIXA TEXT",
                       "ID_ITEM_COMPRA NUMERIC",
                       "ID_SOLICITACAO_LOTE NUMERIC",
                       "CODIGO_ANTIGO NUMERIC",
                       "BK_USUARIO TEXT",
                       "USUARIO_REDIRECIONAMENTO TEXT",
                       dateCol("DATA_REDIRECIONAMENTO"),
                       "UNIQUE (ANO_SOLICITACAO, NUMERO_SOLICITACAO)"}));
    // The key follows the requisition if its number is ever corrected; deleting a requisition
    // that still has attachments is refused (the module deletes them first).
    s.push_back(
        table("DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS",
              {"ID_SOLICITACAO_COMPRA_ANEXOS INTEGER PRIMARY KEY", "ANO_SOLICITACAO NUMERIC NOT NULL",
               "NUMERO_SOLICITACAO NUMERIC NOT NULL", "NOME_ARQUIVO TEXT", "OBSERVACAO TEXT", "ANEXO BLOB",
               "ENVIAR_FORNECEDOR NUMERIC DEFAULT 0", "USUARIO TEXT", dateCol("DATA"),
               "FOREIGN KEY (ANO_SOLICITACAO, NUMERO_SOLICITACAO) REFERENCES DUDEV_MAT__SOLICITACAO_COMPRA "
               "(ANO_SOLICITACAO, NUMERO_SOLICITACAO) ON UPDATE CASCADE"}));
    // Who wrote a requisition off or cancelled its write-off ('B' / 'C'), when (the server's clock)
    // and why: one row per requisition and action, written with the write-off itself. No key to the
    // requisition: its history outlives it.
    s.push_back(table("DUDEV_MAT__AUDITORIA_BAIXA",
                      {"ID_AUDITORIA_BAIXA INTEGER PRIMARY KEY AUTOINCREMENT", dateCol("DATA") + " NOT NULL",
                       "USUARIO TEXT NOT NULL", "ACAO TEXT NOT NULL CHECK (ACAO IN ('B', 'C'))",
                       textMax("MOTIVO", 500), "ID_SOLICITACAO_COMPRA NUMERIC NOT NULL",
                       "ANO_SOLICITACAO NUMERIC NOT NULL", "NUMERO_SOLICITACAO NUMERIC NOT NULL"}));

    // --- DUDEV_MAT: filters saved in the list windows' filter dialog --------------------------------
    // One row per user, list and name. The criterion is data the dialog parses back into its
    // elements (JSON), never statement text. NOME_CHAVE is the name case-folded by the module, so
    // two names that differ only in letter case are one name; NOME keeps the spelling shown.
    s.push_back(table(
        "DUDEV_MAT__FILTRO_SALVO",
        {"USUARIO TEXT NOT NULL", "LISTA TEXT NOT NULL", textMax("NOME", 60) + " NOT NULL",
         "NOME_CHAVE TEXT NOT NULL", "CRITERIO TEXT NOT NULL", "PRIMARY KEY (USUARIO, LISTA, NOME_CHAVE)"}));
    return s;
}

// Tables added after the first databases were created. A database that lacks one gets it when a
// session opens it (upgradeSchema); only additions go here, nothing that changes a table's rows.
constexpr std::string_view kAddedTables[] = {"DUDEV_MAT__AUDITORIA_BAIXA", "DUDEV_MAT__FILTRO_SALVO"};

// The requisition list reads this view for one company with situation conditions, often only
// its first rows: every derived column is one primary-key lookup per row, so SQLite streams the
// view without sorting or materialising it.
constexpr std::string_view kOpenRequisitionView = R"(CREATE VIEW DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO AS
SELECT S.ID_SOLICITACAO_COMPRA, S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO, S.CODIGO_OBJETO_CUSTO,
       S.CODIGO_MATERIAL, S.ANO_PROCESSO, S.NUMERO_PROCESSO, S.DATA, S.QUANTIDADE, S.PREVISAO_ENTREGA,
       S.APROVADO, S.AUTORIZANTE, S.MARCA, S.CODIGO_USUARIO, S.TIPO, S.FORMA,
       S.CODIGO_OBJETO_CUSTO_ORCAMENTO, S.CODIGO_EMPENHO, S.OBSERVACAO, S.CODIGO_FUNCIONARIO,
       S.USO_INTERNO, S.CODIGO_UNIDADE_MEDIDA, S.CODIGO_EMPRESA, S.DATA_APROVACAO, S.PRIORIDADE,
       S.CODIGO_ALMOXARIFADO, S.SEQUENCIAL_ORDEM_SERVICO, S.DATA_BAIXA, S.USUARIO_BAIXA,
       S.ID_ITEM_COMPRA, S.ID_SOLICITACAO_LOTE, S.CODIGO_ANTIGO, S.BK_USUARIO,
       S.USUARIO_REDIRECIONAMENTO, S.DATA_REDIRECIONAMENTO,
       M.NOME AS MATERIAL,
       M.CODIGO_FAMILIA AS CODIGO_FAMILIA,
       F.NOME AS FAMILIA,
       M.CODIGO_GRUPO AS CODIGO_GRUPO,
       G.NOME AS GRUPO,
       COALESCE(U.DESCRICAO, UM.DESCRICAO) AS UNIDADE_MEDIDA,
       IFNULL(OC.NUMERO_ORDEM_COMPRA, 0) AS ORDEM_COMPRA,
       OS.DESCRICAO_ORDEM_SERVICO AS DESCRICAO_ORDEM_SERVICO,
       M.CODIGO_UNIDADE_MEDIDA AS UNIDADE_MEDIDA_MATERIAL,
       E.DESCRICAO AS EMPENHO,
       E.CODIGO_GRUPO_EMPENHO AS CODIGO_GRUPO_EMPENHO,
       GE.DESCRICAO AS GRUPO_EMPENHO
  FROM DUDEV_MAT__SOLICITACAO_COMPRA S
  LEFT JOIN DUDEV_MAT__MATERIAL M ON M.CODIGO_MATERIAL = S.CODIGO_MATERIAL
  LEFT JOIN DUDEV_MAT__FAMILIA F ON F.CODIGO_FAMILIA = M.CODIGO_FAMILIA
  LEFT JOIN DUDEV_MAT__GRUPO G ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO
  LEFT JOIN DUDEV_MAT__UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = S.CODIGO_UNIDADE_MEDIDA
  LEFT JOIN DUDEV_MAT__UNIDADE_MEDIDA UM ON UM.CODIGO_UNIDADE_MEDIDA = M.CODIGO_UNIDADE_MEDIDA
  LEFT JOIN DUDEV_MAT__ORDEM_COMPRA OC
         ON OC.ANO_ORDEM_COMPRA = S.ANO_PROCESSO AND OC.NUMERO_ORDEM_COMPRA = S.NUMERO_PROCESSO
  LEFT JOIN DUDEV_MAN__ORDEM_SERVICO OS ON OS.SEQUENCIAL_ORDEM_SERVICO = S.SEQUENCIAL_ORDEM_SERVICO
  LEFT JOIN DUDEV_GER__EMPENHO E ON E.CODIGO_EMPENHO = S.CODIGO_EMPENHO
  LEFT JOIN DUDEV_GER__GRUPO_EMPENHO GE ON GE.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO)";

constexpr std::string_view kWarehouseView = R"(CREATE VIEW DUDEV_MAT__V_ALMOXARIFADO AS
SELECT CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME, CODIGO_OBJETO_CUSTO, ATIVO
  FROM DUDEV_MAT__ALMOXARIFADO
 WHERE ATIVO = 1)";

// Single-row tables: a second row or a missing row would make every reader's "first row" answer
// arbitrary or empty.
constexpr std::array<std::string_view, 4> kTriggers = {
    "CREATE TRIGGER DUAL_ONE_ROW_INSERT BEFORE INSERT ON DUAL "
    "BEGIN SELECT RAISE(ABORT, 'DUAL holds exactly one row'); END",
    "CREATE TRIGGER DUAL_ONE_ROW_DELETE BEFORE DELETE ON DUAL "
    "BEGIN SELECT RAISE(ABORT, 'DUAL holds exactly one row'); END",
    "CREATE TRIGGER CONFIG_DUDEV_ONE_ROW_INSERT BEFORE INSERT ON DUDEV__CONFIG_DUDEV "
    "WHEN (SELECT COUNT(*) FROM DUDEV__CONFIG_DUDEV) > 0 "
    "BEGIN SELECT RAISE(ABORT, 'DUDEV.CONFIG_DUDEV holds a single row'); END",
    "CREATE TRIGGER CONFIG_DUDEV_ONE_ROW_DELETE BEFORE DELETE ON DUDEV__CONFIG_DUDEV "
    "BEGIN SELECT RAISE(ABORT, 'DUDEV.CONFIG_DUDEV holds a single row'); END",
};

constexpr IndexDef kIndexes[] = {
    // Requisitions: by number alone (write-off, sequence rebuild), by company (the list), by
    // material and company (pending quantities), by warehouse (its key).
    {"IX_SOLICITACAO_COMPRA_NUMERO", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_NUMERO ON DUDEV_MAT__SOLICITACAO_COMPRA (NUMERO_SOLICITACAO)"},
    {"IX_SOLICITACAO_COMPRA_EMPRESA", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_EMPRESA ON DUDEV_MAT__SOLICITACAO_COMPRA (CODIGO_EMPRESA)"},
    {"IX_SOLICITACAO_COMPRA_MATERIAL", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_MATERIAL ON DUDEV_MAT__SOLICITACAO_COMPRA "
     "(CODIGO_MATERIAL, CODIGO_EMPRESA, DATA)"},
    // The list window orders by a click on any column title and shows the first page at once:
    // each base column it shows has an index to walk in order rather than sorting the whole list
    // (the key, the number, the company and the material have theirs above).
    {"IX_SOLICITACAO_COMPRA_TIPO", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_TIPO ON DUDEV_MAT__SOLICITACAO_COMPRA (TIPO)"},
    {"IX_SOLICITACAO_COMPRA_QUANTIDADE", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_QUANTIDADE ON DUDEV_MAT__SOLICITACAO_COMPRA (QUANTIDADE)"},
    {"IX_SOLICITACAO_COMPRA_OBJETO_CUSTO", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_OBJETO_CUSTO ON DUDEV_MAT__SOLICITACAO_COMPRA "
     "(CODIGO_OBJETO_CUSTO_ORCAMENTO)"},
    {"IX_SOLICITACAO_COMPRA_EMPENHO", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_EMPENHO ON DUDEV_MAT__SOLICITACAO_COMPRA (CODIGO_EMPENHO)"},
    {"IX_SOLICITACAO_COMPRA_DATA_APROVACAO", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_DATA_APROVACAO ON DUDEV_MAT__SOLICITACAO_COMPRA (DATA_APROVACAO)"},
    {"IX_SOLICITACAO_COMPRA_AUTORIZANTE", "DUDEV_MAT__SOLICITACAO_COMPRA",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_AUTORIZANTE ON DUDEV_MAT__SOLICITACAO_COMPRA (AUTORIZANTE)"},
    {"IX_SOLICITACAO_COMPRA_ANEXOS_SOLICITACAO", "DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS",
     "CREATE INDEX IX_SOLICITACAO_COMPRA_ANEXOS_SOLICITACAO ON DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS "
     "(ANO_SOLICITACAO, NUMERO_SOLICITACAO)"},
    // A requisition's write-off history, newest first.
    {"IX_AUDITORIA_BAIXA_SOLICITACAO", "DUDEV_MAT__AUDITORIA_BAIXA",
     "CREATE INDEX IX_AUDITORIA_BAIXA_SOLICITACAO ON DUDEV_MAT__AUDITORIA_BAIXA (ID_SOLICITACAO_COMPRA, "
     "DATA)"},
    // Stock movements: the stock and consumption routines sum one material's movements up to a
    // date, per warehouse or over a company's warehouses; the indexes cover those sums entirely.
    {"IX_MOVIMENTO_ESTOQUE_MATERIAL_ALMOX", "DUDEV_MAT__MOVIMENTO_ESTOQUE",
     "CREATE INDEX IX_MOVIMENTO_ESTOQUE_MATERIAL_ALMOX ON DUDEV_MAT__MOVIMENTO_ESTOQUE "
     "(CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, TIPO, QUANTIDADE)"},
    {"IX_MOVIMENTO_ESTOQUE_MATERIAL_DATA", "DUDEV_MAT__MOVIMENTO_ESTOQUE",
     "CREATE INDEX IX_MOVIMENTO_ESTOQUE_MATERIAL_DATA ON DUDEV_MAT__MOVIMENTO_ESTOQUE "
     "(CODIGO_MATERIAL, DATA, TIPO, CODIGO_ALMOXARIFADO, QUANTIDADE)"},
    // Purchase orders: by company and date (latest price), items by order and by material.
    {"IX_ORDEM_COMPRA_EMPRESA", "DUDEV_MAT__ORDEM_COMPRA",
     "CREATE INDEX IX_ORDEM_COMPRA_EMPRESA ON DUDEV_MAT__ORDEM_COMPRA (CODIGO_EMPRESA, SITUACAO, DATA)"},
    {"IX_ITEM_ORDEM_COMPRA_ORDEM", "DUDEV_MAT__ITEM_ORDEM_COMPRA",
     "CREATE INDEX IX_ITEM_ORDEM_COMPRA_ORDEM ON DUDEV_MAT__ITEM_ORDEM_COMPRA "
     "(ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA)"},
    {"IX_ITEM_ORDEM_COMPRA_MATERIAL", "DUDEV_MAT__ITEM_ORDEM_COMPRA",
     "CREATE INDEX IX_ITEM_ORDEM_COMPRA_MATERIAL ON DUDEV_MAT__ITEM_ORDEM_COMPRA "
     "(CODIGO_MATERIAL, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA)"},
    // Materials and their satellites.
    {"IX_MATERIAL_GRUPO", "DUDEV_MAT__MATERIAL",
     "CREATE INDEX IX_MATERIAL_GRUPO ON DUDEV_MAT__MATERIAL (CODIGO_FAMILIA, CODIGO_GRUPO)"},
    {"IX_MATERIAL_ALMOXARIFADO", "DUDEV_MAT__MATERIAL",
     "CREATE INDEX IX_MATERIAL_ALMOXARIFADO ON DUDEV_MAT__MATERIAL (CODIGO_ALMOXARIFADO)"},
    {"IX_HISTORICO_BLOQUEIO_MATERIAL", "DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL",
     "CREATE INDEX IX_HISTORICO_BLOQUEIO_MATERIAL ON DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL "
     "(CODIGO_MATERIAL, DATA)"},
    {"IX_ESTOQUE_ALMOXARIFADO", "DUDEV_MAT__ESTOQUE",
     "CREATE INDEX IX_ESTOQUE_ALMOXARIFADO ON DUDEV_MAT__ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL)"},
    {"IX_CONVERSAO_UNIDADE_UNIDADE", "DUDEV_MAT__CONVERSAO_UNIDADE",
     "CREATE INDEX IX_CONVERSAO_UNIDADE_UNIDADE ON DUDEV_MAT__CONVERSAO_UNIDADE (UNIDADE_MEDIDA_CONVERSAO)"},
    {"IX_ALMOXARIFADO_EMPRESA", "DUDEV_MAT__ALMOXARIFADO",
     "CREATE INDEX IX_ALMOXARIFADO_EMPRESA ON DUDEV_MAT__ALMOXARIFADO (CODIGO_EMPRESA)"},
    {"IX_ENDERECO_ALMOXARIFADO", "DUDEV_MAT__ENDERECO_ALMOXARIFADO",
     "CREATE INDEX IX_ENDERECO_ALMOXARIFADO ON DUDEV_MAT__ENDERECO_ALMOXARIFADO (CODIGO_ALMOXARIFADO)"},
    {"IX_GRUPO_OBJETO_EMPENHO", "DUDEV_MAT__GRUPO_OBJETO_EMPENHO",
     "CREATE INDEX IX_GRUPO_OBJETO_EMPENHO ON DUDEV_MAT__GRUPO_OBJETO_EMPENHO "
     "(CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_EMPENHO)"},
    {"IX_GRUPO_USUARIO_USUARIO", "DUDEV_MAT__GRUPO_USUARIO",
     "CREATE INDEX IX_GRUPO_USUARIO_USUARIO ON DUDEV_MAT__GRUPO_USUARIO (USUARIO)"},
    // Chart of accounts: by account number (the commitment) and company, by parent (children).
    {"IX_CONTA_CONTABIL_CONTA", "DUDEV_FIS__CONTA_CONTABIL",
     "CREATE INDEX IX_CONTA_CONTABIL_CONTA ON DUDEV_FIS__CONTA_CONTABIL (CONTA, CODIGO_EMPRESA)"},
    {"IX_CONTA_CONTABIL_PAI", "DUDEV_FIS__CONTA_CONTABIL",
     "CREATE INDEX IX_CONTA_CONTABIL_PAI ON DUDEV_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL_PAI)"},
    {"IX_CONTA_CONTABIL_OBJETO_CUSTO", "DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO",
     "CREATE INDEX IX_CONTA_CONTABIL_OBJETO_CUSTO ON DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO "
     "(CODIGO_OBJETO_CUSTO)"},
    {"IX_FILIAL_FILIAL", "DUDEV_FIS__FILIAL",
     "CREATE INDEX IX_FILIAL_FILIAL ON DUDEV_FIS__FILIAL (CODIGO_EMPRESA_FILIAL)"},
    // Employees are found by their database user as stored. No index on UPPER(USERNAME): sessions
    // replace UPPER with a real case mapping while plain SQLite tools keep the ASCII one, and an
    // index built by both would disagree with itself for accented names.
    {"IX_FUNCIONARIO_USERNAME", "DUDEV_RH__FUNCIONARIO",
     "CREATE INDEX IX_FUNCIONARIO_USERNAME ON DUDEV_RH__FUNCIONARIO (USERNAME)"},
    {"IX_FUNCIONARIO_OBJETO_CUSTO", "DUDEV_RH__FUNCIONARIO",
     "CREATE INDEX IX_FUNCIONARIO_OBJETO_CUSTO ON DUDEV_RH__FUNCIONARIO (CODIGO_OBJETO_CUSTO)"},
    {"IX_OBJETO_CUSTO_FUNCIONARIO_OBJETO", "DUDEV_GER__OBJETO_CUSTO_FUNCIONARIO",
     "CREATE INDEX IX_OBJETO_CUSTO_FUNCIONARIO_OBJETO ON DUDEV_GER__OBJETO_CUSTO_FUNCIONARIO "
     "(CODIGO_OBJETO_CUSTO)"},
    {"IX_EMPENHO_GRUPO", "DUDEV_GER__EMPENHO",
     "CREATE INDEX IX_EMPENHO_GRUPO ON DUDEV_GER__EMPENHO (CODIGO_GRUPO_EMPENHO)"},
};

// What a rebuilt sequence counter must stay above: the highest key already stored.
struct SequenceDef {
    std::string_view name;
    std::string_view keyTable;
    std::string_view keyColumn;
};
constexpr SequenceDef kSequenceDefs[] = {
    {"DUDEV_MAT.SQ_SOLICITACAO_COMPRA", "DUDEV_MAT__SOLICITACAO_COMPRA", "NUMERO_SOLICITACAO"},
    {"DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS", "DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS",
     "ID_SOLICITACAO_COMPRA_ANEXOS"},
};

void insertEngineRows(sqlite3* db) {
    Stmt insert(db,
                "INSERT INTO ENGINE_SEQUENCE (NAME, START_WITH, KEY_TABLE, KEY_COLUMN) VALUES (?, 1, ?, ?)");
    for (std::string_view name : knownSequences()) {
        const SequenceDef* def = nullptr;
        for (const auto& d : kSequenceDefs)
            if (d.name == name) def = &d;
        if (!def) throw DatabaseError("no key column is known for the sequence " + std::string(name));
        insert.run(def->name, def->keyTable, def->keyColumn);
        insert.reset();
    }
    exec(db, "INSERT INTO DUAL (DUMMY) VALUES ('X')");
    exec(db, "INSERT INTO DUDEV__CONFIG_DUDEV DEFAULT VALUES");
}

}  // namespace

namespace schema_detail {
std::span<const IndexDef> secondaryIndexes() { return kIndexes; }
}  // namespace schema_detail

void createSchema(sqlite3* db) {
    Savepoint sp(db, "create_schema");
    for (const auto& sql : tableStatements()) exec(db, sql);
    exec(db, std::string(kOpenRequisitionView));
    exec(db, std::string(kWarehouseView));
    for (const auto& index : kIndexes) exec(db, std::string(index.sql));
    insertEngineRows(db);
    for (auto trigger : kTriggers) exec(db, std::string(trigger));
    exec(db, "PRAGMA user_version = 1");
    sp.release();
}

namespace {
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

ColumnType columnTypeOf(std::string_view declared) {
    std::string d(declared);
    for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto has = [&d](const char* part) { return d.find(part) != std::string::npos; };
    if (d.empty()) return ColumnType::Unknown;
    if (has("DATE")) return ColumnType::Date;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return ColumnType::Text;
    if (has("BLOB")) return ColumnType::Blob;
    return ColumnType::Number;  // INTEGER, NUMERIC, NUMBER, REAL ...
}

struct ColumnTypes {
    std::set<std::string, std::less<>> tables;
    std::map<std::pair<std::string, std::string>, ColumnType> columns;
};

// The declarations as SQLite reports them for the schema built in memory: views included, and
// always the same as the tables createSchema makes.
ColumnTypes readColumnTypes() {
    ColumnTypes types;
    Connection c;
    if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw DatabaseError("cannot open an in-memory database to read the schema's column types");
    createSchema(c.db);
    Stmt objects(c.db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')");
    Stmt columns(c.db, "SELECT name, type FROM pragma_table_info(?1)");
    while (objects.step()) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), 0));
        types.tables.insert(table);
        columns.bind(1, table);
        while (columns.step()) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
            types.columns.emplace(std::make_pair(table, std::string(name)), columnTypeOf(type ? type : ""));
        }
        columns.reset();
    }
    return types;
}

const ColumnTypes& columnTypes() {
    static const ColumnTypes types = readColumnTypes();
    return types;
}
}  // namespace

ColumnType schemaColumnType(std::string_view sqliteTable, std::string_view column) {
    const auto& columns = columnTypes().columns;
    const auto it = columns.find(std::make_pair(std::string(sqliteTable), std::string(column)));
    return it == columns.end() ? ColumnType::Absent : it->second;
}

ColumnType schemaColumnTypeByName(std::string_view column) {
    static const std::map<std::string, ColumnType, std::less<>> byName = [] {
        std::map<std::string, ColumnType, std::less<>> out;
        for (const auto& [key, type] : columnTypes().columns) {
            const auto [it, inserted] = out.emplace(key.second, type);
            if (!inserted && it->second != type) it->second = ColumnType::Unknown;
        }
        return out;
    }();
    const auto it = byName.find(column);
    return it == byName.end() ? ColumnType::Absent : it->second;
}

bool isSchemaTable(std::string_view sqliteTable) {
    const auto& tables = columnTypes().tables;
    return tables.find(sqliteTable) != tables.end();
}

void upgradeSchema(sqlite3* db) {
    std::vector<std::string_view> missing;
    {
        Stmt exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        for (std::string_view name : kAddedTables) {
            exists.bind(1, name);
            if (!exists.step()) missing.push_back(name);
            exists.reset();
        }
    }
    if (missing.empty()) return;

    Savepoint sp(db, "upgrade_schema");
    const std::string create = "CREATE TABLE ";
    for (const std::string& sql : tableStatements()) {
        const std::string name = sql.substr(create.size(), sql.find(' ', create.size()) - create.size());
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) continue;
        // Another session may have added it since the look above.
        exec(db, "CREATE TABLE IF NOT EXISTS " + sql.substr(create.size()));
        for (const auto& index : kIndexes)
            if (index.table == name)
                exec(db, "CREATE INDEX IF NOT EXISTS " +
                             std::string(index.sql.substr(std::string_view("CREATE INDEX ").size())));
    }
    sp.release();
}

void createDatabase(const std::string& file, const CreateOptions& options) {
    namespace fs = std::filesystem;
    // Claim the name atomically: two creators racing for one file must not both succeed.
    {
        QFile claim(QString::fromStdString(file));
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (claim.exists()) throw DatabaseError("database file already exists: " + file);
            throw DatabaseError("cannot create database file " + file + ": " +
                                claim.errorString().toStdString());
        }
    }
    // Journal and sequence files left behind by an earlier database of the same name belong to a
    // database that no longer exists: replaying that journal or continuing those counters would
    // corrupt or collide with the new one.
    std::error_code ignored;
    for (const std::string& leftover :
         {file + "-wal", file + "-shm", file + "-journal", SequenceStore::companionPath(file)})
        fs::remove(leftover, ignored);

    try {
        Connection c;
        if (sqlite3_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw DatabaseError(c.db ? sqlite3_errmsg(c.db) : "cannot open " + file);
        sqlite3_extended_result_codes(c.db, 1);
        // Building a new file needs no journal: on any failure the file is deleted. Foreign keys
        // stay off while loading (the generator writes consistent rows; the tests check them).
        exec(c.db,
             "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144; "
             "PRAGMA threads = 4; PRAGMA foreign_keys = OFF");
        exec(c.db, "BEGIN");
        createSchema(c.db);
        saveRole(c.db, "DUDEV_USER", options.rolePassword);
        saveUser(c.db, UserSpec{"DUDEV", std::nullopt, false, false, false, {}});
        if (!options.empty) fillDemoData(c.db, options.demo);
        exec(c.db, "COMMIT");
        exec(c.db, "PRAGMA journal_mode = WAL");
        exec(c.db, "PRAGMA synchronous = NORMAL");
    } catch (...) {
        fs::remove(file, ignored);
        for (const std::string& leftover : {file + "-wal", file + "-shm", file + "-journal"})
            fs::remove(leftover, ignored);
        throw;
    }
}

}  // namespace server
