#pragma once

#include <QString>
#include <QVariant>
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
// pattern with its '%' in place), so the criterion can be handed back to the dialog later and
// produce the same statement and parameters.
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
inline void atribuiParametro(db::Param& param, const ParametroFiltro& valor) {
    param.setValue(valor.valor);
    param.setDataType(valor.tipo);
}

}  // namespace framework
