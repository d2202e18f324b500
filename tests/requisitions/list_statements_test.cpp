// The requisition list statements, run through a query on the small database: which requisitions
// each situation switch lists, with and without write-off in use, and the row statements' parameters
// against the list's fields.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "fixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "requisitions/RequisitionStatements.h"
#include "server/Session.h"

namespace {

using requisitions::plainListStatement;
using requisitions::writeOffListStatement;

// The small database's requisitions (fixture.h), by number:
//  1 'P' no approval date     5 'S' process 2020/2, an order   9 'P' no approval date
//  2 'S' process 0/0, dated   6 'S' dated, written off        10 'N' written off
//  3 'N'                      7 'P' dated, company 2
//  4 'S' process 2020/9, no order   8 'S' without approval date
class ListStatements : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = dir_.file("case.db");
        fixture::buildSmallDatabase(file_, "unused");
    }
    void TearDown() override {
        connection_.reset();
        session_.reset();
    }

    void connect() {
        server::SessionOptions options;
        options.user = user_;
        session_ = server::Session::open(file_, options);
        connection_ = std::make_unique<db::Connection>(QStringLiteral("Data_Base"));
        connection_->adoptHandle(session_->handle());
    }

    // The numbers the statement lists for the company with only the named situations switched on.
    std::vector<int> listed(const QStringList& statement, const QStringList& situations,
                            const QStringList& on, double company = 0) {
        if (!connection_) connect();
        db::Query q;
        q.setSql(statement);
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(company);
        for (const QString& s : situations)
            q.paramByName(s).setAsString(on.contains(s) ? QStringLiteral("S") : QStringLiteral("N"));
        q.open();
        std::vector<int> numbers;
        for (; !q.eof(); q.next())
            numbers.push_back(
                static_cast<int>(q.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger()));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    std::vector<int> plain(const QStringList& on, double company = 0) {
        return listed(plainListStatement(), requisitions::plainListSituations(), on, company);
    }
    std::vector<int> writeOff(const QStringList& on, double company = 0) {
        return listed(writeOffListStatement(), requisitions::writeOffListSituations(), on, company);
    }

    // Raw SQLite on the file, before any session opens it.
    void raw(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close_v2(db);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }
    std::string viewText() {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT sql FROM sqlite_master WHERE name = 'DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO'", -1,
            &st, nullptr);
        std::string text;
        if (sqlite3_step(st) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        return text;
    }

    // A user of every company, unless a test lists as another.
    std::string user_ = "GERENTE";
    TempDir dir_;
    std::string file_;
    std::unique_ptr<server::Session> session_;
    std::unique_ptr<db::Connection> connection_;
};

using Numbers = std::vector<int>;

TEST_F(ListStatements, EachSituationOfThePlainList) {
    struct Case {
        const char* situation;
        Numbers numbers;
    };
    // 7 is 'P' with an approval date and 8 'S' without one: no plain situation holds them. A
    // written-off requisition stays under its approval situation (6), except a refused one (10).
    const Case cases[] = {
        {"AGUARDANDO", {1, 9}}, {"APROVADA", {2, 6}}, {"NAO_APROVADA", {3}},
        {"EM_COMPRA", {4}},     {"COMPRADA", {5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain({QString::fromLatin1(c.situation)}), c.numbers) << c.situation;
    EXPECT_EQ(plain(requisitions::plainListSituations()), (Numbers{1, 2, 3, 4, 5, 6, 9}));
    EXPECT_EQ(plain({}), Numbers{});
}

TEST_F(ListStatements, EachSituationOfTheWriteOffList) {
    struct Case {
        const char* situation;
        Numbers numbers;
    };
    // Approved without an approval date (8) counts as approved here; written-off requisitions (6,
    // 10) appear only under "Baixadas".
    const Case cases[] = {
        {"AGUARDANDO", {1, 7, 9}}, {"APROVADA", {2, 8}}, {"NAO_APROVADA", {3}},
        {"EM_COMPRA", {4}},        {"COMPRADA", {5}},    {"BAIXADA", {6, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeOff({QString::fromLatin1(c.situation)}), c.numbers) << c.situation;
    QStringList allButWrittenOff = requisitions::plainListSituations();
    EXPECT_EQ(writeOff(allButWrittenOff), (Numbers{1, 2, 3, 4, 5, 7, 8, 9}));
    EXPECT_EQ(writeOff(requisitions::writeOffListSituations()), (Numbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(ListStatements, TheCompanyZeroMeansEveryCompany) {
    EXPECT_EQ(writeOff({QStringLiteral("AGUARDANDO")}, 1), (Numbers{1, 9}));
    EXPECT_EQ(writeOff({QStringLiteral("AGUARDANDO")}, 2), (Numbers{7}));
    EXPECT_EQ(writeOff({QStringLiteral("AGUARDANDO")}, 3), Numbers{});
    EXPECT_EQ(plain(requisitions::plainListSituations(), 2), Numbers{});
}

TEST_F(ListStatements, EveryCompanyIsEveryCompanyTheUserMayWorkWith) {
    user_ = "COMPRADOR";  // company 1 only; requisition 7 is of company 2
    EXPECT_EQ(writeOff(requisitions::writeOffListSituations()), (Numbers{1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(writeOff({QStringLiteral("AGUARDANDO")}, 2), Numbers{});
}

TEST_F(ListStatements, AnOrderWithoutAProcessStillCountsAsBought) {
    // The view is the server's: here one answers that requisition 2 (process 0/0) is covered by
    // order 7. Bought is decided by the order alone.
    std::string view = viewText();
    const std::string column = "IFNULL(OC.NUMERO_ORDEM_COMPRA, 0) AS ORDEM_COMPRA";
    const auto at = view.find(column);
    ASSERT_NE(at, std::string::npos) << view;
    view.replace(at, column.size(),
                 "CASE WHEN S.NUMERO_SOLICITACAO = 2 THEN 7 ELSE IFNULL(OC.NUMERO_ORDEM_COMPRA, 0) END AS "
                 "ORDEM_COMPRA");
    ASSERT_NO_FATAL_FAILURE(raw("DROP VIEW DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO; " + view));

    EXPECT_EQ(plain({QStringLiteral("COMPRADA")}), (Numbers{2, 5}));
    EXPECT_EQ(writeOff({QStringLiteral("COMPRADA")}), (Numbers{2, 5}));
    EXPECT_EQ(plain({QStringLiteral("EM_COMPRA")}), (Numbers{4}));
}

TEST_F(ListStatements, BothListsEndWithTheFilterMarkerAfterTheSituationMarker) {
    for (const QStringList* s : {&plainListStatement(), &writeOffListStatement()}) {
        EXPECT_TRUE(s->first().startsWith(QStringLiteral("SELECT /*PRG# 2073*/")));
        EXPECT_EQ(s->last(), QString::fromLatin1(requisitions::kFilterMarker));
        const qsizetype marker = s->indexOf(QString::fromLatin1(requisitions::kSituationMarker));
        ASSERT_GE(marker, 0);
        // Every situation switch is tested after the situation marker.
        for (const QString& name : requisitions::writeOffListSituations())
            for (qsizetype i = 0; i < marker; ++i) EXPECT_FALSE(s->at(i).contains(u':' + name));
    }
}

// The cached updates bind each parameter from the field of the same name (OLD_ from the value
// read): a parameter without such a field in the list would be written as null.
TEST_F(ListStatements, EveryRowStatementParameterIsAFieldOfTheList) {
    connect();
    db::Query list;
    list.setSql(writeOffListStatement());
    list.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(0);
    for (const QString& s : requisitions::writeOffListSituations())
        list.paramByName(s).setAsString(QStringLiteral("S"));
    list.open();

    const db::UpdateSql update = requisitions::requisitionUpdateSql();
    for (const QStringList* statement : {&update.insertSql, &update.modifySql, &update.deleteSql}) {
        db::Query q;
        q.setSql(*statement);
        ASSERT_GT(q.params().count(), 0) << statement->join(u'\n').toStdString();
        EXPECT_TRUE(statement->first().contains(QStringLiteral("/*PRG# 2073*/")));
        for (int i = 0; i < q.params().count(); ++i) {
            QString name = q.params()[i].name();
            if (name.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive)) name = name.mid(4);
            EXPECT_NE(list.findField(name), nullptr) << name.toStdString();
        }
    }
}

}  // namespace
