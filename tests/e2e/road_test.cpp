// One person's road through the screen, on a real X server with real key presses: the host opens
// the requisition list over the fixture database; each step is checked in the database through the
// console and leaves a screenshot (SOLICITACAO_SCREENSHOTS).

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

#include "TempDir.h"
#include "XDisplay.h"
#include "fixture.h"

namespace {

const QString kLista = QStringLiteral("^Solicitação de Compra$");
const QString kDetalhe = QStringLiteral("^Detalhe Solicitação de Compra$");

class RoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("road.db");
        fixture::buildSmallDatabase(file, "role-secret");
        ASSERT_TRUE(x.running());
        host.setProcessEnvironment(x.environment());
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(SOLICITACAO_HOST_PATH),
                   {QStringLiteral("--db"), QString::fromStdString(file), QStringLiteral("--user"),
                    QStringLiteral("COMPRADOR")});
        ASSERT_TRUE(host.waitForStarted(10000));
    }
    void TearDown() override {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
    }

    // One value through the console, as a person checking the database would read it.
    QString sql(const QString& statement) {
        QProcess console;
        console.start(QStringLiteral(SOLICITACAO_DB_BINARY),
                      {QStringLiteral("sql"), QString::fromStdString(file), statement});
        console.waitForFinished(20000);
        EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
        return QString::fromUtf8(console.readAllStandardOutput()).section(QStringLiteral("\r\n"), 1, 1);
    }

    TempDir dir;
    std::string file;
    e2e::XDisplay x;
    QProcess host;
};

}  // namespace

TEST_F(RoadTest, TheListOpensRunsItsQueryAndStartsANewRequisition) {
    const QString lista = x.waitWindow(kLista);
    ASSERT_FALSE(lista.isEmpty()) << host.readAll().toStdString();
    x.focus(lista);
    x.screenshot(QStringLiteral("01-list"));

    x.keys({QStringLiteral("F9")});
    x.keys({QStringLiteral("Insert")});
    const QString detalhe = x.waitWindow(kDetalhe);
    ASSERT_FALSE(detalhe.isEmpty());
    EXPECT_EQ(x.focusedTitle(), "Detalhe Solicitação de Compra");
    x.screenshot(QStringLiteral("02-new"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from dudev_mat.solicitacao_compra")), "10");
}
