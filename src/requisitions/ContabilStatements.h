#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace requisitions::contabil {

// The statements of the requisition's classification for consumption (commitment or account, and
// budget cost object) in the detail window.

// The account of one commitment: one row per account whose number is the commitment, of the company
// or of the company it is a branch of (the company's own account first). Parameters codigo_empenho,
// codigo_empresa. Columns codigo_empenho, possui_centro_custo, possui_objeto_custo (how many cost
// objects the account allows), codigo_objeto_custo (the one allowed, when there is exactly one),
// codigo_conta_contabil, conta, codigo_empresa and descricao (of codigo_objeto_custo).
QStringList contaContabilStatement();

// The commitments a material's group may be charged to, in columns "DESCRIÇÃO", "CÓDIGO" and
// MENSAGEM: "0" rows (any leaf financial commitment of CODIGO_EMPRESA) only when the group configures
// no account of company 1, "1" rows for the group's configured or opened accounts of company 1.
// Parameters CODIGO_EMPRESA, CODIGO_GRUPO, CODIGO_FAMILIA, CODIGO_MATERIAL and, on the last line,
// CODIGO_EMPENHO.
QStringList verificaContaContabilStatement();
// The last line of the statement above, which restricts it to one code.
QString verificaContaContabilCodigo();

// The commitment lookup (word search on :WORDSEARCH). Under a unified chart it lists the accounts
// the material's group may be charged to for the requisition's company; the four numbers are written
// into the text, so only numbers the program holds can reach it (a missing one is written NULL and
// matches nothing).
QStringList empenhoLookupStatement(bool planoUnificado, std::optional<qint64> empresa,
                                   std::optional<qint64> grupo, std::optional<qint64> familia,
                                   std::optional<qint64> material);

// The cost-object lookup: the active cost objects the user (:username) may use matching :wordsearch;
// restricted to those the account :codigo_conta_contabil allows when `porConta`.
QStringList objetoCustoLookupStatement(bool porConta);

}  // namespace requisitions::contabil
