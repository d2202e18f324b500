#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/SequenceStore.h"
#include "server/Session.h"

namespace {

constexpr const char* kRequisitions = "DUDEV_MAT.SQ_SOLICITACAO_COMPRA";
constexpr const char* kAttachments = "DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS";

class SequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("s.db");
        server::CreateOptions options;
        options.empty = true;
        server::createDatabase(file, options);
    }

    // Rows written behind the engine's back, as an import would: a plain connection (no foreign
    // keys), so only the key columns matter.
    void storeKeys(std::int64_t requisitionNumber, std::int64_t attachmentId = 0) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        auto run = [&](const char* sql, std::int64_t value) {
            sqlite3_stmt* stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_bind_int64(stmt, 1, value);
            EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
        };
        run("INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO) VALUES (2026, "
            "?1)",
            requisitionNumber);
        if (attachmentId > 0)
            run("INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS"
                " (ID_SOLICITACAO_COMPRA_ANEXOS, ANO_SOLICITACAO, NUMERO_SOLICITACAO) VALUES (?1, 2026, 1)",
                attachmentId);
        sqlite3_close(db);
    }

    void removeCompanion() {
        const std::string seq = server::SequenceStore::companionPath(file);
        for (const std::string& f : {seq, seq + "-wal", seq + "-shm"}) std::filesystem::remove(f);
    }

    TempDir dir;
    std::string file;
};

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const server::DatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(SequenceTest, CompanionLivesBesideTheDatabase) {
    EXPECT_EQ(server::SequenceStore::companionPath("/data/x.db"), "/data/x.db.seq");
}

TEST_F(SequenceTest, CountersStartAboveStoredKeysAndSurviveReopening) {
    storeKeys(41);
    storeKeys(57, 9);
    {
        auto session = server::Session::open(file);
        EXPECT_EQ(session->sequences().nextval(kRequisitions), 58);
        EXPECT_EQ(session->sequences().nextval("dudev_mat.sq_solicitacao_compra"), 59);
        EXPECT_EQ(session->sequences().nextval(kAttachments), 10);
    }
    // 58 and 59 were handed out but never stored: the counter, not the keys, decides.
    auto session = server::Session::open(file);
    EXPECT_EQ(session->sequences().nextval(kRequisitions), 60);
}

TEST_F(SequenceTest, LostCompanionIsRebuiltAboveTheHighestStoredKey) {
    {
        auto session = server::Session::open(file);
        EXPECT_EQ(session->sequences().nextval(kRequisitions), 1);
        EXPECT_EQ(session->sequences().nextval(kRequisitions), 2);
    }
    storeKeys(2);
    storeKeys(700);
    removeCompanion();
    auto session = server::Session::open(file);
    EXPECT_EQ(session->sequences().nextval(kRequisitions), 701);
    EXPECT_EQ(session->sequences().nextval(kAttachments), 1);  // nothing stored: START_WITH
}

TEST_F(SequenceTest, UnknownNamesAndCurrvalBeforeNextval) {
    auto session = server::Session::open(file);
    auto& seq = session->sequences();
    EXPECT_EQ(errorOf([&] { seq.nextval("DUDEV_MAT.SQ_NOPE"); }),
              "ORA-02289: sequence does not exist: DUDEV_MAT.SQ_NOPE");
    EXPECT_EQ(errorOf([&] { seq.currval("dudev_mat.sq_nope"); }),
              "ORA-02289: sequence does not exist: DUDEV_MAT.SQ_NOPE");
    EXPECT_NE(errorOf([&] { seq.currval(kRequisitions); }).find("ORA-08002"), std::string::npos);

    const std::int64_t drawn = seq.nextval(kRequisitions);
    EXPECT_EQ(seq.currval(kRequisitions), drawn);
    EXPECT_EQ(seq.currval("dudev_mat.sq_solicitacao_compra"), drawn);

    // CURRVAL is per session: another session has drawn nothing yet.
    auto other = server::Session::open(file);
    EXPECT_NE(errorOf([&] { other->sequences().currval(kRequisitions); }).find("ORA-08002"),
              std::string::npos);
    EXPECT_EQ(other->sequences().nextval(kRequisitions), drawn + 1);
    EXPECT_EQ(seq.currval(kRequisitions), drawn);
}

TEST_F(SequenceTest, RolledBackTransactionDoesNotReturnItsNumbers) {
    auto session = server::Session::open(file);
    session->begin();
    const std::int64_t inside = session->sequences().nextval(kRequisitions);
    session->rollback();
    EXPECT_EQ(session->sequences().nextval(kRequisitions), inside + 1);
}

// Reads everything a child wrote into the pipe.
std::vector<std::int64_t> drain(int fd) {
    std::vector<std::int64_t> values;
    std::int64_t v;
    std::size_t have = 0;
    char* p = reinterpret_cast<char*>(&v);
    for (;;) {
        const ssize_t n = read(fd, p + have, sizeof v - have);
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
        if (have == sizeof v) {
            values.push_back(v);
            have = 0;
        }
    }
    close(fd);
    return values;
}

TEST_F(SequenceTest, TwoProcessesNeverShareANumber) {
    constexpr int kDraws = 2000;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    std::vector<int> outputs;
    for (int child = 0; child < 2; ++child) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(out[0]);
            close(start[1]);
            int status = 0;
            try {
                // Both open together: neither finds the counters' file, both race to create it.
                char go;
                if (read(start[0], &go, 1) != 1) _exit(3);
                auto session = server::Session::open(file);
                for (int i = 0; i < kDraws; ++i) {
                    // The first process draws every few numbers inside a transaction that holds the
                    // main file's write lock and is then rolled back.
                    const bool inTransaction = child == 0 && i % 7 == 0;
                    if (inTransaction) {
                        session->begin();
                        sqlite3_exec(session->raw(), "UPDATE DUDEV__CONFIG_DUDEV SET UTILIZA_LEAD_TIME = 1",
                                     nullptr, nullptr, nullptr);
                    }
                    const std::int64_t n = session->sequences().nextval(kRequisitions);
                    if (inTransaction) session->rollback();
                    if (write(out[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) status = 4;
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child %d: %s\n", child, e.what());
                status = 2;
            }
            close(out[1]);
            _exit(status);
        }
        close(out[1]);
        children.push_back(pid);
        outputs.push_back(out[0]);
    }
    close(start[0]);
    ASSERT_EQ(write(start[1], "go", 2), 2);  // both start together
    close(start[1]);

    std::vector<std::int64_t> all;
    for (int fd : outputs) {
        auto values = drain(fd);
        EXPECT_EQ(values.size(), static_cast<std::size_t>(kDraws));
        all.insert(all.end(), values.begin(), values.end());
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    // Every number from 1 to 4000 exactly once: no duplicates and none lost.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(2 * kDraws));
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<std::int64_t>(i + 1));
    // The rolled-back transactions left the main file as it was.
    auto session = server::Session::open(file);
    auto stmt = session->prepare("SELECT UTILIZA_LEAD_TIME FROM DUDEV.CONFIG_DUDEV");
    stmt->execute();
    ASSERT_TRUE(stmt->next());
    EXPECT_EQ(stmt->column(0).asInteger(), 0);
}

}  // namespace
