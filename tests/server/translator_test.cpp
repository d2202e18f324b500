#include "server/Translator.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/Catalog.h"
#include "server/Errors.h"

namespace {

using server::Translation;
using Kind = server::Translation::Kind;

// Unwraps a translation that must hold exactly one step. EXPECT_EQ records a failure but does not
// stop the function, so the next line still needs its own check: front() on an empty vector is
// undefined behaviour. With two or more steps the first one is returned and the test is already
// marked as failed.
std::string only(const Translation& t) {
    EXPECT_EQ(t.steps.size(), 1u);
    return t.steps.empty() ? std::string() : t.steps.front();
}

// Suits statements that are accepted and give one step. An exception from the translator is not
// caught here: it leaves through the calling test and ends it, so later rows of that test's table
// are not tried. Blocks of several statements have to be checked through Translation::steps
// instead.
std::string translated(const std::string& sql) { return only(server::translateStatement(sql)); }

// What a refused statement names; empty when it was not refused as unsupported.
std::string refusal(const std::string& sql) {
    // Turns the three possible outcomes into one string that a table can hold. A construct refusal
    // gives the bare construct name, any other DatabaseError gives its message behind the prefix
    // "database error: ", and an accepted statement gives the empty string. The prefix keeps an
    // ordinary error from being mistaken for a refusal that names a construct.
    try {
        server::translateStatement(sql);
    } catch (const server::UnsupportedConstruct& e) {
        return e.construct();
    } catch (const server::DatabaseError& e) {
        return std::string("database error: ") + e.what();
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The statements the module sends, with the rewrites each one depends on.

struct ModuleCase {
    // The input exactly as it is sent, line breaks and comments included; it also serves as the
    // label of a failing case.
    const char* oracle;
    Kind kind;
    // Fragments that must occur verbatim in the single step, spaces and line breaks included. They
    // are searched for independently, so their order in this list is not checked. A fragment that
    // spans several clauses is the way to pin the order of the output.
    std::vector<std::string> contains;
    // Fragments that must be gone after the rewrite, such as "||" once a concatenation has become
    // ORA_CONCAT, or "(+)" once the join has been rewritten. The search is case sensitive, which
    // is why the first case lists both "dudev." and "DUDEV.".
    std::vector<std::string> absent;
    // The complete bind list, not a sample: names without the colon, in upper case, each once, in
    // order of first appearance. A statement that uses :codigo_almoxarifado four times and
    // :codigo_material once therefore lists two names.
    std::vector<std::string> binds;
};

// Shared by CarryTheRewritesTheyNeed and by EveryModuleStatementPrepares. A statement added here
// is also prepared against the tables that TranslatedSql::SetUp creates, so any new table, column
// or function it mentions has to be added there as well.
const std::vector<ModuleCase>& moduleStatements() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for both tests that loop over it.
    static const std::vector<ModuleCase> cases = {
        {"SELECT NVL(dudev.pkg_dudev.get_NO_INSERT,0) NO_INSERT, NVL(dudev.pkg_dudev.get_NO_UPDATE,0) "
         "NO_UPDATE, NVL(dudev.pkg_dudev.get_NO_DELETE,0) NO_DELETE from DUAL",
         Kind::Query,
         {"NVL(DUDEV__PKG_DUDEV__GET_NO_INSERT(),0) NO_INSERT", "DUDEV__PKG_DUDEV__GET_NO_DELETE()",
          "FROM DUAL"},
         {"dudev.", "DUDEV."},
         {}},
        {"select dudev.pkg_erro.mensagem_erro(:1) mensagem from dual",
         Kind::Query,
         {"DUDEV__PKG_ERRO__MENSAGEM_ERRO(:1) MENSAGEM"},
         {},
         {"1"}},
        {"select * from dudev.dudev_session where name like '*BDE*%' order by n_value",
         Kind::Query,
         {"FROM DUDEV__DUDEV_SESSION", "LIKE '*BDE*%'", "ORDER BY N_VALUE NULLS LAST"},
         {},
         {}},
        {"delete dudev.dudev_session where name like '*BDE*%'",
         Kind::Dml,
         {"DELETE FROM DUDEV__DUDEV_SESSION WHERE NAME LIKE '*BDE*%'"},
         {},
         {}},
        {"SELECT LOGOTIPO FROM DUDEV_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = DUDEV.PKG_DUDEV.GET_EMPRESA",
         Kind::Query,
         {"FROM DUDEV_FIS__EMPRESA\n WHERE", "= DUDEV__PKG_DUDEV__GET_EMPRESA()"},
         {},
         {}},
        {"select user \"USER\" from dual", Kind::Query, {"SELECT ORA_USER() \"USER\" FROM DUAL"}, {}, {}},
        {"SELECT SYSDATE \"Data\" FROM DUAL",
         Kind::Query,
         {"SELECT ORA_SYSDATE() \"Data\" FROM DUAL"},
         {},
         {}},
        {"select DUDEV.PKG_DUDEV.Get_Empresa EMPRESA from dual",
         Kind::Query,
         {"SELECT DUDEV__PKG_DUDEV__GET_EMPRESA() EMPRESA FROM DUAL"},
         {},
         {}},
        {"SELECT DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS.NEXTVAL SEQUENCIAL FROM DUAL",
         Kind::Query,
         {"ORA_NEXTVAL('DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS') SEQUENCIAL"},
         {},
         {}},
        {"select codigo_empresa, '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social from "
         "dudev_fis.empresa where dudev.permissao_empresa(codigo_empresa) = 1 union select 0, '<Todos>' "
         "from dual order by 2",
         Kind::Query,
         {"ORA_CONCAT('(', TO_CHAR(CODIGO_EMPRESA,'09'), ') ', RAZAO_SOCIAL) RAZAO_SOCIAL",
          "WHERE DUDEV__PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1 UNION SELECT 0, '<Todos>' FROM DUAL",
          "ORDER BY 2 NULLS LAST"},
         {"||"},
         {}},
        {"select dudev_mat.estoque_atual_almoxarifado(m.codigo_material,decode(:codigo_almoxarifado, 0, "
         "nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), :codigo_almoxarifado), sysdate) estoque_atual, "
         "dudev_mat.saidas(m.codigo_material, trunc(sysdate, 'MONTH'), sysdate, a.codigo_empresa) "
         "consumo_mes_atual, dudev_mat.saidas(m.codigo_material, add_months(trunc(sysdate, 'MONTH'), - 1), "
         "last_day(add_months(sysdate, - 1)), a.codigo_empresa) consumo_mes_anterior from dudev_mat.estoque "
         "e, dudev_mat.material m, dudev_mat.almoxarifado a where m.codigo_material = "
         "e.codigo_material(+) and m.codigo_almoxarifado = a.codigo_almoxarifado and m.codigo_material = "
         ":codigo_material and nvl(e.codigo_almoxarifado,m.codigo_almoxarifado) = "
         "decode(:codigo_almoxarifado, 0, m.codigo_almoxarifado, :codigo_almoxarifado) and e.ativo = 1",
         Kind::Query,
         {"FROM DUDEV_MAT__MATERIAL M, DUDEV_MAT__ALMOXARIFADO A LEFT JOIN DUDEV_MAT__ESTOQUE E ON "
          "M.CODIGO_MATERIAL = E.CODIGO_MATERIAL WHERE M.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO",
          "AND E.ATIVO = 1", "TRUNC(ORA_SYSDATE(), 'MONTH')",
          "ADD_MONTHS(TRUNC(ORA_SYSDATE(), 'MONTH'), - 1)",
          "DUDEV_MAT__ESTOQUE_ATUAL_ALMOXARIFADO(M.CODIGO_MATERIAL,DECODE(ORA_NUMBER(:CODIGO_ALMOXARIFADO), "
          "0,"},
         {"(+)"},
         {"CODIGO_ALMOXARIFADO", "CODIGO_MATERIAL"}},
        {"SELECT * FROM (\nselect nome \"Descrição\", codigo_funcionario \"Código\" from "
         "dudev_rh.funcionario\n"
         "Where nome like :wordsearch\n)\n/* Clausula WHERE */\nWHERE Upper(\"Descrição\") LIKE :WordSearch\n"
         "/* Clausula ORDER BY */\nORDER BY \"Código\"",
         Kind::Query,
         {"FROM DUDEV_RH__FUNCIONARIO\nWHERE NOME LIKE :WORDSEARCH\n)\n/* Clausula WHERE */\nWHERE "
          "UPPER(\"Descrição\") LIKE :WORDSEARCH\n/* Clausula ORDER BY */\nORDER BY \"Código\" NULLS LAST"},
         {},
         {"WORDSEARCH"}},
        {"SELECT * FROM ( SELECT nome \"Descrição\", codigo_funcionario FROM dudev_rh.funcionario) X where "
         "( X.\"Descrição\" like :P1 AND \"CODIGO_FUNCIONARIO\" BETWEEN :P2 AND :P3 )/* Clausula ORDER BY */ "
         "order by \"Descrição\" desc",
         Kind::Query,
         // The view's select list tells its column is a number: the binds meeting it are converted.
         {") X WHERE ( X.\"Descrição\" LIKE :P1 AND \"CODIGO_FUNCIONARIO\" BETWEEN ORA_NUMBER(:P2) AND "
          "ORA_NUMBER(:P3) )/* Clausula ORDER BY */ ORDER BY \"Descrição\" DESC NULLS FIRST"},
         {},
         {"P1", "P2", "P3"}},
        {"SELECT * \n  FROM ( \nSELECT X.* \n  FROM ( \n        SELECT S.* \n          FROM ( \nSELECT "
         "DESCRICAO "
         "\"Descrição\", CODIGO_FUNCIONARIO \"Código\" FROM DUDEV_RH.FUNCIONARIO WHERE TRIM(UPPER(NOME)) "
         "LIKE "
         "TRIM(UPPER(:WORDSEARCH))\n               )S \n )x) ",
         Kind::Query,
         {"SELECT X.* \n  FROM ( \n        SELECT S.* \n", "FROM DUDEV_RH__FUNCIONARIO WHERE", ")S \n )X)"},
         {},
         {"WORDSEARCH"}},
        {"SELECT T.*  FROM (\nSELECT A.Nome, A.Codigo_Almoxarifado FROM DUDEV_MAT.v_Almoxarifado A\n) T "
         "\n/* Clausula WHERE */\n/* Clausula ORDER BY */",
         Kind::Query,
         {"SELECT T.*  FROM (", "FROM DUDEV_MAT__V_ALMOXARIFADO A",
          ") T \n/* Clausula WHERE */\n/* Clausula "
          "ORDER BY */"},
         {},
         {}},
        {"SELECT /*PRG# 2073*/ S.ANO_SOLICITACAO, TRUNC(S.DATA) DATA, S.MATERIAL\n"
         "  FROM DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO S\n"
         " WHERE S.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA,0,S.CODIGO_EMPRESA,:CODIGO_EMPRESA)\n"
         "/* filtro situacao */\n"
         "   AND ( (:AGUARDANDO = 'S' AND S.APROVADO = 'P' AND S.DATA_APROVACAO IS NULL)\n"
         "      OR (:APROVADA = 'S' AND S.APROVADO = 'S' AND NVL(S.NUMERO_PROCESSO,0) = 0)\n"
         "      OR (:COMPRADA = 'S' AND S.ORDEM_COMPRA > 0) )\n"
         "/*FILTRO*/",
         Kind::Query,
         {"SELECT /*PRG# 2073*/ S.ANO_SOLICITACAO, TRUNC(S.DATA) DATA",
          "FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO S", "/* filtro situacao */\n   AND (", "\n/*FILTRO*/"},
         {},
         {"CODIGO_EMPRESA", "AGUARDANDO", "APROVADA", "COMPRADA"}},
        {"insert into DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS \n(id_solicitacao_compra_anexos,\n "
         "ano_solicitacao, \n data) \nvalues \n(:id_solicitacao_compra_anexos,\n :ano_solicitacao, \n "
         ":data) ",
         Kind::Dml,
         {"INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS \n(ID_SOLICITACAO_COMPRA_ANEXOS,",
          // Values for number columns are numbers, whatever type the parameter was bound with.
          "VALUES \n(ORA_NUMBER(:ID_SOLICITACAO_COMPRA_ANEXOS),\n ORA_NUMBER(:ANO_SOLICITACAO), \n :DATA)"},
         {},
         {"ID_SOLICITACAO_COMPRA_ANEXOS", "ANO_SOLICITACAO", "DATA"}},
        {"UPDATE DUAL SET DUMMY = DUMMY", Kind::Dml, {"UPDATE DUAL SET DUMMY = DUMMY"}, {}, {}},
        {"UPDATE /*PRG# 2073*/ DUDEV_MAT.SOLICITACAO_COMPRA SET DATA_BAIXA = SYSDATE, USUARIO_BAIXA = USER "
         "WHERE NUMERO_SOLICITACAO IN (:N1, :N2)",
         Kind::Dml,
         {"UPDATE /*PRG# 2073*/ DUDEV_MAT__SOLICITACAO_COMPRA SET DATA_BAIXA = ORA_SYSDATE(), USUARIO_BAIXA "
          "= "
          "ORA_USER()"},
         {},
         {"N1", "N2"}},
        {"select 1 from dudev_fis.empresa e where dudev.permissao_empresa(e.codigo_empresa) = 1 and "
         "e.codigo_empresa = :p_codigo_empresa",
         Kind::Query,
         {"FROM DUDEV_FIS__EMPRESA E WHERE DUDEV__PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1"},
         {},
         {"P_CODIGO_EMPRESA"}},
        {"select i.*,\n       substr(i.descricao_erro, 1, 250) descricao\n  from "
         "dudev_fis.inconsistencia_contabilizacao i\norder by i.data,\n         i.especie",
         Kind::Query,
         {"FROM DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO I\nORDER BY I.DATA NULLS LAST,\n         I.ESPECIE "
          "NULLS LAST"},
         {},
         {}},
    };
    return cases;
}

// Checks fragments rather than whole translations, so a case pins just the rewrites it lists; the
// tests further down compare complete output for small statements.
TEST(TranslatorModuleStatements, CarryTheRewritesTheyNeed) {
    for (const ModuleCase& c : moduleStatements()) {
        // Adds the Oracle text to each failure reported during this iteration, including the step
        // count check inside only(), which has no knowledge of the statement it was given.
        SCOPED_TRACE(c.oracle);
        const Translation t = server::translateStatement(c.oracle);
        EXPECT_EQ(t.kind, c.kind);
        const std::string sql = only(t);
        for (const std::string& part : c.contains)
            EXPECT_NE(sql.find(part), std::string::npos) << part << "\n" << sql;
        for (const std::string& part : c.absent)
            EXPECT_EQ(sql.find(part), std::string::npos) << part << "\n" << sql;
        // Compares the whole vector, so a missing name, an extra one, a repeated one or a
        // different order all fail. Cases without binds give an empty list, which also proves that
        // nothing was mistaken for a bind.
        EXPECT_EQ(t.bindNames, c.binds);
    }
}

// A table written without an alias is renamed in SQLite, so columns qualified by its bare name
// must follow (the company lookup qualifies by "empresa.").
TEST(TranslatorNames, QualifierOfAnUnaliasedSchemaTableFollowsItsNewName) {
    // The qualifier sits inside a function's argument here, so the renaming has to reach into
    // nested calls and not just the top level of the WHERE clause.
    EXPECT_EQ(translated("select codigo_empresa from dudev_fis.empresa where "
                         "dudev.permissao_empresa(empresa.codigo_empresa) = 1"),
              "SELECT CODIGO_EMPRESA FROM DUDEV_FIS__EMPRESA WHERE "
              "DUDEV__PERMISSAO_EMPRESA(DUDEV_FIS__EMPRESA.CODIGO_EMPRESA) = 1");
    // MATERIAL appears in three roles. In MATERIAL.NOME it is a qualifier and becomes
    // DUDEV_MAT__MATERIAL, in the FROM clause it is the table, and after the expression it is a
    // column alias that must stay MATERIAL. Renaming by word alone, without looking at the
    // position, would change the name of the result column.
    EXPECT_EQ(translated("SELECT MATERIAL.NOME MATERIAL, FAMILIA.NOME FAMILIA FROM DUDEV_MAT.MATERIAL, "
                         "DUDEV_MAT.FAMILIA WHERE MATERIAL.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
              "SELECT DUDEV_MAT__MATERIAL.NOME MATERIAL, DUDEV_MAT__FAMILIA.NOME FAMILIA FROM "
              "DUDEV_MAT__MATERIAL, DUDEV_MAT__FAMILIA WHERE DUDEV_MAT__MATERIAL.CODIGO_FAMILIA = "
              "DUDEV_MAT__FAMILIA.CODIGO_FAMILIA");
    // A correlated subquery sees the outer table; an alias of the same name wins over it.
    EXPECT_EQ(translated("select 1 from dudev_mat.material where exists (select 1 from dudev_mat.estoque "
                         "where estoque.codigo_material = material.codigo_material)"),
              "SELECT 1 FROM DUDEV_MAT__MATERIAL WHERE EXISTS (SELECT 1 FROM DUDEV_MAT__ESTOQUE WHERE "
              "DUDEV_MAT__ESTOQUE.CODIGO_MATERIAL = DUDEV_MAT__MATERIAL.CODIGO_MATERIAL)");
    // The alias happens to be the name of another table of the same schema. It refers to ESTOQUE
    // here, so MATERIAL.X keeps its qualifier; changing it to DUDEV_MAT__MATERIAL would name a
    // table that is not in the FROM clause.
    EXPECT_EQ(translated("select material.x from dudev_mat.estoque material"),
              "SELECT MATERIAL.X FROM DUDEV_MAT__ESTOQUE MATERIAL");
}

// Compares complete output, so spacing and the generated column names count too.
TEST(TranslatorNames, SchemaObjectsRoutinesAndSequences) {
    struct Case {
        const char* oracle;
        const char* sqlite;
    };
    // A sequence without a schema is looked up under DUDEV_MAT, while one written with a schema,
    // such as OUTRO.SQ_X, keeps it. COL#1 is quoted because SQLite does not accept # in a bare
    // name, whereas X$Y passes as it is. An empty literal becomes NULL, as Oracle treats it, so
    // NOME = NULL matches no row. A date literal becomes text with the time at midnight, and its
    // generated column name keeps the literal as DATE'2024-02-29'.
    const Case cases[] = {
        {"select Dudev_Mat.Material.Nome from dudev_mat.material",
         "SELECT DUDEV_MAT__MATERIAL.NOME FROM DUDEV_MAT__MATERIAL"},
        {"select dudev_mat.material.* from dudev_mat.material",
         "SELECT DUDEV_MAT__MATERIAL.* FROM DUDEV_MAT__MATERIAL"},
        // An expression is named as Oracle names it, not after the engine's text.
        {"select dudev.permissao_empresa(1) from dual",
         "SELECT DUDEV__PERMISSAO_EMPRESA(1) \"DUDEV.PERMISSAO_EMPRESA(1)\" FROM DUAL"},
        {"select sq_solicitacao_compra.currval from dual",
         "SELECT ORA_CURRVAL('DUDEV_MAT.SQ_SOLICITACAO_COMPRA') \"CURRVAL\" FROM DUAL"},
        {"select outro.sq_x.nextval n from dual", "SELECT ORA_NEXTVAL('OUTRO.SQ_X') N FROM DUAL"},
        {"select sysdate, user from dual", "SELECT ORA_SYSDATE() \"SYSDATE\", ORA_USER() \"USER\" FROM DUAL"},
        {"select t.col#1, x$y from t", "SELECT T.\"COL#1\", X$Y FROM T"},
        {"select date '2024-02-29' from dual", "SELECT '2024-02-29 00:00:00' \"DATE'2024-02-29'\" FROM DUAL"},
        {"select :empresa, :Empresa, :1, :emp_2 from dual",
         "SELECT :EMPRESA, :EMPRESA, :1, :EMP_2 FROM DUAL"},
        {"select nome from dudev.usuario where nome = ''",
         "SELECT NOME FROM DUDEV__USUARIO WHERE NOME = NULL"},
        {"select 1 from dual where 'a' != 'b' and 'c' ^= 'd'",
         "SELECT 1 FROM DUAL WHERE 'a' != 'b' AND 'c' <> 'd'"},
        {"select N'texto' from dual", "SELECT 'texto' FROM DUAL"},
    };
    // The streamed text names the failing row; the mismatch alone would show just the two
    // translations.
    for (const Case& c : cases) EXPECT_EQ(translated(c.oracle), c.sqlite) << c.oracle;
}

// Both lists are gathered while reading the text, so what counts as a bind or a quoted name
// depends on the tokenizer having recognised strings and comments first.
TEST(TranslatorNames, BindNamesAreDistinctUpperCaseInOrderAndQuotedIdentifiersAreCollected) {
    const Translation t = server::translateStatement(
        "select a \"Código\", b \"x\" from t where c = :b and d = :A and e = :b and f = :1 -- :nao\n"
        "and g = ':nem' and h = \"x\"");
    // Trace: :b gives B, :A gives A, the second :b adds nothing, :1 gives 1. The text :nao stands
    // in a line comment and :nem inside a string, so neither is a bind. The line break after :nao
    // ends the comment, which is why the conditions behind it are read again.
    EXPECT_EQ(t.bindNames, (std::vector<std::string>{"B", "A", "1"}));
    // Unlike bind names, quoted identifiers keep their spelling, since their case is significant.
    // The name x is quoted twice in the statement and listed once.
    EXPECT_EQ(t.quotedIdentifiers, (std::vector<std::string>{"Código", "x"}));
    // Upper-casing has to cover accented letters as well: ç becomes Ç and ã becomes Ã. Folding
    // ASCII letters alone would leave them in lower case within an otherwise upper-case name, and
    // the name would no longer match DESCRIÇÃO.
    EXPECT_EQ(server::translateStatement("select :descrição from dual").bindNames,
              std::vector<std::string>{"DESCRIÇÃO"});
}

// ---------------------------------------------------------------------------------------------
// The tokenizer keeps what is not SQL to rewrite exactly as written.

TEST(TranslatorTokenizer, StringsCommentsAndQuotedNamesAreUntouched) {
    struct Case {
        const char* oracle;
        const char* sqlite;
    };
    // Each literal holds something that would be rewritten or would end the statement if it stood
    // outside the quotes: a comment opener, a semicolon, an outer join mark, a bind, a doubled
    // quote. The quoted "SYSDATE" and "USER" are column names and must not turn into function
    // calls. The last comment ends with the text and no line break, an end that must not be taken
    // for an unterminated comment. The lower-case e in 1.5e3 shows that numbers are not
    // upper-cased.
    const Case cases[] = {
        {"select 'a--b;c', 'x(+)', ':notabind', 'it''s', '/*no*/', 'a'||'b' from dual",
         "SELECT 'a--b;c', 'x(+)', ':notabind', 'it''s', '/*no*/', ORA_CONCAT('a', 'b') \"'A'||'B'\" FROM "
         "DUAL"},
        {"select /*+ index(t) */ x -- sysdate || user :b\nfrom t /* fim ; ) ( */",
         "SELECT /*+ index(t) */ X -- sysdate || user :b\nFROM T /* fim ; ) ( */"},
        {"select \"minúscula Col\", \"SYSDATE\", \"USER\" from t",
         "SELECT \"minúscula Col\", \"SYSDATE\", \"USER\" FROM T"},
        {"select 'sysdate' from dual -- no newline at the end",
         "SELECT 'sysdate' FROM DUAL -- no newline at the end"},
        {"select 1.5e3, .5, 10 from dual", "SELECT 1.5e3, .5, 10 FROM DUAL"},
    };
    for (const Case& c : cases) EXPECT_EQ(translated(c.oracle), c.sqlite) << c.oracle;
}

// Separates broken text from valid Oracle that the engine does not run: the first must give a
// DatabaseError whose message describes the problem, the second an UnsupportedConstruct that names
// it.
TEST(TranslatorTokenizer, MalformedTextIsADatabaseErrorNamingTheProblem) {
    struct Case {
        const char* oracle;
        const char* message;
    };
    // The question mark matters because SQLite itself accepts it as a parameter marker: passed
    // through, it would prepare and leave a parameter that is missing from bindNames. A single |
    // is refused in the same way, although SQLite knows it as a bitwise operator. Empty text and
    // text holding nothing but a comment count as invalid statements and not as empty successes.
    const Case cases[] = {
        {"select 'abc from dual", "quoted string not properly terminated"},
        {"select \"abc from dual", "missing double quote"},
        {"select \"\" from dual", "zero-length identifier"},
        {"select 1 /* abc from dual", "comment not properly terminated"},
        {"select (1 from dual", "missing right parenthesis"},
        {"select 1) from dual", "unbalanced right parenthesis"},
        {"select ? from dual", "invalid character"},
        {"select a | b from dual", "invalid character"},
        {"", "invalid SQL statement"},
        {"  -- only a comment\n", "invalid SQL statement"},
        {"frobnicate the table", "invalid SQL statement"},
    };
    for (const Case& c : cases) {
        // Written out instead of using EXPECT_THROW because three things are checked: that
        // something is thrown, that it is not a construct refusal, and what the message says.
        try {
            server::translateStatement(c.oracle);
            // Reached just when the call returned normally.
            ADD_FAILURE() << "accepted: " << c.oracle;
        } catch (const server::UnsupportedConstruct& e) {
            ADD_FAILURE() << c.oracle << " refused as a construct: " << e.what();
        } catch (const server::DatabaseError& e) {
            // A substring search, so the message may carry an error code or further detail around
            // the expected words.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The parentheses balance, so this is about depth and not about a missing one. The translator
    // has to answer with an exception: a parser that recursed once per level without a limit could
    // exhaust the stack and end the whole test program instead of failing one test.
    EXPECT_THROW(server::translateStatement(std::string(5000, '(') + "1" + std::string(5000, ')')),
                 server::DatabaseError);
    // Nests just as deeply without a single parenthesis, so a depth limit that counted parentheses
    // alone would not catch it. Each repetition opens a CASE inside the THEN part of the one
    // before.
    std::string cases5000;
    for (int i = 0; i < 5000; ++i) cases5000 += "case when 1=1 then ";
    EXPECT_THROW(server::translateStatement("select " + cases5000 + " from dual"), server::DatabaseError);
}

// ---------------------------------------------------------------------------------------------
// Expressions: ||, division, ORDER BY.

TEST(TranslatorExpressions, ConcatenationFollowsOraclePrecedence) {
    struct Case {
        const char* oracle;
        const char* sqlite;
    };
    // SQLite gives || a higher precedence than * and /, so the operator cannot simply be left in
    // place. In a || b - c || d the left part is joined first, the text is converted with
    // ORA_NUMBER, c is subtracted, and the result is joined with d. Operands of consecutive || end
    // up in one ORA_CONCAT call, while a parenthesised (b) stays one operand. An empty literal is
    // passed on as NULL.
    const Case cases[] = {
        {"select a || b || c x from t", "SELECT ORA_CONCAT(A, B, C) X FROM T"},
        // || has the precedence of + and -, left to right; * and / bind tighter.
        {"select a + b || c x from t", "SELECT ORA_CONCAT(ORA_ADD(A, B), C) X FROM T"},
        {"select a || b + c x from t", "SELECT ORA_ADD(ORA_NUMBER(ORA_CONCAT(A, B)), C) X FROM T"},
        {"select a || b * c x from t", "SELECT ORA_CONCAT(A, B * C) X FROM T"},
        {"select a || b - c || d x from t",
         "SELECT ORA_CONCAT(ORA_SUBTRACT(ORA_NUMBER(ORA_CONCAT(A, B)), C), D) X FROM T"},
        {"select - a || 'x' x from t", "SELECT ORA_CONCAT(- A, 'x') X FROM T"},
        {"select t.a || nvl(x, y || z) || (b) || case when c = 1 then 'u' || d end x from t",
         "SELECT ORA_CONCAT(T.A, NVL(X, ORA_CONCAT(Y, Z)), (B), CASE WHEN C = 1 THEN ORA_CONCAT('u', D) END) "
         "X "
         "FROM "
         "T"},
        {"select 1 from t where a || b = c || d and e like f || '%'",
         "SELECT 1 FROM T WHERE ORA_CONCAT(A, B) = ORA_CONCAT(C, D) AND E LIKE ORA_CONCAT(F, '%')"},
        {"select x || :b || s.nextval_col || 'a' alias from t s",
         "SELECT ORA_CONCAT(X, :B, S.NEXTVAL_COL, 'a') ALIAS FROM T S"},
        {"update t set a = b || '' where c = 1", "UPDATE T SET A = ORA_CONCAT(B, NULL) WHERE C = 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(translated(c.oracle), c.sqlite) << c.oracle;
}

// SQLite truncates when both operands are integers, so 7/2 would give 3; the factor 1.0 makes it
// 3.5. The factor goes directly before each slash, after the whole product on its left, which
// keeps left-to-right evaluation: a / b / c has one for each division. A sign belongs to the
// divisor, hence ORA_DIVISOR(-Z). The literal 0 is wrapped because SQLite yields NULL for a
// division by zero, where Oracle raises an error.
TEST(TranslatorExpressions, DivisionIsNeverIntegerDivisionAndChecksItsDivisor) {
    // A literal divisor other than zero needs no check.
    EXPECT_EQ(translated("select 7/2 x, a / b / c y, x * y / -z z, a / 0 w from t"),
              "SELECT 7 * 1.0 /2 X, A * 1.0 / ORA_DIVISOR(B) * 1.0 / ORA_DIVISOR(C) Y, X * Y * 1.0 / "
              "ORA_DIVISOR(-Z) Z, A * 1.0 / ORA_DIVISOR(0) W FROM T");
}

// SQLite treats NULL as smaller than any value and Oracle as larger, so without an explicit NULLS
// clause the empty rows would come out at the opposite end.
TEST(TranslatorExpressions, OrderByTermsGetOracleNullOrdering) {
    struct Case {
        const char* oracle;
        const char* sqlite;
    };
    // Ascending terms get NULLS LAST and descending ones NULLS FIRST; a term that already states
    // its choice is left alone. The comma inside nvl(a, 0) does not end a term, so the clause goes
    // after the whole expression and its DESC. In the window function just the ORDER BY part is
    // changed, not PARTITION BY. When a comment follows the last term, the clause is placed before
    // it.
    const Case cases[] = {
        {"select a from t order by a, b desc, 3 asc, \"Nome\" DESC, c nulls first",
         "SELECT A FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST, 3 ASC NULLS LAST, \"Nome\" DESC NULLS "
         "FIRST, C "
         "NULLS FIRST"},
        {"select a from t order by nvl(a, 0) + length(b) desc",
         "SELECT A FROM T ORDER BY NVL(A, 0) + LENGTH(B) DESC NULLS FIRST"},
        {"select * from (select a from t order by a) x order by 1 desc",
         "SELECT * FROM (SELECT A FROM T ORDER BY A NULLS LAST) X ORDER BY 1 DESC NULLS FIRST"},
        {"select rank() over (partition by a order by b desc) r from t",
         "SELECT RANK() OVER (PARTITION BY A ORDER BY B DESC NULLS FIRST) R FROM T"},
        {"select a from t order by a /* Clausula ORDER BY */",
         "SELECT A FROM T ORDER BY A NULLS LAST /* Clausula ORDER BY */"},
    };
    for (const Case& c : cases) EXPECT_EQ(translated(c.oracle), c.sqlite) << c.oracle;
}

TEST(TranslatorExpressions, CompoundQueries) {
    // EXCEPT is SQLite's name for MINUS.
    EXPECT_EQ(translated("select a from t minus select b from u"), "SELECT A FROM T EXCEPT SELECT B FROM U");
    EXPECT_EQ(translated("select a from t union all select b from u order by 1"),
              "SELECT A FROM T UNION ALL SELECT B FROM U ORDER BY 1 NULLS LAST");
    // SQLite does not accept a parenthesised SELECT as an operand of UNION, so each one is wrapped
    // as a subquery of SELECT *.
    EXPECT_EQ(translated("(select a from t) union (select b from u)"),
              "SELECT * FROM (SELECT A FROM T) UNION SELECT * FROM (SELECT B FROM U)");
    // The rewrites also apply inside the WITH clause, the name W defined there is used as it is,
    // and the closing semicolon is dropped from the step.
    EXPECT_EQ(translated("with w as (select a || b x from dudev_mat.material) select x from w;"),
              "WITH W AS (SELECT ORA_CONCAT(A, B) X FROM DUDEV_MAT__MATERIAL) SELECT X FROM W");
}

// ---------------------------------------------------------------------------------------------
// Old-style outer joins.

TEST(TranslatorOuterJoin, MarkedTablesBecomeLeftJoinsInDependencyOrder) {
    struct Case {
        const char* oracle;
        const char* sqlite;
    };
    // In the chain of c, b and a, just a is unmarked. B depends on a and c depends on b, so the
    // joins come out as A, B, C although the text lists them the other way round. When all
    // conditions move to ON, as in the first case, the WHERE keyword disappears too. The AND of a
    // BETWEEN belongs to its condition: splitting there would cut b.x(+) between 1 and 2 in half.
    const Case cases[] = {
        {"select * from a, b where a.k = b.k(+)", "SELECT * FROM A LEFT JOIN B ON A.K = B.K"},
        // Marked constant conditions go to ON; unmarked ones on the outer table stay filters.
        {"select * from b, a where a.k = b.k(+) and b.t(+) = 1 and b.z = 2 and a.y = 3",
         "SELECT * FROM A LEFT JOIN B ON A.K = B.K AND B.T = 1 WHERE B.Z = 2 AND A.Y = 3"},
        // Chains: c needs b, which needs a, whatever the written order.
        {"select * from c, b, a where b.j = c.j(+) and a.k = b.k(+)",
         "SELECT * FROM A LEFT JOIN B ON A.K = B.K LEFT JOIN C ON B.J = C.J"},
        {"select * from x, dudev_mat.estoque e, (select k from dudev_mat.material) v, y where v.k = e.k(+) "
         "and x.i = y.i",
         "SELECT * FROM X, (SELECT K FROM DUDEV_MAT__MATERIAL) V, Y LEFT JOIN DUDEV_MAT__ESTOQUE E ON V.K = "
         "E.K "
         "WHERE X.I = Y.I"},
        {"select * from dudev_mat.material, dudev_mat.estoque where material.k = estoque.k(+)",
         "SELECT * FROM DUDEV_MAT__MATERIAL LEFT JOIN DUDEV_MAT__ESTOQUE ON DUDEV_MAT__MATERIAL.K = "
         "DUDEV_MAT__ESTOQUE.K"},
        {"select * from a, b where a.k = b.k (+) and b.x(+) between 1 and 2 and a.j = 1 order by 1",
         "SELECT * FROM A LEFT JOIN B ON A.K = B.K AND B.X BETWEEN 1 AND 2 WHERE A.J = 1 ORDER BY 1 NULLS "
         "LAST"},
        {"select * from a, b where a.k = b.k(+) and (a.x = 1 or a.y = 2)",
         "SELECT * FROM A LEFT JOIN B ON A.K = B.K WHERE (A.X = 1 OR A.Y = 2)"},
        // Comments between the conditions survive.
        {"select * from a, b where a.k = b.k(+) /* c1 */ and a.j = 3 /*FILTRO*/",
         "SELECT * FROM A LEFT JOIN B ON A.K = B.K WHERE /* c1 */  A.J = 3 /*FILTRO*/"},
        // Each SELECT of a UNION and each subquery is rewritten on its own.
        {"select a.k from a, b where a.k = b.k(+) union select c.k from c, d where d.k(+) = c.k",
         "SELECT A.K FROM A LEFT JOIN B ON A.K = B.K UNION SELECT C.K FROM C LEFT JOIN D ON D.K = C.K"},
        {"select * from (select a.k from a, b where a.k = b.k(+)) v where v.k in (select c.k from c, d where "
         "c.k = d.k(+))",
         "SELECT * FROM (SELECT A.K FROM A LEFT JOIN B ON A.K = B.K) V WHERE V.K IN (SELECT C.K FROM C LEFT "
         "JOIN "
         "D ON C.K = D.K)"},
    };
    for (const Case& c : cases) EXPECT_EQ(translated(c.oracle), c.sqlite) << c.oracle;
}

// ---------------------------------------------------------------------------------------------
// Refusals: every construct the engine does not run with Oracle's meaning is named.

TEST(TranslatorRefusals, NameTheConstruct) {
    struct Case {
        const char* oracle;
        const char* construct;
    };
    // Several inputs are listed because SQLite would take them: IFNULL, CAST, LIMIT and OFFSET
    // exist there, so they have to be refused by name and not left to fail on preparation. Two
    // outer join refusals look alike but differ. With a.k = b.k(+) and b.j = a.j(+) both tables
    // are marked and no table can start the join. In the case with three tables a can start, but b
    // needs c and c needs b, so neither can come next.
    const Case cases[] = {
        {"select * from a, b where a.k = b.k(+) or a.x = 1", "(+) outer join inside OR"},
        {"select * from a, b where a.x = 1 and (a.k = b.k(+) or a.y = 2)", "(+) outer join inside OR"},
        {"select * from a, b where (a.k = b.k(+))", "(+) outer join inside parentheses"},
        {"select * from a, b where nvl(b.k(+), 0) = a.k", "(+) outer join inside a function call"},
        {"select * from a, b where not b.k(+) = a.k", "(+) outer join inside NOT"},
        {"select * from a, b where a.k = b.k(+) and b.x(+) in (1, 2)", "(+) outer join with IN"},
        {"select * from a, b where b.x(+) = (select max(k) from c) and a.k = b.k(+)",
         "(+) outer join compared with a subquery"},
        {"select * from a, b, c where b.k(+) = c.k(+)", "(+) outer join marking two tables in one condition"},
        {"select * from a x where exists (select 1 from b where b.k(+) = x.k)",
         "(+) outer join referring to an outer query"},
        {"select * from a x where exists (select 1 from b where b.k = x.k(+))",
         "(+) outer join referring to an outer query"},
        {"select * from a, b where a.k = z.k(+)", "(+) outer join on a table not in FROM"},
        {"select * from a, b where a.k = k(+)", "(+) outer join on a column without a table qualifier"},
        {"select b.k(+) from a, b where a.k = b.k", "(+) outer join outside WHERE"},
        {"select * from a join b on a.k = b.k(+)", "(+) outer join outside WHERE"},
        {"select * from a join b on a.i = b.i, c where a.k = c.k(+)",
         "(+) outer join mixed with JOIN syntax"},
        {"select * from a, b where a.k = b.k(+) and b.j = a.j(+)",
         "(+) outer join without a table that is not outer-joined"},
        {"select * from a, b, c where a.k = b.k(+) and b.j = c.j(+) and c.i = b.i(+)",
         "(+) outer join in a cycle of tables"},
        {"select * from b where b.k(+) = 1", "(+) outer join without a table that is not outer-joined"},
        {"update a set x = 1 where a.k(+) = 1", "(+) outer join outside a SELECT"},
        {"select level from dual connect by level < 3", "CONNECT BY"},
        {"select 1 from t start with a = 1", "START WITH"},
        {"select prior a from t", "PRIOR"},
        {"select rownum from dual", "ROWNUM"},
        {"select * from t where a = 1 or rownum < 10", "ROWNUM in a WHERE of conditions joined by OR"},
        {"select * from t where rownum + 1 < 10", "ROWNUM other than compared with a number or a bind"},
        {"select * from t where rownum > :n", "ROWNUM > a bind (only <=, < and = take one)"},
        {"select a from t union select a from u where rownum < 3", "ROWNUM in a branch of a compound query"},
        {"select t.a, count(*) from t, u where rownum < 3 group by t.a",
         "ROWNUM with GROUP BY, ORDER BY, DISTINCT or an aggregate over more than one table"},
        {"select * from t for update", "FOR UPDATE"},
        {"merge into t using s on (t.k = s.k) when matched then update set a = 1", "MERGE"},
        {"insert into t (a) values (1) returning a into :x", "RETURNING INTO"},
        {"select * from t pivot (sum(a) for b in (1, 2))", "PIVOT"},
        {"select * from t model dimension by (a) measures (b) rules ()", "MODEL"},
        {"select * from dudev_mat.material@remoto", "@dblink"},
        {"select to_timestamp('01/02/2024', 'DD/MM/YYYY') from dual", "TO_TIMESTAMP"},
        {"select current_date from dual", "CURRENT_DATE"},
        {"select dudev.pkg_x.nada(1) from dual", "function DUDEV.PKG_X.NADA"},
        {"select soundex(nome) from dudev_mat.material", "function SOUNDEX"},
        {"select pkg.fn(1) from dual", "function PKG.FN"},
        {"select ifnull(a, 0) from t", "function IFNULL"},
        {"select cast(a as number) from t", "function CAST"},
        {"select nome from dudev_mat.material order by nome fetch first 10 rows only", "FETCH FIRST"},
        {"select nome from dudev_mat.material offset 5 rows", "OFFSET"},
        {"select nome from dudev_mat.material limit 5", "LIMIT"},
        {"select sysdate + interval '1' day from dual", "INTERVAL"},
        {"select q'[it's]' from dual", "q-quoted string literal"},
        {"select date '2024/01/01' from dual", "DATE literal not in the form DATE 'YYYY-MM-DD'"},
        {"select timestamp '2024-01-01 10:00:00.5' from dual",
         "TIMESTAMP literal not in the form TIMESTAMP 'YYYY-MM-DD HH24:MI:SS' (no fraction of a second)"},
        {"select 1 from dual; select 2 from dual", "more than one statement"},
        {"dudev.pkg_dudev.set_empresa(1)", "procedure call outside a BEGIN ... END block"},
        {"DUDEV.SET_NLS_PARAMETERS", "procedure call outside a BEGIN ... END block"},
        {"DECLARE x NUMBER; BEGIN NULL; END;", "DECLARE"},
        {"BEGIN x := 1; END;", "assignment in a block"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "IF"},
        {"BEGIN LOOP NULL; END LOOP; END;", "LOOP"},
        {"BEGIN EXECUTE IMMEDIATE 'drop table t'; END;", "EXECUTE IMMEDIATE"},
        {"BEGIN select 1 into x from dual; END;", "SELECT INTO in a block"},
        {"BEGIN dudev.set_nls_parameters; EXCEPTION WHEN OTHERS THEN NULL; END;", "EXCEPTION"},
        {"BEGIN BEGIN NULL; END; END;", "nested block"},
        {"BEGIN COMMIT; END;", "COMMIT inside a block"},
        {"BEGIN dudev.pkg_dudev.set_empresa(p_empresa => 1); END;", "named argument notation"},
        {"create table t (a number)", "CREATE statement"},
        {"rollback to savepoint s1", "ROLLBACK TO SAVEPOINT"},
        {"set transaction read only", "SET TRANSACTION"},
        {"set role none", "SET ROLE NONE"},
        {"select dudev.a.b.c.d from dual", "name with more than three parts"},
    };
    // Compares for equality, so an accepted statement, which gives the empty string, and a plain
    // database error, which carries its prefix, both fail here.
    for (const Case& c : cases) EXPECT_EQ(refusal(c.oracle), c.construct) << c.oracle;
}

// SQLite accepts a DISTINCT query sorted by a column that is not selected, where Oracle raises
// ORA-01791, so the translator has to make this check itself, in subqueries too.
TEST(TranslatorRefusals, SelectDistinctSortsOnlyByWhatItSelects) {
    // All four sort by something that is not in the select list. In the third, n is a selected
    // alias, but codigo_grupo is not selected, and one such column is enough. Calling rfind with
    // position 0 tests whether the result starts with the expected text, so detail may follow the
    // Oracle message.
    for (const char* oracle : {
             "select distinct nome from dudev_mat.material order by codigo_material",
             "select distinct m.nome from dudev_mat.material m order by m.nome, upper(m.codigo_familia) desc",
             "select unique nome n from dudev_mat.material order by n || codigo_grupo",
             "select * from (select distinct nome from dudev_mat.material order by codigo_material)",
         })
        EXPECT_EQ(refusal(oracle).rfind("database error: ORA-01791: not a SELECTed expression", 0), 0u)
            << oracle;
    // Counterparts that must pass. A sort term may be a selected column, its alias, a position, or
    // an expression built from selected columns such as upper(nome). Differences in spacing do not
    // matter, as nvl(nome, 'x') and nvl(nome,'x') show. Without DISTINCT the rule does not apply,
    // and the compound query sorts by position.
    for (const char* oracle : {
             "select distinct m.codigo_material \"Código\", m.nome from dudev_mat.material m order by m.nome",
             "select distinct m.codigo_material \"Código\" from dudev_mat.material m order by \"Código\" "
             "desc",
             "select distinct nome n, codigo_material from dudev_mat.material order by n nulls first, 2",
             "select distinct nome from dudev_mat.material order by upper(nome)",
             "select distinct nvl(nome, 'x') from dudev_mat.material order by nvl(nome,'x')",
             "select distinct t.* from (select nome from dudev_mat.material) t order by t.nome",
             "select nome from dudev_mat.material order by codigo_material",
             "select distinct nome from dudev_mat.material union select 'x' from dual order by 1",
         })
        EXPECT_EQ(refusal(oracle), "") << oracle;
}

TEST(TranslatorRefusals, RoutinesCalledInTheWrongPlace) {
    // A procedure is not a value, a function is not a statement: Oracle refuses both.
    EXPECT_NE(refusal("select dudev.pkg_dudev.set_empresa(1) from dual").find("ORA-00904"),
              std::string::npos);
    // Looks for the error code alone, which leaves the wording around it free.
    EXPECT_NE(refusal("BEGIN dudev.pkg_dudev.get_empresa; END;").find("PLS-00221"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Blocks, transactions, SET ROLE.

TEST(TranslatorStatements, BlocksBecomeOneStepPerStatement) {
    // A procedure call has no counterpart in SQLite, so it becomes a SELECT of a function with the
    // same renamed path. An empty argument list is added when the call was written without
    // parentheses.
    const Translation t = server::translateStatement(
        "BEGIN  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
        "DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    EXPECT_EQ(t.kind, Kind::Block);
    EXPECT_EQ(t.steps, (std::vector<std::string>{
                           "SELECT DUDEV_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()",
                           "DELETE FROM DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO"}));

    const Translation company =
        server::translateStatement("begin\n  DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa);\nend;");
    // The block keywords leave no trace in the steps, and a block with one statement gives one
    // step.
    EXPECT_EQ(company.steps, std::vector<std::string>{"SELECT DUDEV__PKG_DUDEV__SET_EMPRESA(:EMPRESA)"});
    EXPECT_EQ(company.bindNames, std::vector<std::string>{"EMPRESA"});

    // Five statements give four steps, because NULL does nothing and is dropped. The final END has
    // no semicolon, which is accepted. The steps have to be run in this order to keep the meaning
    // of the block.
    const Translation mixed = server::translateStatement(
        "BEGIN DUDEV.SET_NLS_PARAMETERS; NULL; update dudev_mat.material m set nome = :n || 'x' where m.k = "
        ":k; "
        "insert into dudev_mat.x (a) values (sysdate); dudev.pkg_dudev.set_empresa(:k); END");
    EXPECT_EQ(mixed.steps,
              (std::vector<std::string>{
                  "SELECT DUDEV__SET_NLS_PARAMETERS()",
                  "UPDATE DUDEV_MAT__MATERIAL AS M SET NOME = ORA_CONCAT(:N, 'x') WHERE M.K = :K",
                  "INSERT INTO DUDEV_MAT__X (A) VALUES (ORA_SYSDATE())",
                  "SELECT DUDEV__PKG_DUDEV__SET_EMPRESA(:K)"}));
    // The bind list belongs to the block and not to a step. Here :k is used by the second and the
    // fourth step but listed once, and the first step uses no bind at all, so code that binds
    // values cannot assume that a step contains the whole list.
    EXPECT_EQ(mixed.bindNames, (std::vector<std::string>{"N", "K"}));

    // A block without statements, a statement without its semicolon before END, and a block that
    // is never closed. All three are malformed text rather than unsupported constructs.
    for (const char* bad :
         {"BEGIN END;", "BEGIN dudev.set_nls_parameters END;", "BEGIN dudev.set_nls_parameters;"})
        EXPECT_THROW(server::translateStatement(bad), server::DatabaseError) << bad;
}

// SQLite requires the keyword AS before an alias of the table that is updated or deleted from, and
// FROM in a DELETE, while Oracle allows both to be left out.
TEST(TranslatorStatements, DeleteWithoutFromAndAliasesOfChangedTables) {
    EXPECT_EQ(translated("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO"),
              "DELETE FROM DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO");
    // FROM is inserted after the comment, directly before the table name, so the comment keeps its
    // place behind the first keyword.
    EXPECT_EQ(translated("delete /*PRG# 2073*/ dudev_mat.solicitacao_compra s where s.ano = :a"),
              "DELETE /*PRG# 2073*/ FROM DUDEV_MAT__SOLICITACAO_COMPRA AS S WHERE S.ANO = :A");
    EXPECT_EQ(translated("delete from dudev_mat.solicitacao_compra_anexos where id = :OLD_ID"),
              "DELETE FROM DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS WHERE ID = :OLD_ID");
    EXPECT_EQ(translated("update dudev_mat.solicitacao_compra set aprovado = 'S' where "
                         "solicitacao_compra.numero_solicitacao = 1"),
              "UPDATE DUDEV_MAT__SOLICITACAO_COMPRA SET APROVADO = 'S' WHERE "
              "DUDEV_MAT__SOLICITACAO_COMPRA.NUMERO_SOLICITACAO = 1");
    // The generated column name "D||E" appears in the SELECT of an INSERT as well. It does not
    // affect the insert, because values are matched to the columns A and B by position.
    EXPECT_EQ(
        translated("insert into dudev_mat.x (a, b) select c, d || e from dudev_mat.y where f = 1"),
        "INSERT INTO DUDEV_MAT__X (A, B) SELECT C, ORA_CONCAT(D, E) \"D||E\" FROM DUDEV_MAT__Y WHERE F = 1");
}

// Checks kind and steps together, since a caller needs the kind to know whether rows are to be
// expected.
TEST(TranslatorStatements, TransactionsAndKinds) {
    struct Case {
        const char* oracle;
        Kind kind;
        const char* step;
    };
    // COMMIT and ROLLBACK count as Dml, as they return no rows. The optional WORK and a final
    // semicolon are removed. Leading spaces, WITH and an opening parenthesis must all still lead
    // to a Query, so the kind cannot be taken from a first word SELECT alone.
    const Case cases[] = {
        {"commit", Kind::Dml, "COMMIT"},
        {"COMMIT WORK;", Kind::Dml, "COMMIT"},
        {"rollback", Kind::Dml, "ROLLBACK"},
        {"Rollback Work", Kind::Dml, "ROLLBACK"},
        {"select 1 from dual;", Kind::Query, "SELECT 1 FROM DUAL"},
        {"  with w as (select 1 x from dual) select x from w", Kind::Query,
         "WITH W AS (SELECT 1 X FROM DUAL) SELECT X FROM W"},
        {"(select 1 from dual)", Kind::Query, "SELECT * FROM (SELECT 1 FROM DUAL)"},
    };
    for (const Case& c : cases) {
        const Translation t = server::translateStatement(c.oracle);
        EXPECT_EQ(t.kind, c.kind) << c.oracle;
        EXPECT_EQ(t.steps, std::vector<std::string>{c.step}) << c.oracle;
    }
}

TEST(TranslatorStatements, SetRoleKeepsThePasswordOutOfEveryMessage) {
    // SET ROLE gives no SQL to run: steps stays empty and the caller works from the role fields.
    // The unquoted role name is upper-cased like other names, but the password keeps its case even
    // without quotes, because folding it would change its value.
    Translation t = server::translateStatement("SET ROLE DUDEV_USER IDENTIFIED BY secret");
    EXPECT_EQ(t.kind, Kind::SetRole);
    EXPECT_TRUE(t.steps.empty());
    EXPECT_EQ(t.roleName, "DUDEV_USER");
    EXPECT_TRUE(t.roleHasPassword);
    EXPECT_EQ(t.rolePassword, "secret");

    t = server::translateStatement("set role \"Papel\" identified by \"Se Cret\";");
    EXPECT_EQ(t.roleName, "Papel");
    EXPECT_EQ(t.rolePassword, "Se Cret");
    // The quoted role name and the quoted password are not added to quotedIdentifiers, so the
    // password does not spread to a second field of the translation.
    EXPECT_TRUE(t.quotedIdentifiers.empty());

    // Inside double quotes a comment opener, a semicolon and an apostrophe are ordinary
    // characters. Reading any of them as syntax would cut the password short or report an error.
    t = server::translateStatement("SET ROLE DUDEV_USER IDENTIFIED BY \"Pa55-word--/*;'\"");
    EXPECT_EQ(t.rolePassword, "Pa55-word--/*;'");

    t = server::translateStatement("set role dudev_user");
    EXPECT_EQ(t.roleName, "DUDEV_USER");
    // The flag tells a role without a password apart from one whose password is empty; the string
    // alone could not.
    EXPECT_FALSE(t.roleHasPassword);

    // Each entry breaks the statement at a different point: text after the password, a missing
    // keyword, open quotes or an open comment, a stray character, a line break within quotes. The
    // same marker word is used throughout, so one search in the message serves for all of them.
    const char* malformed[] = {
        "SET ROLE r IDENTIFIED BY Zebra42x extra", "SET ROLE r IDENTIFIED Zebra42x",
        "SET ROLE r IDENTIFIED BY 'Zebra42x",      "SET ROLE r IDENTIFIED BY \"Zebra42x",
        "SET ROLE r IDENTIFIED BY Zebra42x?",      "SET ROLE r IDENTIFIED BY Zebra42x /* open",
        "SET ROLE r IDENTIFIED BY (Zebra42x",      "SET ROLE r IDENTIFIED BY q'Zebra42x'",
        "SET ROLE r IDENTIFIED BY Zebra42x@db",    "SET ROLE Zebra42x, r",
        "SET ROLE r IDENTIFIED BY \"Zebra\n42x\"", "SET ROLE r IDENTIFIED BY \"Zebra42x\r\"",
    };
    for (const char* sql : malformed) {
        try {
            server::translateStatement(sql);
            ADD_FAILURE() << "accepted a malformed SET ROLE";
        } catch (const server::DatabaseError& e) {
            // An error message that quoted the offending token or the rest of the statement would
            // carry the marker and fail here. The check applies to tokenizer errors as much as to
            // those raised later.
            EXPECT_EQ(std::string(e.what()).find("Zebra42x"), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The cache.

TEST(TranslationCache, SharesTranslationsAndStaysBounded) {
    // A fresh cache, so the sizes below count only what this test puts in.
    server::TranslationCache cache;
    const auto first = cache.get("select 1 from dual");
    // Compares the returned handles and not their contents: the second call must give the same
    // translation object, not an equal copy.
    EXPECT_EQ(cache.get("select 1 from dual"), first);
    EXPECT_NE(cache.get("select  1 from dual"), first);  // keyed by the exact text
    EXPECT_EQ(cache.size(), 2u);

    // A role statement is answered but not kept: its password must not stay in memory.
    const auto role = cache.get("SET ROLE r IDENTIFIED BY pw");
    // The role statement is still translated for the caller, while the unchanged size on the next
    // line shows that it was not stored.
    EXPECT_EQ(role->kind, Kind::SetRole);
    EXPECT_EQ(cache.size(), 2u);
    // A refused statement throws out of get() and leaves no entry behind, as the size after it
    // confirms.
    EXPECT_THROW(cache.get("select rownum from dual"), server::UnsupportedConstruct);
    EXPECT_EQ(cache.size(), 2u);

    // Yields 9999 new texts, as "select 1 from dual" has been used above. That is more than twice
    // the limit of 4096 checked next, so the limit has to take effect during the loop. The check
    // for more than zero entries rules out a cache that ends up holding nothing.
    for (int i = 0; i < 10000; ++i) cache.get("select " + std::to_string(i) + " from dual");
    EXPECT_LE(cache.size(), 4096u);
    EXPECT_GT(cache.size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The output is SQLite that prepares, and the rewrites keep Oracle's results.

void noop(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

// Test stand-in for the engine's ORA_CONCAT: NULL parts count as empty text.
void concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // For an SQL NULL sqlite3_value_text returns a null pointer, so the part is skipped and adds
    // nothing, as in Oracle, where '(2)' || NULL is '(2)'. SQLite's own || would make the whole
    // result NULL.
    std::string out;
    for (int i = 0; i < argc; ++i)
        if (const unsigned char* s = sqlite3_value_text(argv[i])) out += reinterpret_cast<const char*>(s);
    // SQLITE_TRANSIENT makes SQLite copy the text before the call returns. That is needed because
    // the buffer belongs to the local string, which is destroyed at the end of this function.
    sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// Test stand-in for the engine's conversions: the value as it is.
void same(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); }

// Gives each test its own in-memory database, so rows inserted by one test are not seen by
// another. GoogleTest builds a new fixture object per test and calls SetUp before the body and
// TearDown after it. Most of the engine's functions are registered as stubs that return NULL, so
// preparing proves that names and syntax fit, while row comparisons have to stay with functions
// that do real work here.
class TranslatedSql : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // Double-quoted text must be a name, never a string, as in Oracle.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        // Tables carry the names the translator produces, schema and table joined by two
        // underscores, and just the columns that the tests mention. A column missing here shows up
        // as a preparation error. Views of the Oracle side, such as V_ALMOXARIFADO, are plain
        // tables, which makes no difference to a query that reads them. DUAL has its single row,
        // so a SELECT from it returns one row.
        exec(
            "CREATE TABLE DUAL(DUMMY TEXT); INSERT INTO DUAL VALUES ('X');"
            "CREATE TABLE DUDEV__DUDEV_SESSION(NAME TEXT, N_VALUE NUMERIC, VALUE TEXT);"
            "CREATE TABLE DUDEV__USUARIO(NOME TEXT);"
            "CREATE TABLE DUDEV_FIS__EMPRESA(CODIGO_EMPRESA NUMERIC, RAZAO_SOCIAL TEXT, LOGOTIPO BLOB);"
            "CREATE TABLE DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO(DATA TEXT, ESPECIE TEXT, DESCRICAO_ERRO "
            "TEXT);"
            "CREATE TABLE DUDEV_MAT__MATERIAL(CODIGO_MATERIAL NUMERIC, CODIGO_ALMOXARIFADO NUMERIC, NOME "
            "TEXT,"
            " CODIGO_FAMILIA NUMERIC);"
            "CREATE TABLE DUDEV_MAT__FAMILIA(CODIGO_FAMILIA NUMERIC, NOME TEXT);"
            "CREATE TABLE DUDEV_MAT__ESTOQUE(CODIGO_MATERIAL NUMERIC, CODIGO_ALMOXARIFADO NUMERIC, ATIVO "
            "NUMERIC);"
            "CREATE TABLE DUDEV_MAT__ALMOXARIFADO(CODIGO_ALMOXARIFADO NUMERIC, CODIGO_EMPRESA NUMERIC);"
            "CREATE TABLE DUDEV_MAT__V_ALMOXARIFADO(NOME TEXT, CODIGO_ALMOXARIFADO NUMERIC);"
            "CREATE TABLE DUDEV_RH__FUNCIONARIO(NOME TEXT, CODIGO_FUNCIONARIO NUMERIC, DESCRICAO TEXT);"
            "CREATE TABLE DUDEV_MAT__SOLICITACAO_COMPRA(ANO_SOLICITACAO NUMERIC, NUMERO_SOLICITACAO NUMERIC,"
            " DATA_BAIXA TEXT, USUARIO_BAIXA TEXT, APROVADO TEXT);"
            "CREATE TABLE DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS(ID_SOLICITACAO_COMPRA_ANEXOS NUMERIC,"
            " ANO_SOLICITACAO NUMERIC, DATA TEXT);"
            "CREATE TABLE DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO(ANO_SOLICITACAO NUMERIC, DATA TEXT, "
            "MATERIAL TEXT,"
            " CODIGO_EMPRESA NUMERIC, APROVADO TEXT, DATA_APROVACAO TEXT, NUMERO_PROCESSO NUMERIC,"
            " ORDEM_COMPRA NUMERIC);");
        std::vector<std::string> functions = {"NVL",         "DECODE",      "TRUNC",       "ADD_MONTHS",
                                              "LAST_DAY",    "TO_CHAR",     "ORA_SYSDATE", "ORA_USER",
                                              "ORA_NEXTVAL", "ORA_CURRVAL", "ORA_ADD",     "ORA_SUBTRACT"};
        // Takes the routine names from the server's own catalog and converts them with sqliteName,
        // so a routine added there is registered here without a change to this test.
        for (const auto& routine : server::serverRoutines())
            functions.push_back(server::sqliteName(routine.oracleName));
        // The argument count -1 accepts any number of arguments, so a call with too few or too
        // many still prepares. Registering under the name of a built-in function replaces it on
        // this connection.
        for (const auto& name : functions)
            sqlite3_create_function(db_, name.c_str(), -1, SQLITE_UTF8, nullptr, noop, nullptr, nullptr);
        // Needs a real implementation, unlike the stubs above, because rows of concatenated text
        // are compared below.
        sqlite3_create_function(db_, "ORA_CONCAT", -1, SQLITE_UTF8, nullptr, concat, nullptr, nullptr);
        // These two are registered for exactly one argument. A translation that passed more or
        // none would fail to prepare, and same() can read its first argument without looking at
        // the count.
        for (const char* name : {"ORA_NUMBER", "ORA_DIVISOR"})
            sqlite3_create_function(db_, name, 1, SQLITE_UTF8, nullptr, same, nullptr, nullptr);
    }
    // sqlite3_close refuses to close a connection that still has open statements, which is why
    // prepareError() and rows() finalize theirs before they return.
    void TearDown() override { sqlite3_close(db_); }

    // Runs one or more statements without reading rows. ASSERT_EQ returns from this function
    // alone, so a test that calls it goes on after a failed insert. When the call comes from
    // SetUp, the recorded fatal failure makes GoogleTest skip the test body.
    void exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << sql;
    }

    // Compiles the statement without running it, which is enough for SQLite to resolve tables,
    // columns and functions and to check the syntax. Binds need no values for this. The result is
    // empty on success, so a comparison with "" prints SQLite's message on failure.
    std::string prepareError(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        // Copied into a string before the statement is finalized, because the text behind
        // sqlite3_errmsg may be overwritten by later calls on the connection.
        std::string error = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(db_);
        // Finalizing a null pointer does nothing, so a failed preparation needs no separate path.
        sqlite3_finalize(stmt);
        return error;
    }

    // Rows of a translated query as "a|b" texts, NULL written as "~".
    std::vector<std::string> rows(const std::string& oracle) {
        const std::string sql = translated(oracle);
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_) << sql;
        // The check expectation above does not stop the function, so a failed preparation arrives
        // here with a null statement; the first condition keeps it from being stepped. The loop
        // ends at the first result that is not a row.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) row += '|';
                const unsigned char* text = sqlite3_column_text(stmt, i);
                // The mark for NULL keeps it distinct from empty text, which would otherwise print
                // the same. The pointer is valid only until the next step or conversion, so the
                // text is copied into the row at once.
                row += text ? reinterpret_cast<const char*>(text) : "~";
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }

    sqlite3* db_ = nullptr;
};

// Adds to the shared list what it does not cover: procedure calls in blocks, a sequence together
// with SYSDATE and USER, the empty literal, and a chain of two outer joins with a marked constant
// condition.
TEST_F(TranslatedSql, EveryModuleStatementPrepares) {
    std::vector<std::string> statements;
    for (const ModuleCase& c : moduleStatements()) statements.push_back(c.oracle);
    statements.push_back("BEGIN DUDEV.SET_NLS_PARAMETERS; DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;");
    statements.push_back("BEGIN  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    statements.push_back("select sysdate, user, dudev_mat.sq_solicitacao_compra.nextval from dual");
    statements.push_back("select nome from dudev.usuario where nome = '' order by 1 desc");
    statements.push_back(
        "select * from dudev_mat.material m, dudev_mat.estoque e, dudev_mat.almoxarifado a "
        "where m.codigo_material = e.codigo_material(+) and e.codigo_almoxarifado = "
        "a.codigo_almoxarifado(+) and a.codigo_empresa(+) = 1");
    for (const std::string& oracle : statements) {
        const Translation t = server::translateStatement(oracle);
        // Steps are prepared one at a time, since sqlite3_prepare_v2 compiles just the first
        // statement of a text.
        for (const std::string& step : t.steps) EXPECT_EQ(prepareError(step), "") << oracle << "\n" << step;
    }
}

TEST_F(TranslatedSql, OuterJoinKeepsUnmatchedRowsAndFiltersAsOracle) {
    // Material 1 has an active stock row, material 2 one with ATIVO 0, and material 3 none. With
    // e.ativo(+) = 1 in the ON clause, materials 2 and 3 find no partner and appear with NULL.
    // With e.ativo = 1 in the WHERE clause, the 0 of material 2 and the NULL of material 3 both
    // fail, which leaves "um".
    exec(
        "INSERT INTO DUDEV_MAT__MATERIAL VALUES (1, 10, 'um', 1), (2, 10, 'dois', 1), (3, 20, 'tres', 1);"
        "INSERT INTO DUDEV_MAT__ESTOQUE VALUES (1, 10, 1), (2, 10, 0);"
        "INSERT INTO DUDEV_MAT__ALMOXARIFADO VALUES (10, 1), (20, 1);");
    // Material 3 has no stock row, material 2 an inactive one: a marked condition keeps both.
    EXPECT_EQ(rows("select m.nome, e.ativo from dudev_mat.estoque e, dudev_mat.material m where "
                   "m.codigo_material = e.codigo_material(+) and e.ativo(+) = 1 order by m.codigo_material"),
              (std::vector<std::string>{"um|1", "dois|~", "tres|~"}));
    // The same condition unmarked filters, as Oracle does.
    EXPECT_EQ(rows("select m.nome from dudev_mat.estoque e, dudev_mat.material m, dudev_mat.almoxarifado a "
                   "where m.codigo_material = e.codigo_material(+) and m.codigo_almoxarifado = "
                   "a.codigo_almoxarifado and e.ativo = 1"),
              std::vector<std::string>{"um"});
}

TEST_F(TranslatedSql, NullOrderingDivisionEmptyStringAndConcatenationKeepOracleResults) {
    // CODIGO_ALMOXARIFADO is NULL, 5 and 2 for materials 1, 2 and 3, and NOME is NULL for material
    // 2. Each sorted column thus has one NULL whose place reveals which ordering was applied.
    exec("INSERT INTO DUDEV_MAT__MATERIAL VALUES (1, NULL, 'b', 1), (2, 5, NULL, 1), (3, 2, 'a', 1);");
    // Ascending gives 2, 5, NULL, that is materials 3, 2, 1. SQLite's default would put material 1
    // first.
    EXPECT_EQ(rows("select codigo_material from dudev_mat.material order by codigo_almoxarifado"),
              (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(rows("select codigo_material from dudev_mat.material order by codigo_almoxarifado desc"),
              (std::vector<std::string>{"1", "2", "3"}));
    // The same rule reached through a column position instead of a name.
    EXPECT_EQ(rows("select nome from dudev_mat.material order by 1 desc"),
              (std::vector<std::string>{"~", "b", "a"}));
    // Integer division would give 3 and 1 instead of 3.5 and 0.5. ORA_SUBTRACT is a stub returning
    // NULL in this fixture, so the second value also shows that this subtraction stayed an
    // ordinary operator.
    EXPECT_EQ(rows("select 7/2, 1 - 4 / 8 from dual"), std::vector<std::string>{"3.5|0.5"});
    // The first condition compares with NULL and is true for no row, not even for material 2,
    // whose name is NULL. The second joins the name with an empty literal that counts as nothing,
    // so 'a' still equals 'a' and material 3 is found.
    EXPECT_EQ(rows("select codigo_material from dudev_mat.material where nome = '' or nome || '' = 'a'"),
              std::vector<std::string>{"3"});
    // Material 2 has no name and still gives "(2)"; with SQLite's own operator its whole text
    // would be NULL.
    EXPECT_EQ(rows("select '(' || codigo_material || ')' || nome from dudev_mat.material order by 1"),
              (std::vector<std::string>{"(1)b", "(2)", "(3)a"}));
}

}  // namespace
