#include "frame/RotinasBanco.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QWidget>
#include <stdexcept>

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"

namespace {

// Names that go into statement text: only the windows' own fixed names ever pass.
void checkName(const QString& name, const char* what) {
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!plain.match(name).hasMatch())
        throw std::invalid_argument(std::string(what) + " is not a plain name: " + name.toStdString());
}

// A value as text, as the key of a lookup and the comparison of old and new values need it: null is
// empty text, whole numbers have no decimals, dates use the module's day/month/year form.
QString textOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::QDate:
            return v.toDate().toString(u"dd/MM/yyyy");
        case QMetaType::QDateTime: {
            const QDateTime when = v.toDateTime();
            return when.time() == QTime(0, 0) ? when.toString(u"dd/MM/yyyy")
                                              : when.toString(u"dd/MM/yyyy HH:mm:ss");
        }
        default:
            return v.toString();
    }
}

// Blanks and control characters at both ends go, as the sequence names come from code that may pad.
QString trimControls(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20) --end;
    return s.mid(begin, end - begin);
}

}  // namespace

QString NomeEmpresa(double codigoEmpresa) {
    if (codigoEmpresa <= 0) return QStringLiteral("<Todas>");
    db::Query q;
    q.setSql(
        {QStringLiteral("select RAZAO_SOCIAL NOME from DUDEV_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigoEmpresa);
    q.open();
    if (q.isEmpty()) return {};
    return q.fieldByName(QStringLiteral("NOME")).asString().toUpper();
}

std::optional<QImage> CarregaLogotipo() {
    try {
        db::Query q;
        q.setSql({QStringLiteral("SELECT LOGOTIPO FROM DUDEV_FIS.EMPRESA"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = DUDEV.PKG_DUDEV.GET_EMPRESA")});
        q.open();
        if (q.isEmpty()) return std::nullopt;
        const db::Field& logo = q.fieldByName(QStringLiteral("LOGOTIPO"));
        if (logo.isNull()) return std::nullopt;
        QImage image;
        if (!image.loadFromData(logo.asBytes())) return std::nullopt;
        return image;
    } catch (...) {
        // A report without a logo is still a report.
        return std::nullopt;
    }
}

QString UsuarioBanco() {
    db::Query q;
    q.setSql({QStringLiteral("select user \"USER\" from dual")});
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

QVariant BuscaDescricao(const QString& table, const QString& column, const QString& keyColumn,
                        const std::optional<CondicaoExtra>& extra, const QVariant& key) {
    checkName(table, "table");
    checkName(column, "column");
    checkName(keyColumn, "key column");
    if (extra) checkName(extra->column, "extra column");

    QStringList sql = {QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                       QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :1")};
    if (extra) sql << QStringLiteral("AND (") + extra->column + QStringLiteral(" = :2)");
    db::Query q;
    q.setSql(sql);
    q.paramByName(QStringLiteral("1")).setAsString(textOf(key));
    if (extra) q.paramByName(QStringLiteral("2")).setValue(extra->value);
    q.open();
    if (q.isEmpty()) return {};
    return q.field(0).value();
}

QVariant ValorConfiguracao(const QString& column) {
    checkName(column, "column");
    db::Query q;
    q.setSql({QStringLiteral("SELECT ") + column + QStringLiteral(" FROM DUDEV.CONFIG_DUDEV")});
    q.open();
    if (q.isEmpty()) return {};
    return q.field(0).value();
}

int EmpresaAtual() {
    db::Query q;
    q.setSql({QStringLiteral("select DUDEV.PKG_DUDEV.Get_Empresa EMPRESA from dual")});
    q.open();
    return static_cast<int>(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

double ProximoValorSequencia(const QString& sequence) {
    const QString name = trimControls(sequence);
    try {
        checkName(name, "sequence");
        db::Query q;
        q.setSql({QStringLiteral("SELECT ") + name + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL")});
        q.open();
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (...) {
        // Whatever went wrong (no such sequence, no rights, connection lost), the caller is told
        // one thing.
        throw std::runtime_error("Sequence " + name.toStdString() + " não existe!");
    }
}

namespace {

// A widget that holds controls placed in it (a panel, a group box, a tab page, a scroll box), as
// opposed to a control whose child widgets are its own parts: a combo box's edit, a spin box's
// edit, a view's scroll bars or a tab bar's scroll buttons must never be locked one by one.
bool isContainer(const QWidget* w) {
    if (ui::lockKindOf(w) != ui::LockKind::Untouched) return false;
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QTabBar*>(w))
        return false;
    if (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w)) return false;
    return true;
}

}  // namespace

void HabilitaControles(QWidget* container, bool flag) {
    if (!container) return;
    for (QWidget* control : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Pop-up menus and dialogs owned by the container are windows of their own.
        if (control->isWindow()) continue;
        if (isContainer(control)) HabilitaControles(control, flag);
        ui::applyLock(control, flag);
    }
}

QDateTime DataHoraServidor() {
    db::Query q;
    q.setSql({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

bool RegistroAlterado(const db::Query* query) {
    if (!query || !query->active()) return false;
    const db::DataSetState state = query->state();
    if (state != db::DataSetState::Insert && query->isEmpty()) return false;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::Field& field = query->field(i);
        if (field.dataType() == db::FieldType::Blob) {
            if (field.isModified()) return true;
        } else if (state == db::DataSetState::Edit) {
            if (textOf(field.value()) != textOf(field.oldValue())) return true;
        } else if (state == db::DataSetState::Insert) {
            if (!field.isNull()) return true;
        }
    }
    return false;
}

QString SincronizaParametrosSessao() {
    static const QString marker = QStringLiteral("*BDE*");
    QString text;
    {
        db::Query q;
        q.setSql(
            {QStringLiteral("select * from dudev.dudev_session where name like '*BDE*%' order by n_value")});
        q.open();
        for (; !q.eof(); q.next()) {
            QString name = q.fieldByName(QStringLiteral("NAME")).asString();
            name.remove(marker, Qt::CaseSensitive);
            text +=
                name + u'=' + q.fieldByName(QStringLiteral("C_VALUE")).asString() + QStringLiteral("\r\n");
        }
    }
    db::Query del;
    del.setSql({QStringLiteral("delete dudev.dudev_session where name like '*BDE*%'")});
    del.execSql();
    return text;
}
