#pragma once

// The selection criterion of the filter dialog and everything built from it apart from any widget:
// the condition text with its bound parameters, the filtered statement over a list's base
// statement, the ordering text, and the readable form shown to the user.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "platform/db/Field.h"
#include "platform/db/Params.h"

namespace framework {

// What one button of the filter dialog adds to a selection criterion. The statement text of each
// kind is fixed in the dialog; nothing the user types ever becomes part of it.
enum class TermoCriterio {
    Igual,
    Diferente,
    Menor,
    Maior,
    MenorOuIgual,
    MaiorOuIgual,
    IniciadoPor,
    Contendo,
    FinalizadoPor,
    Periodo,
    E,
    OU,
    AbreParenteses,
    FechaParenteses,
};

// One element of a criterion. Comparisons and patterns carry one value, a period two; connectors
// and parentheses carry nothing. Values are kept already converted to the column's type (a
// pattern as the user typed it, trimmed), so the criterion can be handed back to the dialog later
// and produce the same statement and parameters.
struct ElementoCriterio {
    TermoCriterio termo = TermoCriterio::Igual;
    QString coluna;
    db::FieldType tipo = db::FieldType::String;  // the type the values are bound with
    QVariant valor;
    QVariant valorFinal;

    bool operator==(const ElementoCriterio&) const = default;
};

// The elements in the order the user added them.
using CriterioFiltro = std::vector<ElementoCriterio>;

// A parameter a filtered statement needs: its value, its name and the datasets' type it is bound
// with.
struct ParametroFiltro {
    QVariant valor;
    QString nome;
    db::FieldType tipo = db::FieldType::Unknown;

    bool operator==(const ParametroFiltro&) const = default;
};

// Gives a statement parameter its value and type. The type is set last: a value typed for a number
// stays text until the statement runs, where the datasets read it as that number (or refuse it).
inline void assignParameter(db::Param& param, const ParametroFiltro& value) {
    param.setValue(value.valor);
    param.setDataType(value.tipo);
}

// Whether a term is one of the six comparisons.
bool isComparison(TermoCriterio term);

// The condition text of a criterion and the parameters its values take.
struct FilterCondition {
    QString text;
    std::vector<ParametroFiltro> parameters;
};

// The condition of `criterion`: each term is the quoted column, its fixed operator and a parameter
// named `prefix` + 1, 2, ... in the order the values come. Patterns bind the typed text with the
// "%" their kind puts around it; a "%" or "_" the user typed stays a wildcard of their own.
FilterCondition buildCondition(const CriterioFiltro& criterion, const QString& prefix);

// The parameter names a statement uses, as the datasets see them.
QStringList parameterNames(const QString& sql);

// A prefix no parameter of the base statement starts with, so the criterion's parameters can
// never take the place of one of the list's own.
QString freeParameterPrefix(const QStringList& baseNames);

// The criterion's condition and the caller's extra condition, each trimmed, combined by AND, each
// in parentheses; empty when both are.
QString combineConditions(const QString& criterion, const QString& extra);

// The statement over the list's base statement: "SELECT * FROM ( " + base + ") X", the condition
// when there is one, and the ordering after the marker the list window looks for. The check form
// adds "1 = 0", so the database parses the whole statement and returns no row.
QString filteredStatement(const QString& base, const QString& condition, const QString& ordering, bool check);

// A typed comparison or period value as a value of the column's type: a date read as dd/mm/yyyy at
// midnight (none when it cannot be read); for numbers, the number, or the text as typed when it is
// none (the check on OK refuses it with the database's words); empty is null.
std::optional<QVariant> convertTypedValue(db::FieldType type, const QString& text);

// A column name as a quoted identifier: double quotes around it, a double quote inside doubled.
QString quoteColumn(const QString& column);

// The column of an ordering item, without its " desc".
QString orderingItemColumn(const QString& item);

// The ordering list read from comma-separated text: each item a column name, or a column name
// followed by " desc". Quoted names are unquoted; blanks around items are dropped.
QStringList orderingItems(const QString& text);

// The ordering text of those items, as the statement's ORDER BY uses it.
QString orderingText(const QStringList& items);

// The readable form of a criterion shown to the user.
QString readableCriterion(const CriterioFiltro& criterion);

}  // namespace framework
