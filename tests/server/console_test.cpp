/*
 * Runs the console's commands against freshly created databases and compares exit code, standard
 * output and standard error with what is expected. Most tests call runConsole inside the test
 * process through the console helper, which feeds it string streams; a few start the built program
 * through popen instead, since there the separate process is the point. The fixture makes a new
 * empty database before its tests, and successive calls within one test work on that same file, so
 * each sees what the earlier ones stored. Across the tests, code 0 means success, 1 a command that
 * failed against the database, and 2 arguments or input that were refused.
 */
#include "Console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "TempDir.h"
#include "server/Schema.h"
#include "server/Session.h"

namespace {

struct ConsoleRun {
    int code;
    std::string out;
    std::string err;
};

// The arguments begin with the command word, without a program name. The input stands in for
// standard input, from which the tests feed a script or a password line; left out, the command
// meets end of input at once.
ConsoleRun console(std::vector<std::string> args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = runConsole(args, in, out, err);
    return {code, out.str(), err.str()};
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("c.db");
        // Each test gets its own database file, so keys such as company 1 can be inserted again in
        // another test. A failed assertion here makes the framework skip the test body, which
        // would have no database to work on.
        ConsoleRun r = console({"create", file, "--empty"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    TempDir dir;
    std::string file;
};

}  // namespace

TEST_F(ConsoleTest, ScriptPrintsCsvAndRowCounts) {
    // A line holding nothing but a slash ends a statement, so the semicolons inside the begin ...
    // end block do not split it. The first name carries a comma and double quotes to exercise the
    // CSV quoting, the second is null.
    const std::string script =
        "insert into dudev_fis.empresa (codigo_empresa, razao_social) values (1, 'Acme, \"the\" best')\n/\n"
        "insert into dudev_fis.empresa (codigo_empresa, razao_social) values (2, null)\n/\n"
        "begin dudev.set_nls_parameters; end;\n/\n"
        "select codigo_empresa, razao_social, codigo_empresa / 4 quarto,\n"
        "       to_date_free\n"
        "  from (select e.*, trunc(sysdate) to_date_free from dudev_fis.empresa e)\n"
        " order by 1\n/\n";
    ConsoleRun r = console({"sql", file}, script);
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    // Three row counts, one title line and two data rows make six. The counts end in a bare
    // newline while the CSV lines end in CR LF, and getline strips just the LF, which is why a \r
    // is expected from the title line on.
    ASSERT_EQ(got.size(), 6u) << r.out;
    EXPECT_EQ(got[0], "1 row(s)");
    EXPECT_EQ(got[1], "1 row(s)");
    EXPECT_EQ(got[2], "0 row(s)");
    EXPECT_EQ(got[3], "CODIGO_EMPRESA,RAZAO_SOCIAL,QUARTO,TO_DATE_FREE\r");
    // The field is quoted because of its comma and quotes, and each inner quote is doubled; 1 / 4
    // prints as 0.25. The comparison stops after 30 characters, at the century of the current
    // date, because the rest depends on the day of the run.
    EXPECT_EQ(got[4].substr(0, 30), "1,\"Acme, \"\"the\"\" best\",0.25,20");
    // trunc(sysdate) leaves midnight, so the tail is fixed: a space, eight characters of time and
    // the \r make the ten compared.
    EXPECT_EQ(got[4].substr(got[4].size() - 10), " 00:00:00\r");
    // A null prints as an empty field between two commas, without quotes; 2 / 4 gives 0.5.
    EXPECT_EQ(got[5].substr(0, 7), "2,,0.5,");
}

TEST_F(ConsoleTest, AnErrorStopsTheScriptWithExitOne) {
    // The second insert repeats key 1 and fails, so the third is there to show whether the script
    // went on.
    const std::string script =
        "insert into dudev_fis.empresa (codigo_empresa, razao_social) values (1, 'A')\n/\n"
        "insert into dudev_fis.empresa (codigo_empresa, razao_social) values (1, 'again')\n/\n"
        "insert into dudev_fis.empresa (codigo_empresa, razao_social) values (3, 'never')\n/\n";
    ConsoleRun r = console({"sql", file}, script);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("UNIQUE"), std::string::npos) << r.err;
    // A count of 1 proves two things: the row inserted before the error was kept, and the insert
    // of company 3 did not run. A statement given as an argument replaces the script and needs no
    // closing slash.
    ConsoleRun check = console({"sql", file, "select count(*) n from dudev_fis.empresa"});
    EXPECT_EQ(check.out, "N\r\n1\r\n");
}

TEST_F(ConsoleTest, BindsApplyToTheStatementsThatNameThem) {
    // Three binds are given for the whole run, yet each statement names a different subset and the
    // last names none. Names match whatever their case: cod serves both :cod and :COD, and NOME
    // serves :nome.
    const std::string script =
        "insert into dudev_fis.empresa (codigo_empresa, razao_social) values (:cod, :nome)\n/\n"
        "select razao_social from dudev_fis.empresa where codigo_empresa = :COD\n/\n"
        "select :quando q from dual\n/\n"
        "select count(*) c from dual\n/\n";
    ConsoleRun r = console(
        {"sql", file, "--bind", "cod=int:7", "--bind", "NOME=text:Sete", "--bind", "quando=date:2024-02-29"},
        script);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 row(s)\nRAZAO_SOCIAL\r\nSete\r\nQ\r\n2024-02-29 00:00:00\r\nC\r\n1\r\n");

    // Each pair holds a malformed bind and a piece of the message it must produce. A decimal comma
    // and a day-first date are among the refused forms.
    const std::pair<const char*, const char*> bad[] = {{"cod=int:abc", "whole number"},
                                                       {"cod=float:1,5", "not a number"},
                                                       {"d=date:29/02/2024", "not a date"},
                                                       {"cod=bool:1", "unknown type"},
                                                       {"nocolon", "NAME=TYPE:VALUE"}};
    for (const auto& [spec, message] : bad) {
        // The statement names no bind at all, so a bad value is refused even where nothing would
        // use it.
        ConsoleRun e = console({"sql", file, "--bind", spec, "select 1 from dual"});
        EXPECT_EQ(e.code, 2) << spec;
        EXPECT_NE(e.err.find(message), std::string::npos) << spec << ": " << e.err;
    }
}

TEST_F(ConsoleTest, CompanyAndUserShapeTheSession) {
    // With no --user the session runs as DUDEV, and --company decides what get_empresa returns.
    ConsoleRun r =
        console({"sql", file, "--company", "5", "select dudev.pkg_dudev.get_empresa e, user u from dual"});
    EXPECT_EQ(r.out, "E,U\r\n5,DUDEV\r\n") << r.err;

    // The new user's password comes from standard input, and must not be echoed in the
    // confirmation.
    ConsoleRun saved = console({"user", file, "compras", "--no-delete", "--company", "5"}, "pw-123\n");
    ASSERT_EQ(saved.code, 0) << saved.err;
    EXPECT_EQ(saved.out.find("pw-123"), std::string::npos);
    // No password is supplied for this login, so it fails with code 1 and Oracle's error for a
    // wrong user name or password.
    ConsoleRun denied = console({"sql", file, "--user", "compras", "select 1 from dual"});
    EXPECT_EQ(denied.code, 1);
    EXPECT_NE(denied.err.find("ORA-01017"), std::string::npos);
    // The login password is taken from the environment. The console runs inside this process, so
    // setting the variable here reaches it; it is removed right after the call so that later
    // logins do not inherit it.
    setenv("SOLICITACAO_DB_PASSWORD", "pw-123", 1);
    ConsoleRun allowed = console(
        {"sql", file, "--user", "compras",
         "select user u, dudev.pkg_dudev.get_no_delete d, dudev.pkg_dudev.get_no_insert i from dual"});
    unsetenv("SOLICITACAO_DB_PASSWORD");
    EXPECT_EQ(allowed.out, "U,D,I\r\nCOMPRAS,1,0\r\n") << allowed.err;
}

namespace {

// What DUDEV.USUARIO and USUARIO_EMPRESA hold for a user, as the console prints them: the rights and
// whether a password is kept, then the companies.
std::string userRow(const std::string& file, const std::string& name) {
    // The query runs without --user, so it needs no password and can look at any user. The name is
    // compared as given, so callers pass the upper-case form in which users are stored.
    const ConsoleRun r =
        console({"sql", file, "--bind", "u=text:" + name},
                "select no_insert, no_update, no_delete, case when senha_hash is null then 0 "
                "else 1 end pw from dudev.usuario where usuario = :u\n/\n"
                "select codigo_empresa from dudev.usuario_empresa where usuario = :u order by 1\n/\n");
    EXPECT_EQ(r.code, 0) << r.err;
    // The values without the column titles: "0,0,1,1 5 6".
    std::istringstream lines(r.out);
    // Title lines begin with a letter and are dropped; the digit lines lose their \r and are
    // joined with spaces. An unknown user therefore gives an empty string, and one without
    // companies gives the four flags alone.
    std::string line, rows;
    while (std::getline(lines, line))
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            rows += (rows.empty() ? "" : " ") + line.substr(0, line.find('\r'));
    return rows;
}

// Whether the user logs in with the password.
bool logsIn(const std::string& file, const std::string& name, const char* password) {
    // The variable is set for this one call and removed before returning, so one check cannot lend
    // its password to the next. Any failure of the command counts as not logging in.
    setenv("SOLICITACAO_DB_PASSWORD", password, 1);
    const ConsoleRun r = console({"sql", file, "--user", name, "select 1 from dual"});
    unsetenv("SOLICITACAO_DB_PASSWORD");
    return r.code == 0;
}

}  // namespace

// Making a user and changing one are told apart: running the first form again never replaces the
// user, and a change touches only what it names (a user who logs in with any password is made only
// when asked for by name).
TEST_F(ConsoleTest, UserIsCreatedOnceAndChangedOnlyWhereNamed) {
    ConsoleRun r =
        console({"user", file, "compras", "--no-delete", "--company", "5", "--company", "6"}, "pw-123\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "user compras created\n");
    EXPECT_EQ(userRow(file, "COMPRAS"), "0,0,1,1 5 6");

    struct Refused {
        std::vector<std::string> args;
        std::string input;
        int code;
        const char* message;
    };
    // Code 1 belongs to the two cases that depend on which users exist: creating compras again and
    // changing the absent novo. The others are refused with 2. The user compras must already be
    // there for these cases to mean what they say.
    const std::vector<Refused> refused = {
        {{"user", file, "compras", "--company", "1"},
         "outra\n",
         1,
         "already exists (change it with --change)"},
        {{"user", file, "novo", "--company", "1"}, "\n", 2, "--no-password makes a user without one"},
        {{"user", file, "novo", "--remove-company", "1"}, "pw\n", 2, "add --change"},
        {{"user", file, "novo", "--change", "--company", "1"}, "", 1, "there is no user novo"},
        {{"user", file, "compras", "--change"}, "", 2, "needs something to change"},
        {{"user", file, "compras", "--change", "--password"}, "\n", 2, "--password needs a password"},
        {{"user", file, "compras", "--change", "--insert", "--no-insert"}, "", 2, "contradicts"},
        {{"user", file, "compras", "--change", "--company", "5", "--remove-company", "5"},
         "",
         2,
         "both name"},
        {{"user", file, "DUDEV", "--change", "--no-insert"}, "", 2, "the module's own role"},
        {{"user", file, "dudev_user", "--company", "1"}, "pw\n", 2, "the module's own role"},
    };
    for (const Refused& c : refused) {
        r = console(c.args, c.input);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(userRow(file, "COMPRAS"), "0,0,1,1 5 6") << "no refused command touched the user";
    // An empty row shows that the refused creations left no partly made user behind.
    EXPECT_EQ(userRow(file, "NOVO"), "");
    // DUDEV exists with no restrictions, password or companies, and the refused --no-insert left
    // its first flag at 0.
    EXPECT_EQ(userRow(file, "DUDEV"), "0,0,0,0");
    // The password "outra" offered by the repeated creation was not taken over.
    EXPECT_TRUE(logsIn(file, "compras", "pw-123"));

    // A change of rights and companies leaves the password and the rest alone.
    r = console({"user", file, "COMPRAS", "--change", "--company", "7", "--remove-company", "5",
                 "--no-insert", "--delete"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "user COMPRAS changed\n");
    // Starting from 0,0,1,1 5 6, --no-insert raises the first flag, --delete clears the third,
    // company 5 goes and 7 comes. The fourth flag stays 1 because no password option was named.
    EXPECT_EQ(userRow(file, "COMPRAS"), "1,0,0,1 6 7");
    EXPECT_TRUE(logsIn(file, "compras", "pw-123"));

    r = console({"user", file, "compras", "--change", "--password"}, "nova-senha\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(logsIn(file, "compras", "pw-123"));
    EXPECT_TRUE(logsIn(file, "compras", "nova-senha"));

    // Without a password only when named so, at creation or in a change.
    r = console({"user", file, "compras", "--change", "--no-password"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Just the fourth flag falls from 1 to 0; rights and companies stay as the earlier change left
    // them.
    EXPECT_EQ(userRow(file, "COMPRAS"), "1,0,0,0 6 7");
    // No input is given here: with --no-password the creation succeeds without a password line.
    r = console({"user", file, "leitor", "--no-password", "--company", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(userRow(file, "LEITOR"), "0,0,0,0 2");
}

TEST(ConsoleBinary, TranslatePrintsTheSqliteText) {
    // Standard error is folded into the pipe, because popen captures standard output alone and a
    // failure message should show up in the test's report.
    const std::string command = std::string(SOLICITACAO_DB_BINARY) +
                                " translate \"select nvl(x.a, 0) from dudev_mat.material x\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    // pclose returns the wait status, so 0 means the program ended normally with exit code 0.
    EXPECT_EQ(pclose(pipe), 0) << out;
    // The qualified name dudev_mat.material becomes one upper-case name, schema and table joined
    // by two underscores.
    EXPECT_NE(out.find("DUDEV_MAT__MATERIAL"), std::string::npos) << out;
}

namespace {

// Binary mode keeps each byte as stored. A file that cannot be opened yields an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The hexadecimal digits the console prints for a blob.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned: with a signed char, 0xFF would be negative and index
    // outside the digit table. Here it gives 15 and 15, so "FF".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

TEST_F(ConsoleTest, BlobsAreBoundFromAFileOrHexAndPrintedAsHex) {
    // The length is passed explicitly because the data contains a zero byte, at which a plain
    // string constructor would stop after four bytes. The CR, LF, comma and quote would upset the
    // CSV if they were printed raw.
    const std::string bytes("PK\x03\x04\0\xff\r\n,\"end", 13);
    const std::string path = dir.file("anexo.bin");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the console reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string script =
        "insert into dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao) values (2020, 1)\n/\n"
        "insert into dudev_mat.solicitacao_compra_anexos (id_solicitacao_compra_anexos, ano_solicitacao,"
        " numero_solicitacao, anexo) values (1, 2020, 1, :arquivo)\n/\n"
        "insert into dudev_mat.solicitacao_compra_anexos (id_solicitacao_compra_anexos, ano_solicitacao,"
        " numero_solicitacao, anexo) values (2, 2020, 1, :digitos)\n/\n"
        "select anexo, length(anexo) n from dudev_mat.solicitacao_compra_anexos order by 1\n/\n";
    // A value starting with @ names a file to read; otherwise it is pairs of hexadecimal digits in
    // either case. The type word may also be in either case.
    ConsoleRun r =
        console({"sql", file, "--bind", "arquivo=BLOB:@" + path, "--bind", "digitos=blob:00fF10"}, script);
    ASSERT_EQ(r.code, 0) << r.err;
    // The order is by the blob itself, so the row with id 2 comes first: its first byte 00 sorts
    // before 50, the letter P. The lengths count bytes, 3 and 13, not printed digits.
    EXPECT_EQ(r.out, "1 row(s)\n1 row(s)\n1 row(s)\nANEXO,N\r\n00FF10,3\r\n" + hex(bytes) + ",13\r\n");

    // A file that does not exist, an odd number of digits and characters that are not hexadecimal
    // are each refused, with a message naming the bind.
    for (const char* spec : {"b=blob:@/nonexistent/file", "b=blob:0", "b=blob:zz"}) {
        ConsoleRun e = console({"sql", file, "--bind", spec, "select 1 from dual"});
        EXPECT_EQ(e.code, 2) << spec;
        EXPECT_NE(e.err.find("bind b"), std::string::npos) << spec << ": " << e.err;
    }
}

TEST_F(ConsoleTest, CheckFindsACounterBehindTheStoredKeys) {
    ConsoleRun fresh = console({"check", file});
    EXPECT_EQ(fresh.code, 0) << fresh.out << fresh.err;
    EXPECT_NE(fresh.out.find("integrity ok"), std::string::npos) << fresh.out;

    // Number 1 is drawn, then a row is stored under 7 behind the sequence's back: the next numbers
    // would collide with it.
    ASSERT_EQ(console({"sql", file, "select dudev_mat.sq_solicitacao_compra.nextval n from dual"}).code, 0);
    ASSERT_EQ(console({"sql", file,
                       "insert into dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao)"
                       " values (2020, 7)"})
                  .code,
              0);
    // The sequence stands at 1 and the highest stored key is 7, so check reports both numbers and
    // ends with code 1.
    ConsoleRun behind = console({"check", file});
    EXPECT_EQ(behind.code, 1) << behind.out;
    EXPECT_NE(behind.out.find("DUDEV_MAT.SQ_SOLICITACAO_COMPRA: last 1, highest key 7: BEHIND"),
              std::string::npos)
        << behind.out;

    // Damaged page headers in the middle of the file are found as well.
    const std::string damaged = dir.file("damaged.db");
    std::string content = readAll(file);
    // A SQLite file stores its page size in bytes 16 and 17, high byte first: 0x10 0x00 gives
    // 4096. The casts keep a byte of 0x80 or more from being sign-extended.
    const std::size_t pageSize =
        (static_cast<unsigned char>(content[16]) << 8) | static_cast<unsigned char>(content[17]);
    // The loop below writes no further than page 11 counted from zero, so a file longer than
    // twelve pages keeps the indexing within the string.
    ASSERT_GT(content.size(), 12 * pageSize);
    // The first two pages are left intact, so the file header still identifies a database and the
    // damage lies behind it. The changes go to a copy; the fixture's own file is not touched.
    for (std::size_t page = 2; page < 12; ++page)
        for (std::size_t i = 0; i < 8; ++i) content[page * pageSize + i] = '\x5a';
    std::ofstream(damaged, std::ios::binary) << content;
    ConsoleRun bad = console({"check", damaged});
    EXPECT_NE(bad.code, 0) << bad.out;
}

TEST_F(ConsoleTest, BackupIsAConsistentCopyWhileAnotherProcessWrites) {
    // A writer keeps drawing numbers and storing requisitions under them while the copy is taken.
    std::atomic<bool> stop{false};
    // Raised after each commit, so a value of 20 means at least 20 rows were committed before the
    // backup starts. That gives the lower bound checked on the copy.
    std::atomic<int> stored{0};
    std::thread writer([&] {
        auto session = server::Session::open(file);
        while (!stop) {
            // The number is drawn and its row stored in one transaction, committed before the next
            // round.
            session->begin();
            auto next = session->prepare("select dudev_mat.sq_solicitacao_compra.nextval from dual");
            next->execute();
            next->next();
            const auto number = next->column(0).asInteger();
            session
                ->prepare(
                    "insert into dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao)"
                    " values (2020, " +
                    std::to_string(number) + ")")
                ->execute();
            session->commit();
            ++stored;
        }
    });
    while (stored < 20) std::this_thread::yield();
    const std::string copy = dir.file("copy.db");
    ConsoleRun r = console({"backup", file, copy});
    // Read before the writer is told to stop, so rows stored while it winds down do not loosen the
    // upper bound on the copy.
    const int storedAtCopy = stored;
    stop = true;
    // The join comes before the assertions: an assertion that fails returns from the test, and
    // destroying a thread that is still joinable ends the whole process.
    writer.join();
    ASSERT_EQ(r.code, 0) << r.err;

    ConsoleRun checked = console({"check", copy});
    EXPECT_EQ(checked.code, 0) << checked.out;
    ConsoleRun rows = console(
        {"sql", copy, "select count(*) n, max(numero_solicitacao) m from dudev_mat.solicitacao_compra"});
    ASSERT_EQ(rows.code, 0) << rows.err;
    // The output looks like "N,M", a line end, then "20,20". Parsing starts after the first
    // newline and stoi stops at the comma, giving the row count.
    EXPECT_GE(std::stoi(rows.out.substr(rows.out.find('\n') + 1)), 20) << rows.out;
    EXPECT_LE(std::stoi(rows.out.substr(rows.out.find('\n') + 1)), storedAtCopy) << rows.out;
    // The copy goes on numbering after its own rows.
    ConsoleRun next = console({"sql", copy, "select dudev_mat.sq_solicitacao_compra.nextval n from dual"});
    // The highest number follows the comma on the second line; the conversion below stops at the
    // \r.
    const std::string m = rows.out.substr(rows.out.find(',', rows.out.find('\n')) + 1);
    // Skipping two characters of "N\r\n21\r\n" leaves the newline in front of the number, which
    // stoll passes over as white space.
    EXPECT_GT(std::stoll(next.out.substr(2)), std::stoll(m)) << next.out << rows.out;

    // The target now exists, so a second backup to the same path must be refused with 2.
    ConsoleRun again = console({"backup", file, copy});
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(again.err.find("will not overwrite"), std::string::npos) << again.err;
}

namespace {

// The console binary's standard output for one statement (another process than the test's).
std::string consoleProcess(const std::string& file, const std::string& statement) {
    // The command goes through a shell: the path stands in single quotes and the statement in
    // double quotes, so a statement passed here must not contain double quotes or other characters
    // the shell expands there.
    const std::string command =
        std::string(SOLICITACAO_DB_BINARY) + " sql '" + file + "' \"" + statement + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    // This text matches no expected output, so the caller's comparison fails and shows the reason.
    // The exit status is dropped below; a failed statement is noticed by its differing output.
    if (!pipe) return "popen failed";
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    return out;
}

}  // namespace

// Any code of the process that opens the database file and closes it again (a file dialog looking
// into the file to choose its icon, a file attached from the same folder) drops every lock the
// process holds on it. Another process closing its connection must still not take itself for the
// file's last user: it would fold the write-ahead log into the file and remove it while this
// session goes on writing into the removed log, and everything committed afterwards would be lost.
TEST(ConsoleBinary, AnotherProcessNeverRemovesTheLogOfAnOpenSession) {
    TempDir dir;
    const std::string file = dir.file("shared.db");
    server::CreateOptions options;
    options.empty = true;
    server::createDatabase(file, options);
    auto session = server::Session::open(file);
    session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (1, 'Antes')");
    // Draws the next number in this process's open session, or gives -1 if no row comes back. The
    // statement is released on return, so none stays open between the steps.
    const auto proximo = [&] {
        auto stmt = session->prepare("select dudev_mat.sq_solicitacao_compra.nextval from dual");
        stmt->execute();
        return stmt->next() ? stmt->column(0).asInteger() : -1;
    };
    const std::string proximoNoConsole = "select dudev_mat.sq_solicitacao_compra.nextval n from dual";
    // The later numbers are expected relative to this one. If it is 1, the console must draw 2,
    // this session 3 and the console 4, which shows that both processes share one counter.
    const std::int64_t a = proximo();

    // Both the database and the .seq file beside it are opened and closed, since the session
    // depends on locks on each. Reading a byte makes sure that the file was really there and
    // readable.
    for (const std::string& path : {file, file + ".seq"}) {
        std::ifstream stray(path, std::ios::binary);
        ASSERT_TRUE(stray.good());
        char byte = 0;
        stray.read(&byte, 1);
    }  // closed: the process's locks on both files are gone
    // This process opens the database and closes it again while the session is still open, which
    // is the moment when the log could be removed.
    EXPECT_EQ(consoleProcess(file, "select count(*) n from dudev_fis.empresa"), "N\r\n1\r\n");
    EXPECT_EQ(consoleProcess(file, proximoNoConsole), "N\r\n" + std::to_string(a + 1) + "\r\n");

    // This insert is the crucial one: it is written after other processes have closed the file,
    // and must still be visible to the next process that opens it.
    session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (2, 'Depois')");
    EXPECT_EQ(proximo(), a + 2);
    EXPECT_EQ(consoleProcess(file, "select count(*) n from dudev_fis.empresa"), "N\r\n2\r\n")
        << "the second company was committed into a log no other process sees";
    EXPECT_EQ(consoleProcess(file, proximoNoConsole), "N\r\n" + std::to_string(a + 3) + "\r\n")
        << "a number handed out twice";
}
