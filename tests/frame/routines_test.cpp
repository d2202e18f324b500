// The shared database routines on a connection that adopted a session of the small database, as
// it does once the host has handed its session over.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "FrameSupport.h"
#include "frame/RotinasBanco.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "server/Session.h"
#include "server/Value.h"

using namespace frametest;

namespace {

// The shared connection working through a session of a private copy of the small database.
class Routines : public ::testing::Test {
  protected:
    // The routines under test take no connection argument, so a db::Connection created under the
    // name Data_Base has to exist before a test calls one. The session is opened first because the
    // connection adopts its handle instead of logging in.
    void SetUp() override {
        file_ = copyOfDatabase(dir_);
        server::SessionOptions options;
        options.user = "COMPRADOR";
        session_ = server::Session::open(file_, options);
        connection_ = std::make_unique<db::Connection>(QStringLiteral("Data_Base"));
        connection_->adoptHandle(session_->handle());
    }
    // The connection goes first because it works through the handle adopted from the session.
    // Resetting the session before it would leave the connection holding the handle of a closed
    // session.
    void TearDown() override {
        connection_.reset();
        session_.reset();
    }

    // Asks the session directly instead of going through a routine or the connection, so it sees
    // the session's own uncommitted changes. The result of next() is not checked: the statement
    // must give at least one row, as SELECT COUNT(*) does without grouping.
    std::int64_t count(const std::string& sql) {
        auto st = session_->prepare(sql);
        st->execute();
        st->next();
        return st->column(0).asInteger();
    }

    // Members are destroyed in reverse order of declaration, so the directory outlives the session
    // that has a file open in it. Keep it declared first.
    TempDir dir_;
    std::string file_;
    // Tests use this to prepare rows and to change the company or the clock underneath the
    // connection, which shares the same session.
    std::unique_ptr<server::Session> session_;
    std::unique_ptr<db::Connection> connection_;
};

// --- NomeEmpresa ----------------------------------------------------------------------------------

TEST_F(Routines, NomeEmpresa) {
    // The name is stored in mixed case while the test expects BETA COMÉRCIO LTDA. This pins the
    // conversion to capitals, including the accented letter.
    session_->execute("UPDATE DUDEV_FIS.EMPRESA SET RAZAO_SOCIAL = :n WHERE CODIGO_EMPRESA = 3",
                      server::Binds().set("n", server::Value::text("Beta Comércio Ltda")));
    struct Case {
        double code;
        const char* name;
    };
    // Zero and negative codes both stand for all companies. A code without a row, 99, gives an
    // empty string and not an error.
    const Case cases[] = {
        {0, "<Todas>"}, {-2, "<Todas>"}, {1, "ALFA INDUSTRIA LTDA"}, {3, "BETA COMÉRCIO LTDA"}, {99, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NomeEmpresa(c.code), QString::fromUtf8(c.name)) << c.code;
}

TEST(NomeEmpresaOffline, AllCompaniesSendNoStatement) {
    // A closed connection that would fail to log in: any statement would raise.
    TempDir dir;
    // The server name points at a file that was never created in a fresh directory, so a login
    // attempt fails. Creating the connection and setting its parameters does not log in yet.
    db::Connection connection(QStringLiteral("Data_Base"));
    connection.params() =
        QStringList{QStringLiteral("SERVER NAME=") + QString::fromStdString(dir.file("none.db")),
                    QStringLiteral("USER NAME=COMPRADOR")};
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-1), QStringLiteral("<Todas>"));
    EXPECT_FALSE(connection.connected());
    // The control for the checks above: code 1 needs a statement, so the same connection must fail
    // here. Without this line the test would also pass if the connection were able to log in.
    EXPECT_THROW(NomeEmpresa(1), db::DatabaseError);
}

// --- CarregaLogotipo ------------------------------------------------------------------------------

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    // The buffer writes straight into the array it was given by pointer, so the array has to be
    // declared first and holds the whole image once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(Routines, CarregaLogotipoReadsTheCurrentCompanysImage) {
    // Width and height differ so that swapped dimensions would show. PNG is lossless, so the pixel
    // can be compared exactly after the round trip through the blob.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(200, 10, 30));
    const QByteArray png = pngOf(image);
    session_->execute("UPDATE DUDEV_FIS.EMPRESA SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = 3",
                      server::Binds().set("logo", server::Value::blob(server::Blob(png.begin(), png.end()))));
    // CarregaLogotipo takes no company argument; it follows the company in the session's state. It
    // must be set to 3, the row that was just given the image.
    session_->state().company = 3;
    const std::optional<QImage> logo = CarregaLogotipo();
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(3, 2));
    EXPECT_EQ(logo->pixel(1, 1), qRgb(200, 10, 30));
}

TEST_F(Routines, CarregaLogotipoGivesNoneInsteadOfFailing) {
    struct Case {
        const char* name;
        std::int64_t company;
    };
    // Company 1's logo holds bytes that are no image; company 2 has none; company 9 does not exist.
    for (const Case& c : {Case{"not an image", 1}, Case{"no logo", 2}, Case{"no company", 9}}) {
        // All three cases share one session, so the routine has to look up the current company on
        // every call instead of keeping an earlier answer.
        session_->state().company = c.company;
        EXPECT_FALSE(CarregaLogotipo().has_value()) << c.name;
    }
}

TEST(CarregaLogotipoOffline, ALostConnectionGivesNone) {
    TempDir dir;
    db::Connection connection(QStringLiteral("Data_Base"));
    connection.params() =
        QStringList{QStringLiteral("SERVER NAME=") + QString::fromStdString(dir.file("none.db"))};
    std::optional<QImage> logo;
    // The optional starts out empty, so the check after this one would hold even if the call had
    // thrown before assigning. It is this line that proves the error was swallowed.
    EXPECT_NO_THROW(logo = CarregaLogotipo());
    EXPECT_FALSE(logo.has_value());
}

// --- Single answers -------------------------------------------------------------------------------

TEST_F(Routines, UserCompanyAndClockOfTheSession) {
    // This is the user that SetUp put into the session options.
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("COMPRADOR"));
    session_->state().company = 2;
    EXPECT_EQ(EmpresaAtual(), 2);
    const QDateTime server = DataHoraServidor();
    ASSERT_TRUE(server.isValid());
    // The absolute value allows the two clocks to differ by up to five minutes either way, so a
    // slow run or a small drift does not fail the test.
    EXPECT_LE(std::abs(server.secsTo(QDateTime::currentDateTime())), 300);

    // A server whose clock is three hours and a second behind this machine's.
    session_->setClockOffset(std::chrono::seconds(-10801));
    // With the server behind, secsTo gives about +10801, so subtracting 10801 leaves nearly zero.
    // A routine that returned the local clock would give about -10801 here and fail the 300 second
    // limit.
    EXPECT_LE(std::abs(DataHoraServidor().secsTo(QDateTime::currentDateTime()) - 10801), 300);
}

// --- BuscaDescricao -------------------------------------------------------------------------------

TEST_F(Routines, BuscaDescricao) {
    struct Case {
        const char* name;
        QString table, column, keyColumn;
        std::optional<CondicaoExtra> extra;
        QVariant key;
        QVariant expected;  // invalid: null
    };
    // The keys come as double, text and 64-bit integer, because callers may pass any of these. A
    // key that is null or matches no row gives a null result, not an error. The extra condition
    // narrows the key: warehouse 1 is found with company 1 but not with company 2.
    const Case cases[] = {
        {"company by a number",
         "DUDEV_FIS.EMPRESA",
         "Razao_social",
         "Codigo_Empresa",
         {},
         1.0,
         QStringLiteral("ALFA INDUSTRIA LTDA")},
        {"cost object by text",
         "DUDEV_GER.OBJETO_CUSTO",
         "descricao",
         "codigo_objeto_custo",
         {},
         QStringLiteral("503"),
         QStringLiteral("OFICINA")},
        {"commitment by an integer",
         "DUDEV_GER.EMPENHO",
         "descricao",
         "codigo_empenho",
         {},
         qlonglong(3002),
         QStringLiteral("MATERIAL DE ESCRITORIO")},
        {"employee",
         "DUDEV_RH.FUNCIONARIO",
         "nome",
         "codigo_funcionario",
         {},
         101.0,
         QStringLiteral("BRUNO SOUZA")},
        {"warehouse view",
         "DUDEV_MAT.V_ALMOXARIFADO",
         "NOME",
         "CODIGO_ALMOXARIFADO",
         {},
         2.0,
         QStringLiteral("ALMOX FILIAL")},
        {"no such key", "DUDEV_FIS.EMPRESA", "Razao_social", "Codigo_Empresa", {}, 99.0, QVariant()},
        {"null key", "DUDEV_FIS.EMPRESA", "Razao_social", "Codigo_Empresa", {}, QVariant(), QVariant()},
        {"extra condition met", "DUDEV_MAT.V_ALMOXARIFADO", "NOME", "CODIGO_ALMOXARIFADO",
         CondicaoExtra{"CODIGO_EMPRESA", 1.0}, 1.0, QStringLiteral("ALMOX CENTRAL")},
        {"extra condition not met", "DUDEV_MAT.V_ALMOXARIFADO", "NOME", "CODIGO_ALMOXARIFADO",
         CondicaoExtra{"CODIGO_EMPRESA", 2.0}, 1.0, QVariant()},
        {"a number column",
         "DUDEV_MAT.V_ALMOXARIFADO",
         "CODIGO_OBJETO_CUSTO",
         "CODIGO_ALMOXARIFADO",
         {},
         2.0,
         501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant v = BuscaDescricao(c.table, c.column, c.keyColumn, c.extra, c.key);
        if (!c.expected.isValid()) {
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        } else {
            // Both sides are compared as text, so the numeric type the database layer picks for a
            // number column does not matter: 501 matches whether it arrives as an integer or a
            // double.
            EXPECT_EQ(v.toString(), c.expected.toString());
        }
    }
    // The extra value is only a value: text that reads as SQL meets a number column as Oracle
    // meets it, as a number it is not, and finds nothing.
    try {
        const QVariant v = BuscaDescricao("DUDEV_MAT.V_ALMOXARIFADO", "NOME", "CODIGO_ALMOXARIFADO",
                                          CondicaoExtra{"CODIGO_EMPRESA", QStringLiteral("1) OR (1=1")}, 1.0);
        ADD_FAILURE() << "found " << v.toString().toStdString();
    } catch (const db::DatabaseError& e) {
        // The exact error matters. Had the text been pasted into the statement, the query would
        // have found a row or failed with some other error; ORA-01722 shows it arrived as a single
        // value that could not be converted to a number.
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QStringLiteral("ORA-01722"))) << e.what();
    }
}

TEST_F(Routines, BuscaDescricaoRefusesNamesThatAreNotPlain) {
    const QString good = QStringLiteral("DUDEV_FIS.EMPRESA");
    // Table and column names cannot be bound as parameters, so they have to be checked before they
    // become part of the statement. One dot is allowed, as in the good name above, but two are
    // not; blanks, quotes, semicolons, dashes and an empty name are refused as well.
    const QString bad[] = {QStringLiteral("DUDEV_FIS.EMPRESA; DELETE DUAL"),
                           QStringLiteral("A.B.C"),
                           QStringLiteral("RAZAO SOCIAL"),
                           QString(),
                           QStringLiteral("\"EMPRESA\""),
                           QStringLiteral("EMPRESA--")};
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(BuscaDescricao(name, "Razao_social", "Codigo_Empresa", {}, 1), std::invalid_argument);
        EXPECT_THROW(BuscaDescricao(good, name, "Codigo_Empresa", {}, 1), std::invalid_argument);
        EXPECT_THROW(BuscaDescricao(good, "Razao_social", name, {}, 1), std::invalid_argument);
        // The column of the extra condition is the fourth place where a name enters the statement,
        // and it is held to the same rule as the other three.
        EXPECT_THROW(BuscaDescricao(good, "Razao_social", "Codigo_Empresa", CondicaoExtra{name, 1}, 1),
                     std::invalid_argument);
        EXPECT_THROW(ValorConfiguracao(name), std::invalid_argument);
    }
}

TEST_F(Routines, BuscaDescricaoPassesDatabaseErrorsOn) {
    // NO_SUCH_COLUMN is a plain name and passes the name check, so this failure comes from the
    // database and must keep its own exception type.
    EXPECT_THROW(BuscaDescricao("DUDEV_FIS.EMPRESA", "NO_SUCH_COLUMN", "Codigo_Empresa", {}, 1),
                 db::DatabaseError);
}

// --- ValorConfiguracao ----------------------------------------------------------------------------

TEST_F(Routines, ValorConfiguracao) {
    EXPECT_EQ(ValorConfiguracao("PLANO_CONTAS_UNIFICADO").toInt(), 1);
    // The column name is accepted in lower case too.
    EXPECT_EQ(ValorConfiguracao("utiliza_replicacao_dados").toInt(), 1);
    const QVariant locked = ValorConfiguracao("DATA_SOLICITACAO_COMPRA");
    // The null check has to come first: toInt() on a null QVariant also gives 0, so the comparison
    // alone could not tell a stored zero from a missing value.
    ASSERT_FALSE(locked.isNull());
    EXPECT_EQ(locked.toInt(), 0);
    EXPECT_THROW(ValorConfiguracao("NO_SUCH_COLUMN"), db::DatabaseError);
}

// --- ProximoValorSequencia ------------------------------------------------------------------------

TEST_F(Routines, ProximoValorSequenciaDrawsTheNextNumbers) {
    const double first = ProximoValorSequencia("DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS");
    EXPECT_EQ(first, 4);  // attachments 1 to 3 exist
    // Blanks, tabs and line ends around the name are stripped. Each call uses up a number, so the
    // second one gives 5.
    EXPECT_EQ(ProximoValorSequencia(" \t DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS\r\n"), first + 1);
}

TEST_F(Routines, ProximoValorSequenciaRaisesOnlyItsOwnMessage) {
    struct Case {
        QString name;
        const char* message;
    };
    // The message carries the trimmed name. A malformed name is reported like a missing sequence,
    // unlike BuscaDescricao, which throws std::invalid_argument; that type is no
    // std::runtime_error, so it would escape both handlers below and fail the test. An empty name
    // leaves two blanks in the message.
    const Case cases[] = {
        {QStringLiteral("DUDEV_MAT.SQ_NAO_EXISTE"), "Sequence DUDEV_MAT.SQ_NAO_EXISTE não existe!"},
        {QStringLiteral("  DUDEV_MAT.SQ_NAO_EXISTE \n"), "Sequence DUDEV_MAT.SQ_NAO_EXISTE não existe!"},
        {QStringLiteral("DUAL; x"), "Sequence DUAL; x não existe!"},
        {QString(), "Sequence  não existe!"},
    };
    for (const Case& c : cases) {
        try {
            ProximoValorSequencia(c.name);
            ADD_FAILURE() << c.message;
        } catch (const db::DatabaseError& e) {
            // This handler stands before the one for std::runtime_error so that an engine error is
            // reported as such, even if its type could also be caught by the more general handler.
            ADD_FAILURE() << "the engine's error came through: " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ProximoValorSequenciaOffline, ALostConnectionGivesTheSameMessage) {
    TempDir dir;
    db::Connection connection(QStringLiteral("Data_Base"));
    connection.params() =
        QStringList{QStringLiteral("SERVER NAME=") + QString::fromStdString(dir.file("none.db"))};
    try {
        ProximoValorSequencia("DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // A caller cannot tell a lost connection from a missing sequence by this text.
        EXPECT_EQ(std::string(e.what()), "Sequence DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS não existe!");
    }
}

// --- RegistroAlterado -----------------------------------------------------------------------------

// The requisitions as a cached-updates query reads them.
std::unique_ptr<db::Query> requisitions(const char* where = "") {
    // The where argument is a complete WHERE clause or empty; the blank after the table name keeps
    // both forms valid. Ordering by number makes requisition 1 the current record after open,
    // which the edit cases rely on. The edits made by the tests are never applied, so the table
    // keeps its values.
    auto q = std::make_unique<db::Query>();
    q->setCachedUpdates(true);
    q->setSql(
        {QStringLiteral("SELECT ANO_SOLICITACAO, NUMERO_SOLICITACAO, QUANTIDADE, MARCA, OBSERVACAO, DATA"),
         QStringLiteral("  FROM DUDEV_MAT.SOLICITACAO_COMPRA ") + QString::fromLatin1(where),
         QStringLiteral(" ORDER BY NUMERO_SOLICITACAO")});
    q->open();
    return q;
}

TEST_F(Routines, RegistroAlteradoWithoutACurrentRecord) {
    // The four states without anything to compare: no query, a closed one, one without rows, and
    // one that stands on a record but is not being edited.
    EXPECT_FALSE(RegistroAlterado(nullptr));
    db::Query closed;
    EXPECT_FALSE(RegistroAlterado(&closed));
    auto empty = requisitions("WHERE NUMERO_SOLICITACAO = 0");
    EXPECT_FALSE(RegistroAlterado(empty.get()));
    auto browsing = requisitions();
    EXPECT_FALSE(RegistroAlterado(browsing.get()));
}

TEST_F(Routines, RegistroAlteradoOnAnEditedRecord) {
    struct Case {
        const char* name;
        const char* field;
        QVariant value;
        bool changed;
    };
    // Requisition 1: quantity 10, brand PIRELLI, remark "Reposição"; requisition 2 has no brand.
    const Case cases[] = {
        {"nothing assigned", nullptr, {}, false},
        {"the same number", "QUANTIDADE", 10.0, false},
        {"the same number as text", "QUANTIDADE", QStringLiteral("10"), false},
        {"another number", "QUANTIDADE", 11.5, true},
        {"text changed", "OBSERVACAO", QStringLiteral("Reposição urgente"), true},
        {"text cleared", "MARCA", QVariant(), true},
        {"the same date", "DATA", QDateTime(QDate(2020, 3, 1), QTime(9, 30)), false},
        {"another date", "DATA", QDateTime(QDate(2020, 3, 1), QTime(9, 31)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own query, so an edit left pending by one case cannot influence the
        // next.
        auto q = requisitions();
        q->edit();
        if (c.field) q->fieldByName(QString::fromLatin1(c.field)).setValue(c.value);
        EXPECT_EQ(RegistroAlterado(q.get()), c.changed);
    }
}

TEST_F(Routines, RegistroAlteradoEmptyTextOverNullIsNoChange) {
    auto q = requisitions("WHERE NUMERO_SOLICITACAO = 2");
    // Guards the premise: if the fixture gave this requisition a brand, assigning empty text would
    // be a real change and the test would mean something else.
    ASSERT_TRUE(q->fieldByName("MARCA").isNull());
    q->edit();
    q->fieldByName("MARCA").setAsString(QString());
    q->fieldByName("MARCA").setValue(QStringLiteral(""));
    EXPECT_FALSE(RegistroAlterado(q.get()));
}

TEST_F(Routines, RegistroAlteradoOnANewRecord) {
    auto q = requisitions();
    q->append();
    // A new record on its own is not a change; it becomes one with the first value assigned. The
    // second half repeats this with insert on a result without rows, where there is no
    // neighbouring record.
    EXPECT_FALSE(RegistroAlterado(q.get()));
    q->fieldByName("MARCA").setAsString(QStringLiteral("3M"));
    EXPECT_TRUE(RegistroAlterado(q.get()));

    auto empty = requisitions("WHERE NUMERO_SOLICITACAO = 0");
    empty->insert();
    EXPECT_FALSE(RegistroAlterado(empty.get()));
    empty->fieldByName("ANO_SOLICITACAO").setAsInteger(2020);
    EXPECT_TRUE(RegistroAlterado(empty.get()));
}

TEST_F(Routines, RegistroAlteradoSeesAnAssignedBlob) {
    auto q = std::make_unique<db::Query>();
    q->setCachedUpdates(true);
    q->setSql({QStringLiteral(
                   "SELECT ID_SOLICITACAO_COMPRA_ANEXOS, ANEXO FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS"),
               QStringLiteral(" ORDER BY 1")});
    q->open();
    ASSERT_EQ(q->fieldByName("ANEXO").dataType(), db::FieldType::Blob);
    q->edit();
    EXPECT_FALSE(RegistroAlterado(q.get()));
    // Blobs follow another rule than the other fields: assigning one counts as a change even when
    // the content is equal, whereas assigning the same quantity does not.
    q->fieldByName("ANEXO").setAsBytes(QByteArray::fromHex("25504446"));  // the bytes it already holds
    EXPECT_TRUE(RegistroAlterado(q.get()));
}

// --- SincronizaParametrosSessao -------------------------------------------------------------------

// The session table as the fixture leaves it: "*BDE*USER NAME" (1), "*BDE*LANGUAGE*BDE*" (3),
// "*BDE*SERVER NAME" (2), then rows outside the hand-over: "LANGUAGE" (0), "*bde*ROLE" (4) and
// "X*BDE*Y" (5).
TEST_F(Routines, SincronizaParametrosSessaoTakesTheHandOverInOrder) {
    // Lines follow N_VALUE, so SERVER NAME (2) comes before LANGUAGE (3). The marker is removed
    // wherever it occurs in the name, at the end as well as at the start, and every line, the last
    // included, ends with a line break.
    EXPECT_EQ(SincronizaParametrosSessao(),
              QStringLiteral("USER NAME=COMPRADOR\r\nSERVER NAME=base.db\r\nLANGUAGE=2\r\n"));
    // The three rows left are those outside the hand-over. *bde*ROLE is among them, so the marker
    // is matched by case, and X*BDE*Y shows that it must stand at the start.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DUDEV.DUDEV_SESSION"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DUDEV.DUDEV_SESSION WHERE NAME LIKE '*BDE*%'"), 0);
    // Taken: a second hand-over finds nothing.
    EXPECT_EQ(SincronizaParametrosSessao(), QString());
}

TEST_F(Routines, SincronizaParametrosSessaoLines) {
    // Clears the fixture's rows so that the expected text and the final count depend only on the
    // rows below.
    session_->execute("DELETE FROM DUDEV.DUDEV_SESSION");
    struct Row {
        const char* name;
        int order;
        const char* value;
    };
    // The rows are listed out of order on purpose; sorted by number they come out as 10, 15, 20,
    // 30. Removing every marker from *BDE*Z*BDE*Z*BDE* leaves ZZ. An empty value still gives a
    // line. The row with the lowest number, %BDE*X, lacks the marker and is the one left in the
    // table.
    const Row rows[] = {
        {"*BDE*LANGUAGE", 20, "3"},        {"*BDE*Z*BDE*Z*BDE*", 10, "zz"}, {"*BDE*EMPTY", 30, ""},
        {"*BDE*DEFAULT COMPANY", 15, "7"}, {"%BDE*X", 5, "not mine"},
    };
    for (const Row& r : rows)
        session_->execute("INSERT INTO DUDEV.DUDEV_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:n, :o, :v)",
                          server::Binds()
                              .set("n", server::Value::text(r.name))
                              .set("o", server::Value::integer(r.order))
                              .set("v", server::Value::text(r.value)));
    EXPECT_EQ(SincronizaParametrosSessao(),
              QStringLiteral("ZZ=zz\r\nDEFAULT COMPANY=7\r\nLANGUAGE=3\r\nEMPTY=\r\n"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DUDEV.DUDEV_SESSION"), 1);
}

TEST_F(Routines, SincronizaParametrosSessaoLeavesTheTransactionToItsOwner) {
    // When the caller already has a transaction open, the routine must delete the rows inside it
    // and neither commit nor roll back. The rollback then brings all three rows back, which a
    // commit inside the routine would have prevented.
    connection_->startTransaction();
    EXPECT_FALSE(SincronizaParametrosSessao().isEmpty());
    EXPECT_TRUE(connection_->inTransaction());
    connection_->rollback();
    EXPECT_EQ(count("SELECT COUNT(*) FROM DUDEV.DUDEV_SESSION WHERE NAME LIKE '*BDE*%'"), 3);
}

TEST(RoutinesOffline, DatabaseErrorsReachTheCaller) {
    // A connection whose login fails: every routine but the two that hide errors passes it on.
    TempDir dir;
    // CarregaLogotipo and ProximoValorSequencia are the two exceptions and have their own offline
    // tests above. Each call below has to fail by itself, since the connection never gets past its
    // login.
    db::Connection connection(QStringLiteral("Data_Base"));
    connection.params() =
        QStringList{QStringLiteral("SERVER NAME=") + QString::fromStdString(dir.file("none.db"))};
    EXPECT_THROW(UsuarioBanco(), db::DatabaseError);
    EXPECT_THROW(EmpresaAtual(), db::DatabaseError);
    EXPECT_THROW(DataHoraServidor(), db::DatabaseError);
    EXPECT_THROW(SincronizaParametrosSessao(), db::DatabaseError);
    EXPECT_THROW(ValorConfiguracao("PLANO_CONTAS_UNIFICADO"), db::DatabaseError);
    EXPECT_THROW(BuscaDescricao("DUDEV_FIS.EMPRESA", "Razao_social", "Codigo_Empresa", {}, 1),
                 db::DatabaseError);
}

}  // namespace
