// The error window: what the user reads is the server's readable message for the error, the raw
// text can be copied for support, and errors of the accounting posting list the inconsistencies the
// server recorded instead of showing anything here.

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <stdexcept>
#include <string>

#include "UiTestSupport.h"
#include "accounting/TF_ProcessarContabilizacaoInconsistencia.h"
#include "frame/TF_Erro.h"
#include "platform/db/Errors.h"
#include "platform/ui/DbGrid.h"

namespace {

using accounting::TF_ProcessarContabilizacaoInconsistencia;

class ErroTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        erro = std::make_unique<TF_Erro>();
        erro->setInconsistencyLister(&TF_ProcessarContabilizacaoInconsistencia::showRecorded);
        ui::setErrorHandler(erro->asErrorHandler());
    }
    void TearDown() override {
        ui::setErrorHandler({});
        erro.reset();
        UiTest::TearDown();
    }

    // Runs a statement that must fail and hands its error to whoever handles the application's
    // errors, as the exception guard does; returns the error's text.
    std::string failAndReport(const QString& statement) {
        db::Query q;
        q.setSql({statement});
        try {
            q.execSql();
        } catch (const std::exception& e) {
            ui::reportError(e);
            return e.what();
        }
        ADD_FAILURE() << "the statement did not fail: " << statement.toStdString();
        return {};
    }

    void exec(const std::string& sql) { host->prepare(sql)->execute(); }
    qint64 inconsistencyRows() {
        return scalar("select count(*) from dudev_fis.inconsistencia_contabilizacao").asInteger();
    }

    std::unique_ptr<TF_Erro> erro;
};

TEST_F(ErroTest, ShowsTheServersMessageAndCopiesItWithTheRawTextAndEnterCloses) {
    QString memo, clipboard;
    bool closedByEnter = false;
    int result = -1;
    script.modal([&](QWidget& window) {
        auto& w = static_cast<TF_Erro&>(window);
        memo = w.Memo1->toPlainText();
        w.Copiarinformaestcnicas1->trigger();
        clipboard = script.clipboardText();
        uitest::screenshot(window, QStringLiteral("TF_Erro"));
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(w.Memo1->hasFocus());
        QTest::keyClick(w.Memo1, Qt::Key_Return);
        closedByEnter = !window.isVisible();
        result = static_cast<QDialog&>(window).result();
        return 99;
    });

    // No readable text is stored for this error: the server's message spans two lines, its
    // general sentence and the raw text.
    const QString raw =
        QString::fromStdString(failAndReport(QStringLiteral("select * from dudev.nao_existe")));
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_EQ(script.modalWindows(), std::vector<QString>{QStringLiteral("F_Erro")});
    EXPECT_EQ(memo, QStringLiteral("Erro no banco de dados:\n") + raw);
    EXPECT_EQ(erro->sMensagemTecnica, raw);
    EXPECT_EQ(clipboard, QStringLiteral("****** Mensagem Exibida ******\r\n"
                                        "Erro no banco de dados:\r\n") +
                             raw +
                             QStringLiteral("\r\n"
                                            "\r\n"
                                            "****** Mensagem Técnica ******\r\n") +
                             raw + QStringLiteral("\r\n"));
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(ErroTest, AKnownErrorReadsAsTheServersSentenceAndOkCloses) {
    QString memo;
    script.modal([&](QWidget& window) {
        auto& w = static_cast<TF_Erro&>(window);
        memo = w.Memo1->toPlainText();
        w.SpeedButton1->click();
        EXPECT_FALSE(window.isVisible());
        return 99;
    });
    const db::DatabaseError duplicate("ORA-00001: unique constraint (DUDEV_FIS.PK_EMPRESA) violated");
    ui::reportError(duplicate);
    EXPECT_EQ(memo, QStringLiteral("Registro já cadastrado."));
    EXPECT_EQ(erro->sMensagemTecnica, QString::fromUtf8(duplicate.what()));
    EXPECT_EQ(erro->result(), QDialog::Accepted);
}

TEST_F(ErroTest, WhenTheServerCannotComposeTheMessageAPlainBoxShowsBothErrors) {
    db.reset();  // the connection is gone: the readable message cannot be asked for
    // What asking for the message fails with now.
    QString second;
    try {
        db::Query q;
        q.setSql({QStringLiteral("select dudev.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        q.paramByName(QStringLiteral("1")).setAsString(QStringLiteral("x"));
        q.open();
    } catch (const std::exception& e) {
        second = QString::fromUtf8(e.what());
    }
    ASSERT_FALSE(second.isEmpty());

    const db::DatabaseError original("ORA-00942: table or view does not exist");
    EXPECT_NO_THROW(erro->Translate(nullptr, original));
    ui::reportError(original);
    const QString expected = QStringLiteral(
                                 "ORA-00942: table or view does not exist\n\nNão foi possível obter a "
                                 "mensagem do servidor para este erro:\n") +
                             second;
    EXPECT_EQ(errorTexts(), (QStringList{expected, expected}));
    EXPECT_TRUE(script.modalWindows().empty());
    EXPECT_EQ(erro->sMensagemTecnica, QString::fromUtf8(original.what()));
}

TEST_F(ErroTest, APostingErrorWithNoInconsistenciesWindowIsShownAsAnOrdinaryError) {
    erro->setInconsistencyLister({});
    exec("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO");
    QString memo;
    script.modal([&](QWidget& window) {
        memo = static_cast<TF_Erro&>(window).Memo1->toPlainText();
        return 0;
    });
    const db::DatabaseError posting("ORA-20100: CTB_ONLINE: inconsistências na contabilização");
    ui::reportError(posting);
    EXPECT_EQ(script.modalWindows(), std::vector<QString>{QStringLiteral("F_Erro")});
    EXPECT_TRUE(memo.contains(QStringLiteral("CTB_ONLINE"))) << memo.toStdString();
    EXPECT_EQ(erro->sMensagemTecnica, QString::fromUtf8(posting.what()));
    EXPECT_EQ(inconsistencyRows(), 0);
}

TEST_F(ErroTest, APostingErrorListsTheRecordedInconsistenciesAndClearsThem) {
    exec("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO");
    exec("UPDATE DUDEV.CONFIG_DUDEV SET CONTABILIZACAO_ONLINE = 1");
    erro->sMensagemTecnica = QStringLiteral("the error before");

    QStringList shown;
    QString total;
    script.modal([&](QWidget& window) {
        auto& w = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia&>(window);
        const ui::GridModel* model = w.cxGrid1->gridModel();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->data(model->index(row, 2)).toString() + u' ' +
                         model->data(model->index(row, 5)).toString();
        total = w.cxGrid1Total->text();
        return 0;
    });
    // Company 1 has no account for commitment 3006 (an account of company 3): the posting of the
    // changed requisition fails inside the engine.
    const std::string raw = failAndReport(QStringLiteral(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPENHO = 3006 WHERE NUMERO_SOLICITACAO = 1"));
    ASSERT_NE(raw.find("CTB_ONLINE"), std::string::npos) << raw;

    ASSERT_EQ(script.modalWindows(),
              std::vector<QString>{QStringLiteral("F_ProcessarContabilizacaoInconsistencia")});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("2020/1 Não existe conta contábil para o empenho 3006")))
        << shown[0].toStdString();
    EXPECT_EQ(total, QStringLiteral("Total:1"));
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(erro->sMensagemTecnica, QStringLiteral("the error before"));
    // Cleared in the table and in the session: writing them again writes nothing.
    EXPECT_EQ(inconsistencyRows(), 0);
    EXPECT_TRUE(host->state().inconsistencies.empty());
}

TEST_F(ErroTest, APostingErrorWithNothingRecordedShowsNoWindowAtAll) {
    exec("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO");
    int listed = 0;
    erro->setInconsistencyLister([&] {
        ++listed;
        TF_ProcessarContabilizacaoInconsistencia::showRecorded();
    });
    ui::reportError(db::DatabaseError("ORA-20100: CTB_ONLINE: nada a contabilizar"));
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(script.modalWindows().empty());
    EXPECT_TRUE(script.messages().empty());
    EXPECT_FALSE(erro->isVisible());
}

TEST_F(ErroTest, AnErrorWhileListingStillClearsTheInconsistenciesAndThenLeaves) {
    exec("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO");
    host->state().inconsistencies.push_back({1, "2020-03-02 00:00:00", "K9", "NF", "77", "Sem conta"});
    qint64 rowsWhileListing = -1;
    erro->setInconsistencyLister([&] {
        rowsWhileListing = inconsistencyRows();
        throw std::runtime_error("the list could not be shown");
    });
    try {
        erro->Translate(nullptr, db::DatabaseError("ORA-20100: CTB_ONLINE: 2020/9"));
        ADD_FAILURE() << "the listing's error did not leave";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the list could not be shown");
    }
    EXPECT_EQ(rowsWhileListing, 1);  // written before the list was asked for
    EXPECT_EQ(inconsistencyRows(), 0);
    EXPECT_TRUE(host->state().inconsistencies.empty());
}

}  // namespace
