#include "framework/CriterioFiltro.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <stdexcept>

#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"

namespace framework {

namespace {

const QString kDesc = QStringLiteral(" desc");
const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// The operator of a comparison as the statement writes it. These few texts are the only
// operators that ever reach a statement.
QString sqlOperator(TermoCriterio term) {
    switch (term) {
        case TermoCriterio::Igual:
            return QStringLiteral("=");
        case TermoCriterio::Diferente:
            return QStringLiteral("<>");
        case TermoCriterio::Menor:
            return QStringLiteral("<");
        case TermoCriterio::Maior:
            return QStringLiteral(">");
        case TermoCriterio::MenorOuIgual:
            return QStringLiteral("<=");
        case TermoCriterio::MaiorOuIgual:
            return QStringLiteral(">=");
        default:
            throw std::logic_error("not a comparison");
    }
}

bool isNull(const QVariant& v) { return db::detail::isNullValue(v); }

QString readableValue(const QVariant& v) {
    if (isNull(v)) return ui::translated(QStringLiteral("nulo"));
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::LongLong:
            return QString::number(v.toLongLong());
        default:
            return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
}

// The text a pattern was typed as, without the '%' the pattern kind puts around it.
QString readablePattern(const ElementoCriterio& e) {
    return QLatin1Char('\'') + e.valor.toString() + QLatin1Char('\'');
}

// The bound value of a pattern term: the typed text with the wildcard its kind puts around it. A
// "%" or "_" the user typed stays a wildcard of their own (CABO%4MM, SUB_).
QString patternValue(const ElementoCriterio& e) {
    const QString text = e.valor.toString();
    switch (e.termo) {
        case TermoCriterio::IniciadoPor:
            return text + QLatin1Char('%');
        case TermoCriterio::FinalizadoPor:
            return QLatin1Char('%') + text;
        default:
            return QLatin1Char('%') + text + QLatin1Char('%');
    }
}

}  // namespace

bool isComparison(TermoCriterio term) {
    switch (term) {
        case TermoCriterio::Igual:
        case TermoCriterio::Diferente:
        case TermoCriterio::Menor:
        case TermoCriterio::Maior:
        case TermoCriterio::MenorOuIgual:
        case TermoCriterio::MaiorOuIgual:
            return true;
        default:
            return false;
    }
}

FilterCondition buildCondition(const CriterioFiltro& criterion, const QString& prefix) {
    FilterCondition c;
    const auto parameter = [&](const QVariant& value, db::FieldType type) {
        const QString name = prefix + QString::number(c.parameters.size() + 1);
        c.parameters.push_back({value, name, type});
        return QLatin1Char(':') + name;
    };
    for (const ElementoCriterio& e : criterion) {
        switch (e.termo) {
            case TermoCriterio::IniciadoPor:
            case TermoCriterio::Contendo:
            case TermoCriterio::FinalizadoPor:
                // Patterns are always compared as text, whatever the column holds.
                c.text += QLatin1Char(' ') + quoteColumn(e.coluna) + QStringLiteral(" like ") +
                          parameter(patternValue(e), db::FieldType::String);
                break;
            case TermoCriterio::Periodo: {
                const QString first = parameter(e.valor, e.tipo);
                const QString last = parameter(e.valorFinal, e.tipo);
                c.text += QLatin1Char(' ') + quoteColumn(e.coluna) + QStringLiteral(" BETWEEN ") + first +
                          QStringLiteral(" AND ") + last;
                break;
            }
            case TermoCriterio::E:
                c.text += QStringLiteral(" AND ");
                break;
            case TermoCriterio::OU:
                c.text += QStringLiteral(" OR ");
                break;
            case TermoCriterio::AbreParenteses:
                c.text += QStringLiteral(" ( ");
                break;
            case TermoCriterio::FechaParenteses:
                c.text += QStringLiteral(" ) ");
                break;
            default:
                c.text += QLatin1Char(' ') + quoteColumn(e.coluna) + QLatin1Char(' ') + sqlOperator(e.termo) +
                          QLatin1Char(' ') + parameter(e.valor, e.tipo);
                break;
        }
    }
    return c;
}

QStringList parameterNames(const QString& sql) {
    db::Query q;
    q.setSql(sql.split(QLatin1Char('\n')));
    QStringList names;
    for (int i = 0; i < q.params().count(); ++i) names << q.params()[i].name();
    return names;
}

QString freeParameterPrefix(const QStringList& baseNames) {
    QString prefix = QStringLiteral("FILTRO_");
    const auto taken = [&] {
        for (const QString& n : baseNames)
            if (n.startsWith(prefix, Qt::CaseInsensitive)) return true;
        return false;
    };
    while (taken()) prefix.prepend(QLatin1Char('X'));
    return prefix;
}

QString combineConditions(const QString& criterion, const QString& extra) {
    const QString c = criterion.trimmed();
    const QString x = extra.trimmed();
    if (!c.isEmpty() && !x.isEmpty())
        return QLatin1Char('(') + c + QStringLiteral(") AND (") + x + QLatin1Char(')');
    if (!c.isEmpty()) return QLatin1Char('(') + c + QLatin1Char(')');
    if (!x.isEmpty()) return QLatin1Char('(') + x + QLatin1Char(')');
    return QString();
}

QString filteredStatement(const QString& base, const QString& condition, const QString& ordering,
                          bool check) {
    // ") X" and what follows start new lines: a base statement that ends in a line comment must
    // not swallow them.
    QString sql = QStringLiteral("SELECT * FROM ( ") + base + QStringLiteral("\n) X");
    if (!condition.isEmpty())
        sql += QStringLiteral("\n where ") + condition + (check ? QStringLiteral(" and 1 = 0") : QString());
    else if (check)
        sql += QStringLiteral("\n where 1 = 0");
    if (!ordering.isEmpty())
        sql += QLatin1Char('\n') + kOrderByMarker + QStringLiteral(" order by ") + ordering;
    return sql;
}

std::optional<QVariant> convertTypedValue(db::FieldType type, const QString& text) {
    switch (type) {
        case db::FieldType::DateTime: {
            const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("d/M/yyyy"));
            if (!date.isValid()) return std::nullopt;
            return QVariant(QDateTime(date, QTime(0, 0)));
        }
        case db::FieldType::Integer:
        case db::FieldType::Float:
            // Only a value left empty stands for null; blanks are no number, and the check on OK
            // says so.
            if (text.isEmpty()) return QVariant();
            try {
                return QVariant(db::detail::parseFloat(text));
            } catch (const db::ConversionError&) {
                // Kept as typed: the check on OK reads it as a number and refuses it there, with
                // the database's own words.
                return QVariant(text);
            }
        default:
            return text.isEmpty() ? QVariant() : QVariant(text);
    }
}

QString quoteColumn(const QString& column) {
    QString q = column;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString orderingItemColumn(const QString& item) {
    return item.endsWith(kDesc) ? item.chopped(kDesc.size()) : item;
}

QStringList orderingItems(const QString& texto) {
    QStringList itens;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && texto[i].isSpace()) ++i;
        if (i >= n) break;
        QString item;
        if (texto[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (texto[i] == QLatin1Char('"')) {
                    if (i + 1 < n && texto[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += texto[i++];
            }
            QString resto;
            while (i < n && texto[i] != QLatin1Char(',')) resto += texto[i++];
            if (resto.trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) item += kDesc;
        } else {
            QString resto;
            while (i < n && texto[i] != QLatin1Char(',')) resto += texto[i++];
            item = resto.trimmed();
            if (item.endsWith(kDesc, Qt::CaseInsensitive))
                item = item.chopped(kDesc.size()).trimmed() + kDesc;
        }
        if (i < n) ++i;  // the comma
        if (!orderingItemColumn(item).isEmpty()) itens << item;
    }
    return itens;
}

QString orderingText(const QStringList& itens) {
    // Upper-case plain names are written as they are, like the list's own statements write them;
    // anything else is quoted, so no column name can change the statement around it.
    static const QRegularExpression simples(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    QStringList partes;
    for (const QString& item : itens) {
        const bool desc = item.endsWith(kDesc);
        const QString nome = orderingItemColumn(item);
        const bool aspas = item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) ||
                           item.contains(QLatin1Char('"')) || !simples.match(nome).hasMatch();
        partes << (aspas ? quoteColumn(nome) + (desc ? kDesc : QString()) : nome);
    }
    return partes.join(QLatin1Char(','));
}

QString readableCriterion(const CriterioFiltro& criterio) {
    QStringList partes;
    for (const ElementoCriterio& e : criterio) {
        switch (e.termo) {
            // The words around the values are the person's language; the template is translated
            // before the values go in, so a value never changes what the words are.
            case TermoCriterio::IniciadoPor:
                partes << e.coluna + u' ' +
                              ui::translated(QStringLiteral("iniciado por %1")).arg(readablePattern(e));
                break;
            case TermoCriterio::Contendo:
                partes << e.coluna + u' ' +
                              ui::translated(QStringLiteral("contendo %1")).arg(readablePattern(e));
                break;
            case TermoCriterio::FinalizadoPor:
                partes << e.coluna + u' ' +
                              ui::translated(QStringLiteral("finalizado por %1")).arg(readablePattern(e));
                break;
            case TermoCriterio::Periodo:
                partes << e.coluna + u' ' +
                              ui::translated(QStringLiteral("entre %1 e %2"))
                                  .arg(readableValue(e.valor), readableValue(e.valorFinal));
                break;
            case TermoCriterio::E:
                partes << QStringLiteral("E");
                break;
            case TermoCriterio::OU:
                partes << QStringLiteral("OU");
                break;
            case TermoCriterio::AbreParenteses:
                partes << QStringLiteral("(");
                break;
            case TermoCriterio::FechaParenteses:
                partes << QStringLiteral(")");
                break;
            default:
                partes << e.coluna + QLatin1Char(' ') + sqlOperator(e.termo) + QLatin1Char(' ') +
                              readableValue(e.valor);
                break;
        }
    }
    return partes.join(QLatin1Char(' '));
}

}  // namespace framework
