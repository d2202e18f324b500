#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

namespace db {
class Query;
}

// Small questions every window asks the database. Each routine runs one statement on its own query
// on the shared connection "Data_Base" and frees the query before returning, also on error; none
// keeps state between calls. Database errors reach the caller unchanged unless a routine says
// otherwise.

// The extra condition of BuscaDescricao: `column` must equal `value` (bound, never pasted).
struct CondicaoExtra {
    QString column;
    QVariant value;
};

// The company's corporate name in upper case; "<Todas>" for a code <= 0 (every company), without
// asking the database; empty text when the company does not exist.
QString NomeEmpresa(double codigoEmpresa);

// The logo of the session's current company, in any image format Qt reads; none when there is no
// row, no logo, data that is no image, or any error (this routine never raises).
std::optional<QImage> CarregaLogotipo();

// The database user of the session.
QString UsuarioBanco();

// The value of `column` in the row of `table` whose `keyColumn` equals `key` (compared as text; a
// null key is empty text) and, when given, whose extra column equals the extra value; null when no
// row matches. The names are the calling window's fixed names: a name that is not a plain
// identifier (NAME or SCHEMA.NAME of letters, digits and _) raises std::invalid_argument before any
// statement is built.
QVariant BuscaDescricao(const QString& table, const QString& column, const QString& keyColumn,
                        const std::optional<CondicaoExtra>& extra, const QVariant& key);

// The value of a column of the installation's configuration row, or null when the row is missing.
// The column name is checked as in BuscaDescricao.
QVariant ValorConfiguracao(const QString& column);

// The session's current company.
int EmpresaAtual();

// The next value of the sequence (blanks and control characters around the name ignored). Any
// failure raises only std::runtime_error "Sequence NAME não existe!".
double ProximoValorSequencia(const QString& sequence);

// Enables (flag true) or locks (flag false) every control inside `container`, nested containers
// first: one-line text edits turn read-only and stay enabled, so their text can still be selected
// and copied; the other input controls (memos, buttons, check boxes, radio groups, date edits,
// lookup boxes, grids) are enabled or disabled; labels and anything else are left as they are.
// Controls whose inner widgets are parts of themselves (combo and spin boxes, item views) are not
// entered, and neither are separate windows such as pop-up menus.
void HabilitaControles(QWidget* container, bool flag);

// The server's date and time.
QDateTime DataHoraServidor();

// Whether the current record of `query` holds changes not yet posted: a blob field marked modified;
// while editing, a field whose text differs from its old value's text (null reads as empty text);
// while inserting, a field that is not null. False for no query, a closed one or no current record.
bool RegistroAlterado(const db::Query* query);

// Takes the session parameters the host left in the session table: the rows whose name begins with
// "*BDE*", in order of n_value, as lines "NAME=value\r\n" (every "*BDE*" removed from the name),
// then deletes those rows (neither committing nor rolling back). Empty text when there are none.
QString SincronizaParametrosSessao();
