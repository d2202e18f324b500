#pragma once

// Filters a user saves in the filter dialog of a list, under a name, to bring back later: the
// stored form of a criterion and its ordering, read back strictly, and the table that keeps them.
//
// The stored form is data, never statement text: each element of the criterion with its kind,
// column and typed values, and the ordering columns, as JSON with a version number. Reading it
// back rebuilds the dialog's own elements, whose statement text only the dialog writes, and refuses
// a column the list does not have, an unknown operator or anything malformed, so that a row
// changed behind the module's back cannot put anything else into a statement.

#include <QString>
#include <QStringList>
#include <optional>

#include "framework/CriterioFiltro.h"

namespace framework {

// The most characters a saved filter's name may have.
inline constexpr int kMaxNomeFiltro = 60;

// What a saved filter gives back to the dialog.
struct FiltroSalvo {
    CriterioFiltro criterio;
    // The items of the chosen-ordering list: a column name, or a column name followed by " desc".
    QStringList ordenacao;
};

// The stored text of a criterion and the items of its ordering list.
QString serializeSavedFilter(const CriterioFiltro& criterio, const QStringList& ordenacao);

// The filter read back from its stored text, for a list whose columns are `colunas` (names as the
// list has them). On refusal, `erro` says why in the user's words, naming the filter `nome` and, for
// a column the list lacks, the column.
struct LeituraFiltroSalvo {
    std::optional<FiltroSalvo> filtro;
    QString erro;
};
LeituraFiltroSalvo parseSavedFilter(const QString& nome, const QString& texto, const QStringList& colunas);

// Why a name (already trimmed) cannot be a saved filter's name; empty when it can. Any character is
// allowed: names only ever reach the database as bound values.
QString savedFilterNameError(const QString& nome);

// The form under which names are compared: two names that differ only in letter case are one.
QString savedFilterNameKey(const QString& nome);

// The saved filters of the session's user for one list, in the table DUDEV_MAT.FILTRO_SALVO on a
// connection. The user is the session's own (USER in the statements), so no one reads or changes
// another user's filters through here. Database errors reach the caller.
class FiltrosSalvos {
  public:
    explicit FiltrosSalvos(QString lista, QString databaseName = QStringLiteral("Data_Base"));

    const QString& lista() const { return lista_; }

    // The names, sorted without regard to letter case.
    QStringList nomes() const;
    // The name as stored of the filter called `nome` without regard to letter case; none if absent.
    std::optional<QString> nomeGravado(const QString& nome) const;
    // The stored text of the filter `nome`; none if absent.
    std::optional<QString> criterio(const QString& nome) const;
    // Stores `texto` under `nome`, replacing the filter of the same name (letter case aside), which
    // then takes this spelling.
    void grava(const QString& nome, const QString& texto);
    // Gives the filter `antigo` the name `novo`; false when there is no filter `antigo`. A name
    // another filter has is refused by the table's key (the dialog asks first).
    bool renomeia(const QString& antigo, const QString& novo);
    // Deletes the filter `nome`; false when there was none.
    bool exclui(const QString& nome);

  private:
    // One column of the user's row of that name in this list (a column name of this file, never input).
    std::optional<QString> coluna(const char* nomeColuna, const QString& nome) const;
    QString lista_;
    QString databaseName_;
};

}  // namespace framework
