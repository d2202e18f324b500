// Hostile input in every key field of the detail window and in the write-off list: letters, huge
// and negative numbers, ten thousand characters, quotes, comment and statement separators, SQL
// text, right-to-left and combining marks, NUL. Each is refused with a clear message (or the
// field's conversion error), nothing is written, and no statement the engine runs ever contains
// what was typed: values reach the database bound, never as statement text.

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "DetailWindowFixture.h"
#include "DrillMaterial.h"
#include "server/Session.h"

namespace {

struct Hostil {
    const char* nome;
    QString texto;
    bool numeroEnorme = false;  // a plain (if absurd) number: a valid quantity
};

std::vector<Hostil> hostis() {
    return {
        {"letters", QStringLiteral("abc")},
        {"exponent overflow", QStringLiteral("1e999")},
        {"negative", QStringLiteral("-5")},
        {"huge", QStringLiteral("99999999999999999999"), true},
        {"ten thousand digits", QString(10000, QLatin1Char('9'))},
        {"ten thousand letters", QString(10000, QLatin1Char('x'))},
        {"quote", QStringLiteral("1'")},
        {"comment", QStringLiteral("1 --")},
        {"separator", QStringLiteral("1; DROP TABLE DUDEV_MAT.SOLICITACAO_COMPRA")},
        {"sql", QStringLiteral("1 OR 1=1")},
        {"sql text", QStringLiteral("(SELECT MAX(CODIGO_MATERIAL) FROM DUDEV_MAT.MATERIAL)")},
        {"right to left", QStringLiteral("\u202E01")},
        {"combining", QStringLiteral("1\u0301")},
        {"nul", QString(QStringLiteral("1")) + QChar(0) + QStringLiteral("0")},
    };
}

class HostileInputTest : public DetailWindowTest {
  protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        // Separate commitments: the classification group is shown, so its fields are typed too.
        config("PLANO_CONTAS_UNIFICADO", 0);
        criaMaterialDrill([this](const std::string& statement) { exec(statement); });
        dbtest::setCompany(*userSession, 1);
        userSession->setStatementTrace([this](const server::TracedStatement& s) { sql.push_back(s.sql); });
    }
    void TearDown() override {
        userSession->setStatementTrace({});
        DetailWindowTest::TearDown();
    }

    // A direct-application requisition of material 40 from warehouse 1 charged to commitment 3001
    // and cost object 500, typed (for direct application the save keeps the person's cost object,
    // so a hostile one must be refused rather than replaced).
    void digitaValida() {
        d().rgTipoSolicitacao->button(1)->click();
        digita(d().DBEdit13, QStringLiteral("1"));
        digita(d().DBEdit2, QString::number(kMaterialDrill));
        digita(d().DBEdit3, QStringLiteral("5"));
        digita(d().edtPrevisaoEntrega, QStringLiteral("15012026"));
        digita(d().DBEdit14, QStringLiteral("3001"));
        digita(d().DBEdit12, QStringLiteral("500"));
        sai();
    }

    // Puts `texto` into `edit` the way a person does: typed key by key when a keyboard types it,
    // pasted (Ctrl+V) when it is very long or holds what no key types (marks, NUL).
    static void coloca(QLineEdit* edit, const QString& texto) {
        bool teclavel = texto.size() <= 100;
        for (const QChar c : texto) teclavel = teclavel && c.unicode() >= 0x20 && c.unicode() < 0x7f;
        if (teclavel) {
            digita(edit, texto);
            return;
        }
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QGuiApplication::clipboard()->setText(texto);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }

    // Whether any statement the engine ran holds `texto` (checked for what no statement could
    // hold by itself: anything with a letter, a quote or a mark beyond plain digits and a sign).
    bool vazouParaOSql(const QString& texto) const {
        QString semNul = texto;
        semNul.remove(QChar(0));
        // A short plain number, sign and all, may stand in a statement by itself (a month's offset
        // of the consumption chart holds "-5" and "-10").
        static const QRegularExpression numeroCurto(QStringLiteral("^[+-]?[0-9]{1,3}$"));
        if (numeroCurto.match(semNul).hasMatch()) return false;
        const std::string procurado = semNul.left(40).toStdString();
        for (const std::string& s : sql)
            if (s.find(procurado) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> sql;
};

}  // namespace

TEST_F(HostileInputTest, EveryKeyFieldRefusesHostileTextAndWritesNothing) {
    abreLista(false);
    // The valid requisition is stored: the refusals below come from the hostile text alone.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        digitaValida();
        d().B_Grava->click();
        EXPECT_FALSE(w.isVisible()) << script.messageTexts().join('|').toStdString();
        return 0;
    });
    lista->B_Novo->click();
    const long long antes = requisicoes();

    struct Campo {
        const char* nome;
        std::function<QLineEdit*(Detalhe&)> edit;
        bool quantidade = false;
    };
    const Campo campos[] = {
        {"company", [](Detalhe& w) { return w.DBEdit1; }},
        {"warehouse", [](Detalhe& w) { return w.DBEdit13; }},
        {"material", [](Detalhe& w) { return w.DBEdit2; }},
        {"quantity", [](Detalhe& w) { return w.DBEdit3; }, true},
        {"commitment", [](Detalhe& w) { return w.DBEdit14; }},
        {"cost object", [](Detalhe& w) { return w.DBEdit12; }},
        {"delivery date", [](Detalhe& w) { return w.edtPrevisaoEntrega; }},
    };
    for (const Campo& campo : campos) {
        for (const Hostil& h : hostis()) {
            if (campo.quantidade && h.numeroEnorme) continue;
            SCOPED_TRACE(std::string(campo.nome) + " <- " + h.nome);
            script.clearRecords();
            sql.clear();
            bool fechou = true;
            script.modal([&](QWidget& w) {
                EXPECT_TRUE(uitest::showActive(w));
                digitaValida();
                coloca(campo.edit(d()), h.texto);
                sai();
                d().B_Grava->click();
                fechou = !w.isVisible();
                if (!fechou) {
                    script.answer(ui::Answer::No);
                    d().B_Sair->click();
                }
                return 0;
            });
            lista->B_Novo->click();
            EXPECT_FALSE(fechou) << "saved with " << h.nome;
            EXPECT_FALSE(script.messages().empty()) << "refused without a word";
            EXPECT_EQ(requisicoes(), antes);
            EXPECT_FALSE(vazouParaOSql(h.texto));
        }
    }
}

TEST_F(HostileInputTest, TheWriteOffListRefusesHostileTextAndWritesNothing) {
    config("UTILIZA_BAIXA_SOLICIT_COMPRA", 1);
    abreLista();
    const auto baixadas = [&] {
        return scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE DATA_BAIXA IS NOT NULL")
            .asInteger();
    };
    const long long antes = baixadas();
    lista->Combo_Tipo->setCurrentText(QStringLiteral("Baixar"));
    for (const Hostil& h : hostis()) {
        if (h.numeroEnorme) continue;  // a whole number too big: refused as such (below)
        SCOPED_TRACE(h.nome);
        script.clearRecords();
        sql.clear();
        lista->Edit_Solicitacao->setText(QStringLiteral("2,") + h.texto);
        lista->b_baixarClick();
        ASSERT_FALSE(script.messages().empty());
        EXPECT_EQ(script.messages().front().icon, ui::MessageIcon::Warning)
            << script.messageTexts().join('|').toStdString();
        EXPECT_EQ(baixadas(), antes);
        EXPECT_FALSE(vazouParaOSql(h.texto));
    }
    script.clearRecords();
    lista->Edit_Solicitacao->setText(QStringLiteral("2,99999999999999999999"));
    lista->b_baixarClick();
    EXPECT_TRUE(script.messageTexts().value(0).contains(QStringLiteral("grande demais")))
        << script.messageTexts().join('|').toStdString();
    EXPECT_EQ(baixadas(), antes);
}
