#pragma once

// The fixture of the requisition window tests: the list window opened as user COMPRADOR (a buyer
// of company 1, employee 100) over the fixture database, with helpers to set the configuration,
// select rows, type into edits with real key events and read what was stored or listed.

#include <QDateTime>
#include <QLineEdit>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Session.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

using Detalhe = TF_Detalhe_Solicitacao_Compra2_Novo;

inline const QDateTime kAgora(QDate(2025, 12, 31), QTime(23, 50));

class DetailWindowTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The module works as a buyer of company 1 (employee 100, ANA SILVA).
        server::SessionOptions options;
        options.user = "COMPRADOR";
        userSession = server::Session::open(file, options);
        db->adoptHandle(userSession->handle());
    }
    void TearDown() override {
        lista.reset();
        UiTest::TearDown();
        userSession.reset();  // after the connection that adopted it
    }

    void exec(const std::string& sql) { host->prepare(sql)->execute(); }
    void config(const char* column, int value) {
        exec("UPDATE DUDEV.CONFIG_DUDEV SET " + std::string(column) + " = " + std::to_string(value));
    }

    // The list window shown. With fixed defaults, its new rows are given the defaults the save
    // rules would give user COMPRADOR (so a test does not depend on them); otherwise the rules run.
    void abreLista(bool padroesFixos = true) {
        lista = std::make_unique<TF_Solicitacao_Compra2_Novo>();
        if (padroesFixos)
            lista->Q_Solicitacao_Compra.afterInsert = [](db::Query& q) {
                q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(1);
                q.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).setAsInteger(100);
                q.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO")).setAsInteger(500);
                q.fieldByName(QStringLiteral("PRIORIDADE")).setAsInteger(0);
            };
        lista->Detalhe->Relogio = [] { return kAgora; };
        ASSERT_TRUE(uitest::showActive(*lista));
        ASSERT_TRUE(lista->Q_Solicitacao_Compra.active());
    }
    Detalhe& d() { return *lista->Detalhe; }
    db::Query& q() { return lista->Q_Solicitacao_Compra; }

    bool seleciona(int numero) {
        for (q().first(); !q().eof(); q().next())
            if (q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger() == numero) return true;
        return false;
    }

    // What the list's grid shows for requisition `numero`, field by field ("" when not listed).
    QString mostrado(int numero, const char* fieldName) {
        ui::GridModel* model = lista->DBGrid1->gridModel();
        while (model->canFetchMore({})) model->fetchMore({});
        int numberColumn = -1, column = -1;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->fieldNameOf(c) == QLatin1String("NUMERO_SOLICITACAO")) numberColumn = c;
            if (model->fieldNameOf(c) == QLatin1String(fieldName)) column = c;
        }
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, numberColumn).data().toInt() == numero)
                return model->index(r, column).data().toString();
        return {};
    }
    bool listada(int numero) {
        ui::GridModel* model = lista->DBGrid1->gridModel();
        while (model->canFetchMore({})) model->fetchMore({});
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldNameOf(c) == QLatin1String("NUMERO_SOLICITACAO"))
                for (int r = 0; r < model->rowCount(); ++r)
                    if (model->index(r, c).data().toInt() == numero) return true;
        return false;
    }

    // A column of the stored requisition, as text ("-" when there is no such requisition).
    std::string gravado(int numero, const char* column) {
        const server::Value v =
            scalar("SELECT NVL(MAX(TO_CHAR(" + std::string(column) +
                   ")), '-') FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = " +
                   std::to_string(numero));
        return v.asText();
    }
    long long requisicoes() {
        return scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA").asInteger();
    }

    static void digita(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    // Leaves the focused edit for another control of the window, which runs its exit check.
    void sai() { d().DBEdit5->setFocus(Qt::TabFocusReason); }

    static bool cabeNaJanela(const QWidget& control, const QWidget& window) {
        const QRect r(control.mapTo(&window, QPoint(0, 0)), control.size());
        return window.rect().contains(r);
    }

    std::unique_ptr<server::Session> userSession;
    std::unique_ptr<TF_Solicitacao_Compra2_Novo> lista;
};
