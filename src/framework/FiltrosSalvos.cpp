#include "framework/FiltrosSalvos.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "framework/FiltrosSalvosTextos.h"
#include "platform/db/Conversions.h"
#include "platform/db/Query.h"

namespace framework {

namespace textos = textos_filtros_salvos;

namespace {

// The version of the stored form this code writes and reads.
constexpr int kVersao = 1;

const QString kDesc = QStringLiteral(" desc");

// The stored names of the kinds of element. Only these are read back.
struct NomeTermo {
    TermoCriterio termo;
    const char* nome;
};
constexpr NomeTermo kTermos[] = {
    {TermoCriterio::Igual, "igual"},
    {TermoCriterio::Diferente, "diferente"},
    {TermoCriterio::Menor, "menor"},
    {TermoCriterio::Maior, "maior"},
    {TermoCriterio::MenorOuIgual, "menor_ou_igual"},
    {TermoCriterio::MaiorOuIgual, "maior_ou_igual"},
    {TermoCriterio::IniciadoPor, "iniciado_por"},
    {TermoCriterio::Contendo, "contendo"},
    {TermoCriterio::FinalizadoPor, "finalizado_por"},
    {TermoCriterio::Periodo, "periodo"},
    {TermoCriterio::E, "e"},
    {TermoCriterio::OU, "ou"},
    {TermoCriterio::AbreParenteses, "abre_parenteses"},
    {TermoCriterio::FechaParenteses, "fecha_parenteses"},
};

// The types a value is bound with, by stored name. The dialog gives its terms no other.
struct NomeTipo {
    db::FieldType tipo;
    const char* nome;
};
constexpr NomeTipo kTipos[] = {
    {db::FieldType::Integer, "inteiro"},
    {db::FieldType::Float, "numero"},
    {db::FieldType::String, "texto"},
    {db::FieldType::DateTime, "data"},
};

QString nomeTermo(TermoCriterio termo) {
    for (const NomeTermo& t : kTermos)
        if (t.termo == termo) return QLatin1String(t.nome);
    throw std::logic_error("criterion element without a stored name");
}

QString nomeTipo(db::FieldType tipo) {
    for (const NomeTipo& t : kTipos)
        if (t.tipo == tipo) return QLatin1String(t.nome);
    throw std::logic_error("criterion value type without a stored name");
}

bool isPattern(TermoCriterio termo) {
    return termo == TermoCriterio::IniciadoPor || termo == TermoCriterio::Contendo ||
           termo == TermoCriterio::FinalizadoPor;
}

bool hasColumn(TermoCriterio termo) {
    return isComparison(termo) || isPattern(termo) || termo == TermoCriterio::Periodo;
}

// A value as stored: null, or an object naming its kind, so that it comes back as the same kind
// (a number typed for a numeric column and the text of one that is no number stay apart).
QJsonValue valorGravado(const QVariant& valor) {
    if (db::detail::isNullValue(valor)) return QJsonValue(QJsonValue::Null);
    switch (valor.typeId()) {
        case QMetaType::QString:
            return QJsonObject{{QStringLiteral("texto"), valor.toString()}};
        case QMetaType::Double:
            return QJsonObject{{QStringLiteral("numero"), valor.toDouble()}};
        case QMetaType::Int:
        case QMetaType::LongLong:
            // As text: a JSON number would lose the digits of a large whole number.
            return QJsonObject{{QStringLiteral("inteiro"), QString::number(valor.toLongLong())}};
        case QMetaType::QDateTime:
            return QJsonObject{{QStringLiteral("data"), valor.toDateTime().toString(Qt::ISODateWithMs)}};
        default:
            throw std::logic_error("criterion value of a kind that cannot be saved");
    }
}

// Thrown while reading a stored filter; carries the message for the user.
struct Recusa {
    QString mensagem;
};

class Leitor {
  public:
    Leitor(const QString& nome, const QStringList& colunas) : nome_(nome), colunas_(colunas) {}

    FiltroSalvo le(const QString& texto) const {
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
        if (erro.error != QJsonParseError::NoError || !doc.isObject()) danificado();
        const QJsonObject raiz = doc.object();
        const QJsonValue versao = raiz.value(QStringLiteral("versao"));
        if (!versao.isDouble()) danificado();
        if (versao.toDouble() != kVersao)
            throw Recusa{textos::versaoDesconhecida(nome_, QString::number(versao.toDouble(), 'g', 15))};

        FiltroSalvo filtro;
        for (const QJsonValue& e : lista(raiz, "criterio")) filtro.criterio.push_back(elemento(e));
        for (const QJsonValue& o : lista(raiz, "ordenacao")) {
            const QJsonObject item = objeto(o);
            const QString coluna = colunaDe(item);
            const QJsonValue desc = item.value(QStringLiteral("decrescente"));
            if (!desc.isBool()) danificado();
            for (const QString& escolhido : std::as_const(filtro.ordenacao))
                if (orderingItemColumn(escolhido).compare(coluna, Qt::CaseInsensitive) == 0) danificado();
            filtro.ordenacao << coluna + (desc.toBool() ? kDesc : QString());
        }
        return filtro;
    }

  private:
    [[noreturn]] void danificado() const { throw Recusa{textos::filtroDanificado(nome_)}; }

    QJsonArray lista(const QJsonObject& raiz, const char* chave) const {
        const QJsonValue v = raiz.value(QLatin1String(chave));
        if (!v.isArray()) danificado();
        return v.toArray();
    }

    QJsonObject objeto(const QJsonValue& v) const {
        if (!v.isObject()) danificado();
        return v.toObject();
    }

    // The column an element or an ordering item names, which must be one of the list's, spelt as
    // the list spells it: the statement quotes it, and a quoted name is matched exactly.
    QString colunaDe(const QJsonObject& o) const {
        const QJsonValue v = o.value(QStringLiteral("coluna"));
        if (!v.isString() || v.toString().isEmpty()) danificado();
        const QString coluna = v.toString();
        if (!colunas_.contains(coluna, Qt::CaseSensitive))
            throw Recusa{textos::colunaInexistente(nome_, coluna)};
        return coluna;
    }

    db::FieldType tipoDe(const QJsonObject& o) const {
        const QJsonValue v = o.value(QStringLiteral("tipo"));
        for (const NomeTipo& t : kTipos)
            if (v.isString() && v.toString() == QLatin1String(t.nome)) return t.tipo;
        danificado();
    }

    QVariant valorDe(const QJsonValue& v) const {
        if (v.isNull()) return QVariant();
        const QJsonObject o = objeto(v);
        if (o.size() != 1) danificado();
        const QString kind = o.begin().key();
        const QJsonValue valor = o.begin().value();
        if (kind == QLatin1String("texto") && valor.isString()) return valor.toString();
        if (kind == QLatin1String("numero") && valor.isDouble() && std::isfinite(valor.toDouble()))
            return valor.toDouble();
        if (kind == QLatin1String("inteiro") && valor.isString()) {
            bool ok = false;
            const qlonglong n = valor.toString().toLongLong(&ok);
            if (ok) return n;
        }
        if (kind == QLatin1String("data") && valor.isString()) {
            const QDateTime data = QDateTime::fromString(valor.toString(), Qt::ISODateWithMs);
            if (data.isValid()) return data;
        }
        danificado();
    }

    ElementoCriterio elemento(const QJsonValue& v) const {
        const QJsonObject o = objeto(v);
        const QJsonValue termo = o.value(QStringLiteral("termo"));
        if (!termo.isString()) danificado();
        const auto achado = std::find_if(std::begin(kTermos), std::end(kTermos), [&](const NomeTermo& t) {
            return termo.toString() == QLatin1String(t.nome);
        });
        if (achado == std::end(kTermos)) throw Recusa{textos::operadorDesconhecido(nome_, termo.toString())};

        ElementoCriterio e;
        e.termo = achado->termo;
        e.tipo = db::FieldType::String;
        if (!hasColumn(e.termo)) return e;
        e.coluna = colunaDe(o);
        e.valor = valorDe(o.value(QStringLiteral("valor")));
        if (isPattern(e.termo)) {
            // A pattern is always a text compared as text.
            if (e.valor.typeId() != QMetaType::QString) danificado();
            return e;
        }
        e.tipo = tipoDe(o);
        if (e.termo == TermoCriterio::Periodo) e.valorFinal = valorDe(o.value(QStringLiteral("valorFinal")));
        return e;
    }

    const QString& nome_;
    const QStringList& colunas_;
};

const QString kTabela = QStringLiteral("DUDEV_MAT.FILTRO_SALVO");
// Every statement reaches only the session user's rows of one list.
const QString kDoUsuario = QStringLiteral(" WHERE USUARIO = USER AND LISTA = :LISTA");

}  // namespace

QString serializeSavedFilter(const CriterioFiltro& criterio, const QStringList& ordenacao) {
    QJsonArray elementos;
    for (const ElementoCriterio& e : criterio) {
        QJsonObject o{{QStringLiteral("termo"), nomeTermo(e.termo)}};
        if (hasColumn(e.termo)) {
            o.insert(QStringLiteral("coluna"), e.coluna);
            o.insert(QStringLiteral("valor"), valorGravado(e.valor));
        }
        if (isComparison(e.termo) || e.termo == TermoCriterio::Periodo)
            o.insert(QStringLiteral("tipo"), nomeTipo(e.tipo));
        if (e.termo == TermoCriterio::Periodo)
            o.insert(QStringLiteral("valorFinal"), valorGravado(e.valorFinal));
        elementos.append(o);
    }
    QJsonArray ordem;
    for (const QString& item : ordenacao)
        ordem.append(QJsonObject{{QStringLiteral("coluna"), orderingItemColumn(item)},
                                 {QStringLiteral("decrescente"), item.endsWith(kDesc)}});
    const QJsonObject raiz{{QStringLiteral("versao"), kVersao},
                           {QStringLiteral("criterio"), elementos},
                           {QStringLiteral("ordenacao"), ordem}};
    return QString::fromUtf8(QJsonDocument(raiz).toJson(QJsonDocument::Compact));
}

LeituraFiltroSalvo parseSavedFilter(const QString& nome, const QString& texto, const QStringList& colunas) {
    try {
        return {Leitor(nome, colunas).le(texto), QString()};
    } catch (const Recusa& r) {
        return {std::nullopt, r.mensagem};
    }
}

QString savedFilterNameError(const QString& nome) {
    if (nome.isEmpty()) return textos::nomeVazio();
    // Characters as the database counts them: code points, not UTF-16 units.
    if (nome.toUcs4().size() > kMaxNomeFiltro) return textos::nomeLongo(kMaxNomeFiltro);
    return QString();
}

QString savedFilterNameKey(const QString& nome) { return nome.toCaseFolded(); }

FiltrosSalvos::FiltrosSalvos(QString lista, QString databaseName)
    : lista_(std::move(lista)), databaseName_(std::move(databaseName)) {}

QStringList FiltrosSalvos::nomes() const {
    db::Query q(databaseName_);
    q.setSql({QStringLiteral("SELECT NOME FROM ") + kTabela + kDoUsuario});
    q.paramByName(QStringLiteral("LISTA")).setAsString(lista_);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) out << q.field(0).asString();
    q.close();
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

std::optional<QString> FiltrosSalvos::nomeGravado(const QString& nome) const { return coluna("NOME", nome); }

std::optional<QString> FiltrosSalvos::criterio(const QString& nome) const { return coluna("CRITERIO", nome); }

std::optional<QString> FiltrosSalvos::coluna(const char* nomeColuna, const QString& nome) const {
    db::Query q(databaseName_);
    q.setSql({QStringLiteral("SELECT ") + QLatin1String(nomeColuna) + QStringLiteral(" FROM ") + kTabela +
              kDoUsuario + QStringLiteral(" AND NOME_CHAVE = :CHAVE")});
    q.paramByName(QStringLiteral("LISTA")).setAsString(lista_);
    q.paramByName(QStringLiteral("CHAVE")).setAsString(savedFilterNameKey(nome));
    q.open();
    std::optional<QString> out;
    if (!q.eof()) out = q.field(0).asString();
    q.close();
    return out;
}

void FiltrosSalvos::grava(const QString& nome, const QString& texto) {
    db::Query q(databaseName_);
    q.setSql({QStringLiteral("UPDATE ") + kTabela +
              QStringLiteral(" SET NOME = :NOME, CRITERIO = :CRITERIO") + kDoUsuario +
              QStringLiteral(" AND NOME_CHAVE = :CHAVE")});
    q.paramByName(QStringLiteral("LISTA")).setAsString(lista_);
    q.paramByName(QStringLiteral("NOME")).setAsString(nome);
    q.paramByName(QStringLiteral("CHAVE")).setAsString(savedFilterNameKey(nome));
    q.paramByName(QStringLiteral("CRITERIO")).setAsString(texto);
    q.execSql();
    if (q.rowsAffected() > 0) return;
    q.setSql(
        {QStringLiteral("INSERT INTO ") + kTabela +
         QStringLiteral(" (USUARIO, LISTA, NOME, NOME_CHAVE, CRITERIO) VALUES (USER, :LISTA, :NOME, :CHAVE, "
                        ":CRITERIO)")});
    q.execSql();
}

bool FiltrosSalvos::renomeia(const QString& antigo, const QString& novo) {
    db::Query q(databaseName_);
    q.setSql({QStringLiteral("UPDATE ") + kTabela +
              QStringLiteral(" SET NOME = :NOVO, NOME_CHAVE = :CHAVE_NOVA") + kDoUsuario +
              QStringLiteral(" AND NOME_CHAVE = :CHAVE")});
    q.paramByName(QStringLiteral("LISTA")).setAsString(lista_);
    q.paramByName(QStringLiteral("NOVO")).setAsString(novo);
    q.paramByName(QStringLiteral("CHAVE_NOVA")).setAsString(savedFilterNameKey(novo));
    q.paramByName(QStringLiteral("CHAVE")).setAsString(savedFilterNameKey(antigo));
    q.execSql();
    return q.rowsAffected() > 0;
}

bool FiltrosSalvos::exclui(const QString& nome) {
    db::Query q(databaseName_);
    q.setSql(
        {QStringLiteral("DELETE FROM ") + kTabela + kDoUsuario + QStringLiteral(" AND NOME_CHAVE = :CHAVE")});
    q.paramByName(QStringLiteral("LISTA")).setAsString(lista_);
    q.paramByName(QStringLiteral("CHAVE")).setAsString(savedFilterNameKey(nome));
    q.execSql();
    return q.rowsAffected() > 0;
}

}  // namespace framework
