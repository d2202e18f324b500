/*
 * Turns the text of one Oracle statement into steps that SQLite or PostgreSQL can run. The text is
 * parsed into nested lists of nodes, and its first word chooses the path: query, DML, block, SET
 * ROLE or transaction end. Passes then rewrite each list in place, inner groups before the level
 * around them, and addStep renders the result and collects the bind names. A Context travels along
 * with the dialect and a stack of visible tables, pushed and popped around each level. What has no
 * translation is refused by exception, and TranslationCache shares finished translations between
 * callers.
 */
#include "server/Translator.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/dialect/Expressions.h"
#include "server/dialect/OuterJoins.h"
#include "server/dialect/PgRewrite.h"
#include "server/dialect/SqlTree.h"

namespace server {

namespace {

using dialect::FromItem;
using dialect::isKeywordAt;
using dialect::isOp;
using dialect::isWord;
using dialect::nameOf;
using dialect::Node;
using dialect::npos;
using dialect::Scope;
using dialect::Tok;
using dialect::upperIdent;

// A stream of distinct statements must not grow the cache without limit; the module's own
// statements are a few hundred, so a full cache is simply started again.
constexpr std::size_t kMaxCachedTranslations = 4096;

// What the passes need to know about their surroundings. The pointers in scopes lead to Scope
// objects that are locals of functions still on the call stack, so each push needs its pop before
// that function returns.
struct Context {
    std::vector<const Scope*> scopes;  // tables visible here, innermost last
    Dialect dialect = Dialect::Sqlite;
};

// For Oracle constructs that are not translated; statements that are wrong in Oracle too get a
// DatabaseError with the ORA number instead. It does not return, so callers need no branch after
// it.
[[noreturn]] void refuse(const std::string& construct) { throw UnsupportedConstruct(construct); }

// The lead is the blanks and comments in front of the token. Code that replaces a token moves the
// old lead over, so that spacing and comments stay in place.
Node makeNode(Tok kind, std::string text, std::string lead = {}) {
    Node n;
    n.kind = kind;
    n.text = std::move(text);
    n.lead = std::move(lead);
    return n;
}

Node emptyGroup() {
    Node g;
    g.kind = Tok::Group;
    return g;
}

// Keywords are words too, so this also holds for SELECT or AS. Where an identifier is required,
// callers test isReserved as well.
bool isName(const Node& n) { return n.kind == Tok::Word || n.kind == Tok::Quoted; }

// Makes an SQL string literal by doubling inner quotes: it's becomes 'it''s'.
std::string quoteLiteral(std::string_view text) {
    std::string out = "'";
    for (char ch : text) {
        out += ch;
        if (ch == '\'') out += '\'';
    }
    return out + "'";
}

// Declared ahead because the recursion is mutual: a query holds expressions, and an expression may
// hold a subquery in parentheses.
void processQueryList(std::vector<Node>& list, Context& ctx);
void processExpressions(std::vector<Node>& list, Context& ctx);

// Handles the levels below this one. A group is either a subquery, which needs clauses and a scope
// of its own, or plain arguments and parenthesised expressions, which share the scopes of the
// level around them.
void processGroups(std::vector<Node>& list, Context& ctx) {
    for (Node& n : list) {
        if (n.kind == Tok::Group) {
            if (dialect::isQueryList(n.kids))
                processQueryList(n.kids, ctx);
            else
                processExpressions(n.kids, ctx);
        } else if (n.kind == Tok::Case) {
            // CASE and its END are not among the kids, so the content is treated as one more
            // expression list.
            processExpressions(n.kids, ctx);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Names, keywords and literals of one level.

// The table name a two-part column reference Q.COL stands for when Q is the bare name of a
// schema table written without an alias: that table is renamed in SQLite, so the qualifier must
// be too. Empty when Q needs no change.
std::string resolveQualifier(const Context& ctx, const std::string& qualifier) {
    // Searches from the innermost query outwards, so that a table of a subquery hides one of the
    // same name further out, as SQL name resolution requires.
    for (auto it = ctx.scopes.rbegin(); it != ctx.scopes.rend(); ++it) {
        for (const FromItem& item : **it) {
            // A table with an alias answers to the alias alone. Without the continue, T in "FROM
            // S.T X" would still match T and hide a T of an outer query.
            if (!item.alias.empty()) {
                if (item.alias == qualifier) return {};
                continue;
            }
            // The first match ends the search even when it is no schema table. The empty result
            // then means that the qualifier stays as written.
            if (!item.dotted.empty() && (item.bare == qualifier || item.dotted == qualifier))
                return item.schemaTable ? sqliteName(item.dotted) : std::string();
        }
    }
    return {};
}

// An unqualified sequence name is found among the schema's sequences, as a public synonym would.
std::string sequenceName(const std::string& written) {
    // A dotted name is taken as complete. For a bare SEQ, a single known A.SEQ gives A.SEQ.
    if (written.find('.') != std::string::npos) return written;
    std::string found;
    for (std::string_view s : knownSequences()) {
        const std::size_t dot = s.rfind('.');
        if (dot != std::string_view::npos && s.substr(dot + 1) == written) {
            // Two schemas hold a sequence of this name, so there is no single answer and the name
            // stays as written.
            if (!found.empty()) return written;
            found = std::string(s);
        }
    }
    return found.empty() ? written : found;
}

// Called for single unquoted words, so T.ROWNUM and a quoted "ROWNUM" do not come here. Words that
// may also be column names are refused only together with the token that makes them a clause.
void checkRefusedWord(const std::vector<Node>& list, std::size_t i, const std::string& up) {
    const Node* next = i + 1 < list.size() ? &list[i + 1] : nullptr;
    auto nextIs = [&](std::string_view w) { return next && isWord(*next, w); };
    const bool call = next && next->kind == Tok::Group;
    // ROWNUM conditions that can become a LIMIT were taken out of the WHERE by takeRownum before
    // names are rewritten. A ROWNUM still present here, in a select list for example, has no
    // translation.
    if (up == "ROWNUM" || up == "PRIOR" || up == "CURRENT_DATE" || up == "CURRENT_TIMESTAMP" ||
        up == "SYSTIMESTAMP" || up == "LOCALTIMESTAMP")
        refuse(up);
    if (up == "CONNECT" && nextIs("BY")) refuse("CONNECT BY");
    if (up == "START" && nextIs("WITH")) refuse("START WITH");
    if (up == "FOR" && nextIs("UPDATE")) refuse("FOR UPDATE");
    if (up == "RETURNING") refuse("RETURNING INTO");
    if (up == "EXECUTE" && nextIs("IMMEDIATE")) refuse("EXECUTE IMMEDIATE");
    if ((up == "PIVOT" || up == "UNPIVOT") && call) refuse(up);
    if (up == "TO_TIMESTAMP" && call) refuse(up);
    if (up == "FETCH" && (nextIs("FIRST") || nextIs("NEXT"))) refuse("FETCH FIRST");
    // A number or bind after OFFSET or LIMIT marks the clause, while a column named OFFSET
    // followed by a comma or an operator passes. The LIMIT this translator adds itself is appended
    // after this check has run.
    const bool countFollows = next && (next->kind == Tok::Number || next->kind == Tok::Bind);
    if ((up == "OFFSET" || up == "LIMIT") && countFollows) refuse(up);
    if (up == "INTERVAL" && next && next->kind == Tok::String) refuse("INTERVAL");
    // MODEL may be an ordinary column or table name, so it is refused only when the next word is
    // one that opens a MODEL clause.
    if (up == "MODEL" && next && next->kind == Tok::Word) {
        static constexpr std::array<std::string_view, 9> kModelWords = {
            "DIMENSION", "PARTITION", "MAIN", "REFERENCE", "RETURN", "IGNORE", "KEEP", "UNIQUE", "RULES"};
        for (std::string_view w : kModelWords)
            if (isWord(*next, w)) refuse("MODEL");
    }
}

// The group after the name at list[c - 1] is a list of columns, not arguments: INSERT INTO t (...)
// or WITH q (...) AS (...).
bool columnListFollows(const std::vector<Node>& list, std::size_t c, const Node* before) {
    // Here `before` is the last node already written out, which is INTO when the name is the
    // target of an INSERT. Without this test the column list would make the table look like an
    // unknown function.
    if (before && isWord(*before, "INTO")) return true;
    return c + 2 < list.size() && isWord(list[c + 1], "AS") && list[c + 2].kind == Tok::Group;
}

// An unquoted name with letters beyond ASCII: Oracle reads it in upper case (CÓDIGO), PostgreSQL
// folds only the ASCII letters (cÓdigo), so it would miss a "CÓDIGO" alias. Written quoted in
// Oracle's upper case, it names the same thing on both. The schema's own names are ASCII.
bool foldsApart(const std::string& upper, Dialect dialect) {
    // The text is UTF-8, where each byte of a character beyond ASCII is 0x80 or more. The cast
    // matters because char may be signed, and such bytes would then compare as negative.
    return dialect == Dialect::PostgreSql && std::any_of(upper.begin(), upper.end(), [](char ch) {
               return static_cast<unsigned char>(ch) >= 0x80;
           });
}

// TRIM([LEADING | TRAILING | BOTH] [c] FROM text) as LTRIM, RTRIM or TRIM(text, c): the
// arguments are rewritten in place, the function's name returned.
std::string trimFrom(Node& args) {
    // TRIM(LEADING '0' FROM X) becomes LTRIM(X, '0'), and TRIM(FROM X) becomes TRIM(X, ' '). The
    // arguments were already rewritten as a level of their own, so this only reorders nodes.
    std::vector<Node>& kids = args.kids;
    std::size_t k = 0;
    std::string fn = "TRIM";
    if (!kids.empty() &&
        (isWord(kids[0], "LEADING") || isWord(kids[0], "TRAILING") || isWord(kids[0], "BOTH"))) {
        fn = isWord(kids[0], "LEADING") ? "LTRIM" : isWord(kids[0], "TRAILING") ? "RTRIM" : "TRIM";
        k = 1;
    }
    // The caller has checked that FROM stands at this level, so the search ends on it and from + 1
    // is at most the end of the list.
    std::size_t from = k;
    while (from < kids.size() && !isWord(kids[from], "FROM")) ++from;
    std::vector<Node> set(std::make_move_iterator(kids.begin() + static_cast<std::ptrdiff_t>(k)),
                          std::make_move_iterator(kids.begin() + static_cast<std::ptrdiff_t>(from)));
    std::vector<Node> text(std::make_move_iterator(kids.begin() + static_cast<std::ptrdiff_t>(from + 1)),
                           std::make_move_iterator(kids.end()));
    // Nothing after FROM, or a comma before it, is malformed in Oracle too, so it is reported as
    // an Oracle error and not as an unsupported construct.
    if (text.empty() || std::any_of(set.begin(), set.end(), [](const Node& n) { return isOp(n, ","); }))
        throw DatabaseError("ORA-00936: missing expression (TRIM ... FROM)", 936);
    if (set.empty()) set.push_back(makeNode(Tok::String, "' '"));
    // The length can be checked here only for a literal. A bind or an expression has no known
    // value before the statement runs.
    if (set.size() == 1 && set[0].kind == Tok::String) {
        // Oracle trims one character, not a set of them.
        std::string literal = set[0].text.substr(1, set[0].text.size() - 2);
        // A quote inside a literal is written twice and counts once: '''' loses its outer quotes,
        // leaving two, and then one of those, which makes a valid single character.
        for (std::size_t at = literal.find("''"); at != std::string::npos; at = literal.find("''", at + 1))
            literal.erase(at, 1);
        // Counts UTF-16 units and not bytes, so that É, two bytes in UTF-8, is one character.
        if (QString::fromUtf8(literal.data(), static_cast<qsizetype>(literal.size())).size() != 1)
            throw DatabaseError("ORA-30001: trim set should have only one character", 30001);
    }
    kids = std::move(text);
    if (!kids.empty()) kids.front().lead.clear();
    kids.push_back(makeNode(Tok::Op, ","));
    set.front().lead = " ";
    for (Node& n : set) kids.push_back(std::move(n));
    return fn;
}

// Rewrites the name starting at list[i] (one word or a dotted chain) into `out`; returns the
// index after what it consumed.
std::size_t rewriteName(std::vector<Node>& list, std::size_t i, const Context& ctx, std::vector<Node>& out) {
    // In a dotted chain the names and dots alternate: A.B.C is five nodes, and (5 + 1) / 2 gives
    // three parts. The index c is the first node after the chain, and it is what the caller
    // continues from unless more was consumed.
    const std::size_t c = dialect::chainEnd(list, i);
    const std::size_t count = (c - i + 1) / 2;
    // T.* is a chain whose last part is the star. It needs at least two parts, so a lone star is
    // no chain of this kind.
    const bool star = count >= 2 && isOp(list[c - 1], "*");
    const Node* next = c < list.size() ? &list[c] : nullptr;
    // Three kinds of group can follow a name: arguments, the (+) of an outer join, and a column
    // list. Only arguments make the name a function, which must then be a known one.
    const bool call = next && next->kind == Tok::Group && !dialect::isOuterJoinMarker(*next) &&
                      !columnListFollows(list, c, out.empty() ? nullptr : &out.back());
    Node& first = list[i];

    if (count == 1) {
        if (first.kind == Tok::Quoted) {
            out.push_back(std::move(first));
            return c;
        }
        const std::string up = upperIdent(first.text);
        checkRefusedWord(list, i, up);
        // SQLite would run a function of its own under the name, or fail with its own words.
        if (call && !dialect::isReserved(first) && !isKnownFunction(up)) refuse("function " + up);
        // Oracle writes these two without parentheses. Here they are functions, so the name is
        // followed by an empty group.
        if (up == "SYSDATE" || up == "USER") {
            out.push_back(makeNode(Tok::Word, std::string(up == "USER" ? builtin::User : builtin::Sysdate),
                                   std::move(first.lead)));
            out.push_back(emptyGroup());
            return c;
        }
        if (up == "DATE" && next && next->kind == Tok::String) {
            // ANSI date literal: the engine keeps dates as text in one fixed form.
            const std::string& lit = next->text;
            // The quotes are part of the token text: '2024-01-31' has 12 characters, with hyphens
            // at 5 and 8. The first 11 are kept and the time added, giving '2024-01-31 00:00:00'.
            const bool shape = lit.size() == 12 && lit[5] == '-' && lit[8] == '-' &&
                               std::all_of(lit.begin() + 1, lit.begin() + 11, [](char ch) {
                                   return ch == '-' || std::isdigit(static_cast<unsigned char>(ch));
                               });
            if (!shape) refuse("DATE literal not in the form DATE 'YYYY-MM-DD'");
            out.push_back(makeNode(Tok::String, lit.substr(0, 11) + " 00:00:00'", std::move(first.lead)));
            // The literal after the word was consumed as well. Returning c would write it a second
            // time.
            return c + 1;
        }
        if (up == "TIMESTAMP" && next && next->kind == Tok::String) {
            // ANSI timestamp literal: a date to the second, which is all the engine keeps.
            const std::string& lit = next->text;
            static constexpr std::string_view kShape = "'dddd-dd-dd dd:dd:dd";
            // The shape has 20 characters including the opening quote, and the closing quote makes
            // 21 the shortest literal. The loop stops at the first mismatch, and the length test
            // keeps its indexes in range.
            bool shape = lit.size() >= kShape.size() + 1 && lit.back() == '\'';
            for (std::size_t k = 0; shape && k < kShape.size(); ++k)
                shape = kShape[k] == 'd' ? std::isdigit(static_cast<unsigned char>(lit[k])) != 0
                                         : lit[k] == kShape[k];
            // The text between the seconds and the closing quote. In '2024-01-31 10:20:30.000' it
            // is ".000", which is dropped; ".500" is refused, because dropping it would change the
            // value.
            const std::string_view fraction =
                shape ? std::string_view(lit).substr(kShape.size(), lit.size() - kShape.size() - 1) : "";
            if (shape && !fraction.empty())
                shape = fraction.front() == '.' &&
                        std::all_of(fraction.begin() + 1, fraction.end(), [](char ch) { return ch == '0'; });
            if (!shape)
                refuse(
                    "TIMESTAMP literal not in the form TIMESTAMP 'YYYY-MM-DD HH24:MI:SS' (no fraction of a "
                    "second)");
            out.push_back(makeNode(Tok::String, lit.substr(0, kShape.size()) + "'", std::move(first.lead)));
            return c + 1;
        }
        if (up == "TRIM" && call && std::any_of(next->kids.begin(), next->kids.end(), [](const Node& n) {
                return isWord(n, "FROM");
            })) {
            // Only the name is written here. The index returned is that of the argument group,
            // which trimFrom has changed in place and which the caller copies next. The same holds
            // for CONCAT below.
            out.push_back(makeNode(Tok::Word, trimFrom(list[c]), std::move(first.lead)));
            return c;
        }
        if (up == "CONCAT" && call) {
            // CONCAT(a, b) is a || b.
            if (dialect::commaCount(*next) != 2)
                throw DatabaseError("ORA-00909: invalid number of arguments (CONCAT)", 909);
            out.push_back(makeNode(Tok::Word, std::string(builtin::Concat), std::move(first.lead)));
            return c;
        }
        if ((up == "MIN" || up == "MAX") && call && dialect::commaCount(*next) > 1)
            // SQLite would take MAX(a, b) for the larger of two values; Oracle has GREATEST.
            throw DatabaseError("ORA-00909: invalid number of arguments (" + up + ")", 909);
        if (up == "MINUS") {
            out.push_back(makeNode(Tok::Word, "EXCEPT", std::move(first.lead)));
            return c;
        }
        if (up.find('#') != std::string::npos || foldsApart(up, ctx.dialect)) {
            // Oracle takes '#' in names, SQLite only inside quotes.
            out.push_back(makeNode(Tok::Quoted, up, std::move(first.lead)));
            return c;
        }
        first.text = up;
        out.push_back(std::move(first));
        return c;
    }

    // Pointers into the list, which is not resized in this function. The names sit at every second
    // index, with the dots between them.
    std::vector<Node*> parts;
    for (std::size_t k = i; k < c; k += 2) parts.push_back(&list[k]);
    // Joins the first n parts in their compared form. It reads the nodes, so it must run before
    // emitRest moves them away.
    auto dottedOf = [&](std::size_t n) {
        std::string s;
        for (std::size_t k = 0; k < n; ++k) {
            if (k) s += '.';
            s += nameOf(*parts[k]);
        }
        return s;
    };
    // Writes the parts from `from` on as they are (upper-cased), each with its '.' before it.
    auto emitRest = [&](std::size_t from) {
        // The dot before part k is at i + 2k - 1. After a replaced qualifier the call is
        // emitRest(1), which writes ".COL"; after a replaced SCHEMA.TABLE it is emitRest(2). A
        // star is no word and passes unchanged.
        for (std::size_t k = from; k < parts.size(); ++k) {
            if (k) out.push_back(std::move(list[i + 2 * k - 1]));
            Node& part = *parts[k];
            if (part.kind == Tok::Word) {
                part.text = upperIdent(part.text);
                if (part.text.find('#') != std::string::npos || foldsApart(part.text, ctx.dialect))
                    part.kind = Tok::Quoted;
            }
            out.push_back(std::move(part));
        }
    };

    const Node& last = *parts.back();
    // A.SEQ.NEXTVAL becomes a function call with the text 'A.SEQ' as argument: the last part
    // chooses the function, and the parts before it name the sequence.
    if (!star && (isWord(last, "NEXTVAL") || isWord(last, "CURRVAL"))) {
        const bool nextval = isWord(last, "NEXTVAL");
        Node fn = makeNode(Tok::Word, std::string(nextval ? builtin::Nextval : builtin::Currval),
                           std::move(first.lead));
        Node args = emptyGroup();
        args.kids.push_back(makeNode(Tok::String, quoteLiteral(sequenceName(dottedOf(count - 1)))));
        out.push_back(std::move(fn));
        out.push_back(std::move(args));
        return c;
    }

    // A known schema in front: the schema and the object name together become one name, because
    // the engine's table and function names are formed by sqliteName. A quoted first part does not
    // take this path.
    if (first.kind == Tok::Word && isKnownSchema(upperIdent(first.text))) {
        if (star) {
            if (count != 3) refuse("SCHEMA.* in a select list");
            out.push_back(makeNode(Tok::Word, sqliteName(dottedOf(2)), std::move(first.lead)));
            emitRest(2);
            return c;
        }
        const std::string dotted = dottedOf(count);
        // Looked up before tables, since the dotted form alone does not tell SCHEMA.FUNCTION from
        // SCHEMA.TABLE.
        if (const RoutineInfo* routine = findRoutine(dotted)) {
            if (routine->procedure)
                throw DatabaseError("ORA-00904: \"" + dotted +
                                        "\": invalid identifier (a procedure is called in BEGIN ... END)",
                                    904);
            out.push_back(makeNode(Tok::Word, sqliteName(dotted), std::move(first.lead)));
            // Oracle lets a function without arguments be written without parentheses; the engines
            // need them.
            if (!call) out.push_back(emptyGroup());
            return c;
        }
        if (call) refuse("function " + dotted);
        // Two parts are a table, replaced by one name. Three parts are a column of a table written
        // in full: S.T.COL becomes the one name for S.T, followed by .COL.
        if (count == 2) {
            out.push_back(makeNode(Tok::Word, sqliteName(dotted), std::move(first.lead)));
            return c;
        }
        if (count == 3) {
            out.push_back(makeNode(Tok::Word, sqliteName(dottedOf(2)), std::move(first.lead)));
            emitRest(2);
            return c;
        }
        refuse("name with more than three parts");
    }

    // No known schema in front, but arguments behind, as in a call to a package this schema does
    // not have.
    if (call && !star) refuse("function " + dottedOf(count));
    if (count == 2) {
        // For Q.COL where Q is a table written without an alias. The table in the FROM is renamed
        // by the two-part case above, so the qualifier has to follow it or the column would not be
        // found.
        const std::string renamed = resolveQualifier(ctx, nameOf(first));
        if (!renamed.empty()) {
            out.push_back(makeNode(Tok::Word, renamed, std::move(first.lead)));
            emitRest(1);
            return c;
        }
    }
    emitRest(0);
    return c;
}

// One walk over the level that builds a new list, because a name can turn into more or fewer nodes
// than it had.
void tokenPass(std::vector<Node>& list, const Context& ctx) {
    std::vector<Node> out;
    out.reserve(list.size() + 4);
    for (std::size_t i = 0; i < list.size();) {
        Node& n = list[i];
        switch (n.kind) {
            case Tok::Word:
            case Tok::Quoted:
                // The names it consumed are already written and the index moved past them. The
                // continue therefore skips the push and the increment that end the loop body.
                i = rewriteName(list, i, ctx, out);
                continue;
            case Tok::String:
                // Oracle has no empty string: '' is NULL.
                if (n.text == "''") {
                    n.kind = Tok::Word;
                    n.text = "NULL";
                }
                break;
            case Tok::Bind:
                // Bind names are compared without regard to case, so :id and :ID have to become
                // the same name before the binds are collected.
                n.text = upperIdent(n.text);
                break;
            case Tok::Op:
                if (n.text == ":=") {
                    refuse("assignment");
                } else if (n.text == "=>") {
                    refuse("named argument notation");
                }
                break;
            default:
                break;
        }
        out.push_back(std::move(n));
        ++i;
    }
    list = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// || chains. Oracle gives || the precedence of + and -, left to right, and treats NULL parts as
// empty text; SQLite's || binds tighter and yields NULL. Each additive expression holding || is
// folded left to right into ORA_CONCAT calls.

void appendOperand(std::vector<Node>& args, std::vector<Node>&& operand, std::string separatorLead) {
    // Adds one operand to the arguments of a concatenation, with a comma before it unless it is
    // the first. The separator's lead carries a comment that stood before the || the comma
    // replaces.
    if (!args.empty()) {
        args.push_back(makeNode(Tok::Op, ",", std::move(separatorLead)));
        if (!operand.empty() && operand.front().lead.empty()) operand.front().lead = " ";
    }
    for (Node& n : operand) args.push_back(std::move(n));
}

// Wraps the operands in one call. The lead of the first operand moves to the function name, so
// that blanks or comments before the expression stay outside the parentheses.
std::vector<Node> makeConcat(std::vector<Node>&& args, const Context& ctx) {
    std::string lead;
    if (!args.empty()) lead = std::exchange(args.front().lead, std::string());
    Node group = emptyGroup();
    group.kids = std::move(args);
    // The operands are expressions of this level that the level's own typing will not see again.
    dialect::applyOracleTyping(group.kids, ctx.scopes);
    std::vector<Node> out;
    out.push_back(makeNode(Tok::Word, std::string(builtin::Concat), std::move(lead)));
    out.push_back(std::move(group));
    return out;
}

// Used to decide which trivia is worth keeping when its token goes: plain blanks are dropped,
// comments are carried over.
bool hasComment(const std::string& trivia) {
    return trivia.find("--") != std::string::npos || trivia.find("/*") != std::string::npos;
}

// A || B || C becomes one call with three arguments. Mixed operators nest from left to right: A ||
// B + C || D gives ORA_CONCAT(ORA_CONCAT(A, B) + C, D).
void concatPass(std::vector<Node>& list, const Context& ctx) {
    bool any = std::any_of(list.begin(), list.end(), [](const Node& n) { return isOp(n, "||"); });
    if (!any) return;
    std::vector<Node> out;
    for (std::size_t i = 0; i < list.size();) {
        std::size_t e = dialect::termEnd(list, i);
        // No operand starts here, as with a keyword or a comma, so the node is copied and the
        // search goes on behind it.
        if (e == npos) {
            out.push_back(std::move(list[i]));
            ++i;
            continue;
        }
        // The terms are index ranges, and ops[k] is the operator between terms k and k + 1.
        // Nothing is moved until the whole additive expression is known.
        std::vector<std::pair<std::size_t, std::size_t>> terms{{i, e}};
        std::vector<std::size_t> ops;
        while (e < list.size() && (isOp(list[e], "+") || isOp(list[e], "-") || isOp(list[e], "||"))) {
            const std::size_t t = dialect::termEnd(list, e + 1);
            if (t == npos) break;
            ops.push_back(e);
            terms.emplace_back(e + 1, t);
            e = t;
        }
        // Moves the nodes out and leaves emptied ones behind, so each range can be taken once.
        auto take = [&](std::size_t a, std::size_t b) {
            std::vector<Node> v;
            for (std::size_t k = a; k < b; ++k) v.push_back(std::move(list[k]));
            return v;
        };
        const bool hasConcat =
            std::any_of(ops.begin(), ops.end(), [&](std::size_t k) { return list[k].text == "||"; });
        // A sum without || goes out unchanged, with the precedence the engine gives it anyway.
        if (!hasConcat) {
            for (Node& n : take(i, e)) out.push_back(std::move(n));
            i = e;
            continue;
        }
        std::vector<Node> acc = take(terms[0].first, terms[0].second);
        std::vector<Node> args;
        bool inConcat = false;
        for (std::size_t k = 0; k < ops.size(); ++k) {
            Node& op = list[ops[k]];
            std::vector<Node> operand = take(terms[k + 1].first, terms[k + 1].second);
            if (op.text == "||") {
                // The first || after a sum: what was built so far becomes the first argument.
                // Further || add to the same call until a + or - closes it.
                if (!inConcat) {
                    args.clear();
                    appendOperand(args, std::move(acc), {});
                    acc.clear();
                    inConcat = true;
                }
                appendOperand(args, std::move(operand), hasComment(op.lead) ? op.lead : std::string());
            } else {
                if (inConcat) {
                    acc = makeConcat(std::move(args), ctx);
                    args.clear();
                    inConcat = false;
                }
                acc.push_back(std::move(op));
                for (Node& n : operand) acc.push_back(std::move(n));
            }
        }
        if (inConcat) acc = makeConcat(std::move(args), ctx);
        for (Node& n : acc) out.push_back(std::move(n));
        i = e;
    }
    list = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// ORDER BY: Oracle sorts NULLs last ascending and first descending, SQLite the other way round.

bool orderByEnds(const std::vector<Node>& list, std::size_t k) {
    // The end of a sort list on this level. A closing parenthesis needs no case, because the kids
    // of a group are a list of their own.
    static constexpr std::array<std::string_view, 4> kEnds = {"FOR", "LIMIT", "OFFSET", "FETCH"};
    for (std::string_view w : kEnds)
        if (isKeywordAt(list, k, w)) return true;
    // Inside OVER (...) a window frame may follow the sort list. The next word is tested too, so
    // that a column that happens to be called ROWS or RANGE can still be sorted by.
    if (isKeywordAt(list, k, "ROWS") || isKeywordAt(list, k, "RANGE") || isKeywordAt(list, k, "GROUPS")) {
        const Node* next = k + 1 < list.size() ? &list[k + 1] : nullptr;
        return next && (isWord(*next, "BETWEEN") || isWord(*next, "UNBOUNDED") || isWord(*next, "CURRENT"));
    }
    return false;
}

// ORDER BY A DESC, B becomes ORDER BY A DESC NULLS FIRST, B NULLS LAST. It runs on each level, so
// the ORDER BY of a window or a subquery is covered as well. A term that already says NULLS is
// left alone.
void orderByPass(std::vector<Node>& list) {
    bool any = false;
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
        if (isKeywordAt(list, k, "ORDER") && isWord(list[k + 1], "BY")) any = true;
    if (!any) return;
    std::vector<Node> out;
    for (std::size_t i = 0; i < list.size();) {
        if (!(isKeywordAt(list, i, "ORDER") && i + 1 < list.size() && isWord(list[i + 1], "BY"))) {
            out.push_back(std::move(list[i]));
            ++i;
            continue;
        }
        out.push_back(std::move(list[i]));
        out.push_back(std::move(list[i + 1]));
        std::size_t k = i + 2;
        for (;;) {
            const std::size_t ts = k;
            bool hasNulls = false;
            bool desc = false;
            while (k < list.size() && !isOp(list[k], ",") && !orderByEnds(list, k)) {
                if (isKeywordAt(list, k, "NULLS")) hasNulls = true;
                // Overwritten for each token, so that the last token of the term decides. With
                // NULLS after DESC it ends up false, which does no harm because hasNulls then
                // prevents any addition.
                desc = isKeywordAt(list, k, "DESC");
                out.push_back(std::move(list[k]));
                ++k;
            }
            if (k > ts && !hasNulls) {
                out.push_back(makeNode(Tok::Word, "NULLS", " "));
                out.push_back(makeNode(Tok::Word, desc ? "FIRST" : "LAST", " "));
            }
            if (k < list.size() && isOp(list[k], ",")) {
                out.push_back(std::move(list[k]));
                ++k;
                continue;
            }
            break;
        }
        i = k;
    }
    list = std::move(out);
}

// The order matters. Inner groups are finished before the level around them is typed. Names are
// rewritten before the later passes add functions of their own, which would otherwise be checked
// as if the statement had called them. Concatenations are folded before the typing, since
// makeConcat types its operands itself.
void processExpressions(std::vector<Node>& list, Context& ctx) {
    processGroups(list, ctx);
    tokenPass(list, ctx);
    concatPass(list, ctx);
    dialect::applyOracleTyping(list, ctx.scopes);
    orderByPass(list);
}

// ---------------------------------------------------------------------------------------------
// Queries.

// The text Oracle names an unaliased select-list expression by: as written, upper case, without
// blanks or comments between its tokens (SELECT 1 / 0 FROM DUAL has the column "1/0").
void appendColumnText(const Node& n, std::string& out) {
    switch (n.kind) {
        case Tok::Quoted:
            out += '"' + n.text + '"';
            break;
        case Tok::Bind:
            out += ':' + upperIdent(n.text);
            break;
        case Tok::Group:
            out += '(';
            for (const Node& kid : n.kids) appendColumnText(kid, out);
            out += ')';
            break;
        case Tok::Case:
            out += "CASE";
            for (const Node& kid : n.kids) appendColumnText(kid, out);
            out += "END";
            break;
        default:
            out += upperIdent(n.text);
    }
}

std::string columnText(const std::vector<Node>& list, std::size_t begin, std::size_t end) {
    std::string out;
    for (std::size_t k = begin; k < end; ++k) appendColumnText(list[k], out);
    return out;
}

// One item of a select list: the expression list[begin, exprEnd), then its alias if any.
struct SelectItem {
    // In SELECT A + B AS C, D the first item begins at node 1, its expression ends at 4, before
    // AS, and the item ends at 6, the comma.
    std::size_t begin = 0;
    std::size_t exprEnd = 0;
    std::size_t end = 0;
    std::string alias;  // compared form; empty when none
};

// Expects SELECT at index 0. Commas inside parentheses belong to a group node, so only those
// between items are seen. An item may be empty (begin equal to exprEnd), which callers have to
// check before they read its nodes.
std::vector<SelectItem> selectItems(const std::vector<Node>& branch, std::size_t end) {
    std::vector<SelectItem> items;
    std::size_t a = 1;
    while (a < end &&
           (isWord(branch[a], "DISTINCT") || isWord(branch[a], "UNIQUE") || isWord(branch[a], "ALL")))
        ++a;
    while (a < end) {
        SelectItem item;
        item.begin = a;
        std::size_t b = a;
        while (b < end && !isOp(branch[b], ",")) ++b;
        item.end = item.exprEnd = b;
        // A last name is an alias only when something that is no operator stands before it. In A +
        // B the B follows an operator and stays part of the expression; in A B it is the alias.
        if (b - a >= 2 && isName(branch[b - 1]) && !dialect::isReserved(branch[b - 1]) &&
            branch[b - 2].kind != Tok::Op) {
            item.alias = nameOf(branch[b - 1]);
            item.exprEnd = b - 1;
            if (item.exprEnd - a >= 2 && isWord(branch[item.exprEnd - 1], "AS")) --item.exprEnd;
        }
        items.push_back(item);
        a = b + 1;
    }
    return items;
}

// The expression is a column written by name (T.COL, COL, "Col"); a star counts as columns too.
bool isColumnReference(const std::vector<Node>& list, std::size_t begin, std::size_t end) {
    // Reads the first node, so the range must not be empty.
    if (end == begin + 1 && isOp(list[begin], "*")) return true;
    if (!isName(list[begin]) || dialect::chainEnd(list, begin) != end) return false;
    const Node& last = list[end - 1];
    // These look like columns but are values, and Oracle names them by their text, as it does a
    // sequence value or a function called without parentheses.
    if (end == begin + 1) return !(isWord(last, "SYSDATE") || isWord(last, "USER") || isWord(last, "NULL"));
    if (isWord(last, "NEXTVAL") || isWord(last, "CURRVAL")) return false;
    std::string dotted;
    for (std::size_t k = begin; k < end; k += 2) dotted += (k > begin ? "." : "") + nameOf(list[k]);
    return findRoutine(dotted) == nullptr;
}

// The name Oracle gives each select-list item that has no alias and is not a column (empty for
// the others), taken before the statement is rewritten.
std::vector<std::string> oracleItemNames(const std::vector<Node>& branch, std::size_t end) {
    // The result has one entry for each item of the select list, in the same order;
    // nameRewrittenItems depends on that to match them up again.
    std::vector<std::string> names;
    for (const SelectItem& item : selectItems(branch, end)) {
        names.emplace_back();
        if (!item.alias.empty() || item.exprEnd == item.begin ||
            isColumnReference(branch, item.begin, item.exprEnd))
            continue;
        const Node& last = branch[item.exprEnd - 1];
        // seq.NEXTVAL is named NEXTVAL.
        if (item.exprEnd - item.begin >= 3 && (isWord(last, "NEXTVAL") || isWord(last, "CURRVAL")))
            names.back() = upperIdent(last.text);
        else
            names.back() = columnText(branch, item.begin, item.exprEnd);
    }
    return names;
}

// SQLite names an unaliased expression after its text as it runs, which the rewrites change
// (1 / 0 runs as 1 * 1.0 / ORA_DIVISOR(0)); such an item gets Oracle's name as an alias.
// PostgreSQL names an expression after its function or "?column?", never after its text, so
// there every such item gets Oracle's name.
void nameRewrittenItems(std::vector<Node>& branch, const std::vector<std::string>& names, Dialect dialect) {
    // The positions are searched anew, because the rewriting has changed how many nodes each item
    // has.
    const dialect::Clauses clauses = dialect::findClauses(branch);
    const std::vector<SelectItem> items =
        selectItems(branch, clauses.from == npos ? branch.size() : clauses.from);
    // With another number of items the names could land on the wrong columns, so none is given.
    if (items.size() != names.size()) return;
    // Goes from the last item to the first: an insertion shifts the nodes behind it, and the
    // indexes of the items still to come stay valid.
    for (std::size_t i = items.size(); i-- > 0;) {
        const SelectItem& item = items[i];
        if (names[i].empty() || !item.alias.empty()) continue;
        std::vector<Node> span(branch.begin() + static_cast<std::ptrdiff_t>(item.begin),
                               branch.begin() + static_cast<std::ptrdiff_t>(item.exprEnd));
        span.front().lead.clear();
        // The session reports an unquoted name in upper case.
        if (dialect == Dialect::Sqlite && upperIdent(dialect::render(span)) == names[i]) continue;
        // Inside a quoted name a double quote is written twice.
        std::string quoted;
        for (char ch : names[i]) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        branch.insert(branch.begin() + static_cast<std::ptrdiff_t>(item.exprEnd),
                      makeNode(Tok::Quoted, std::move(quoted), " "));
    }
}

// Oracle and PostgreSQL sort the rows of a SELECT DISTINCT only by what it selects (ORA-01791);
// SQLite would sort by any column, so a statement could rely on what no real server runs.
void checkDistinctOrderBy(const std::vector<Node>& branch, std::size_t selectEnd) {
    // Looks at the branch as written, before names are replaced, so both sides are compared in
    // Oracle's terms. SELECT DISTINCT NAME ... ORDER BY UPPER(NAME) passes; SELECT DISTINCT
    // UPPER(NAME) ... ORDER BY NAME is rejected.
    if (branch.size() < 2 || !(isWord(branch[1], "DISTINCT") || isWord(branch[1], "UNIQUE"))) return;
    std::size_t order = branch.size();
    for (std::size_t k = selectEnd; k + 1 < branch.size(); ++k)
        if (isKeywordAt(branch, k, "ORDER") && isWord(branch[k + 1], "BY")) order = k;
    if (order == branch.size()) return;

    std::set<std::string> texts;            // the selected expressions as Oracle names them
    std::set<std::string> names;            // aliases and column names
    std::set<std::string> everyColumnOf{};  // qualifiers of T.*; "" for *
    for (const SelectItem& item : selectItems(branch, selectEnd)) {
        if (item.exprEnd == item.begin) continue;
        texts.insert(columnText(branch, item.begin, item.exprEnd));
        if (!item.alias.empty()) names.insert(item.alias);
        const Node& last = branch[item.exprEnd - 1];
        if (isOp(last, "*"))
            everyColumnOf.insert(item.exprEnd - item.begin >= 3 ? nameOf(branch[item.exprEnd - 3]) : "");
        else if (isColumnReference(branch, item.begin, item.exprEnd))
            names.insert(nameOf(last));
    }
    // A column is selected by name, or by a star over its table.
    auto selected = [&](const std::vector<Node>& list, std::size_t begin, std::size_t end) {
        // A name matches by its last part, so ORDER BY T.NAME is accepted when NAME is selected
        // under any qualifier. A plain star selects whatever column is asked for.
        if (texts.count(columnText(list, begin, end)) || names.count(nameOf(list[end - 1])) ||
            everyColumnOf.count(""))
            return true;
        return end - begin >= 3 && everyColumnOf.count(nameOf(list[end - 3])) > 0;
    };
    // Every column an ORDER BY expression reads must be selected.
    std::function<bool(const std::vector<Node>&, std::size_t, std::size_t)> readsSelected =
        [&](const std::vector<Node>& list, std::size_t begin, std::size_t end) {
            // An expression that repeats a selected one as a whole is accepted without looking at
            // its columns: with A + B selected, ORDER BY A + B passes although neither A nor B is
            // selected alone.
            if (texts.count(columnText(list, begin, end))) return true;
            for (std::size_t k = begin; k < end;) {
                const Node& n = list[k];
                // Goes down into parentheses, arguments and CASE. A subquery is skipped, because
                // its names belong to its own tables.
                if ((n.kind == Tok::Group && !dialect::isQueryList(n.kids)) || n.kind == Tok::Case) {
                    if (!readsSelected(n.kids, 0, n.kids.size())) return false;
                    ++k;
                    continue;
                }
                if (!isName(n) || dialect::isReserved(n) || isWord(n, "NULL") || isWord(n, "SYSDATE") ||
                    isWord(n, "USER")) {
                    ++k;
                    continue;
                }
                // A name followed by a group is a function; it is passed over, and its arguments
                // are checked on the next turn of the loop.
                const std::size_t c = dialect::chainEnd(list, k);
                const bool call = c < list.size() && list[c].kind == Tok::Group;
                if (!call && !selected(list, k, c)) return false;
                k = c;
            }
            return true;
        };
    std::size_t k = order + 2;
    while (k < branch.size() && !orderByEnds(branch, k)) {
        std::size_t e = k;
        while (e < branch.size() && !isOp(branch[e], ",") && !orderByEnds(branch, e)) ++e;
        // The end of the expression itself. NULLS FIRST or LAST is cut off first and then ASC or
        // DESC, the reverse of the order in which they are written.
        std::size_t x = e;
        if (x - k >= 2 && isKeywordAt(branch, x - 2, "NULLS")) x -= 2;
        if (x - k >= 2 && (isKeywordAt(branch, x - 1, "ASC") || isKeywordAt(branch, x - 1, "DESC"))) --x;
        // ORDER BY 2 refers to a position in the select list and reads no column by name.
        const bool position = x == k + 1 && branch[k].kind == Tok::Number;
        if (!position && !readsSelected(branch, k, x))
            throw DatabaseError(
                "ORA-01791: not a SELECTed expression (ORDER BY " + columnText(branch, k, x) + ")", 1791);
        k = e < branch.size() && isOp(branch[e], ",") ? e + 1 : e;
    }
}

std::shared_ptr<const dialect::ViewShape> describeView(const std::vector<Node>& query,
                                                       std::vector<const Scope*>& scopes);

// The inline views of a FROM learn what their columns hold before anything is rewritten.
void describeViews(const std::vector<Node>& branch, Scope& scope, std::vector<const Scope*>& scopes) {
    // item.group is an index into the branch, so this has to run before anything inserts or moves
    // nodes there.
    for (FromItem& item : scope)
        if (item.group != npos && item.group < branch.size() && branch[item.group].kind == Tok::Group &&
            dialect::isQueryList(branch[item.group].kids))
            item.view = describeView(branch[item.group].kids, scopes);
}

// What the first branch of a query selects (a compound query's columns are its first branch's,
// by name; their types may differ by branch, and then the first one's is as good a guess as the
// engine's). A named subquery of WITH is not followed.
std::shared_ptr<const dialect::ViewShape> describeView(const std::vector<Node>& query,
                                                       std::vector<const Scope*>& scopes) {
    // Parentheses around the whole query are looked through. The null result means that nothing is
    // known about the columns.
    if (query.empty()) return nullptr;
    if (query.front().kind == Tok::Group) return describeView(query.front().kids, scopes);
    if (!isWord(query.front(), "SELECT")) return nullptr;
    std::size_t end = 0;
    while (end < query.size() && !dialect::isCompoundOperator(query[end])) ++end;
    // Works on a copy: the original nodes are still to be rewritten, and this only reads.
    const std::vector<Node> branch(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(end));
    const dialect::Clauses clauses = dialect::findClauses(branch);
    Scope scope;
    if (clauses.from != npos) scope = dialect::parseTableList(branch, clauses.from + 1, clauses.fromEnd);
    describeViews(branch, scope, scopes);
    auto shape = std::make_shared<dialect::ViewShape>();
    // The view's own tables become visible on top of the outer ones while its select list is
    // typed. It is pushed after the nested views were described, since those cannot see their
    // neighbours in the FROM.
    scopes.push_back(&scope);
    // Records what a star brings in: the columns of a nested view, those of a schema table, or the
    // mark that some columns are unknown.
    auto starOver = [&](const FromItem& item) {
        const std::string table = item.dotted.empty() ? std::string() : sqliteName(item.dotted);
        if (item.view)
            shape->starViews.push_back(item.view);
        else if (!table.empty() && isSchemaTable(table))
            shape->starTables.push_back(table);
        else
            shape->opaqueStar = true;
    };
    for (const SelectItem& item : selectItems(branch, clauses.from == npos ? branch.size() : clauses.from)) {
        if (item.exprEnd == item.begin) continue;
        const Node& last = branch[item.exprEnd - 1];
        if (isOp(last, "*")) {
            const bool qualified = item.exprEnd - item.begin >= 3;
            const std::string qualifier = qualified ? nameOf(branch[item.exprEnd - 3]) : std::string();
            for (const FromItem& from : scope) {
                // As in resolveQualifier, a table with an alias is matched by the alias alone.
                const bool named = from.alias.empty() ? (from.bare == qualifier || from.dotted == qualifier)
                                                      : from.alias == qualifier;
                if (!qualified || named) starOver(from);
            }
            continue;
        }
        std::string name = item.alias;
        if (name.empty())
            name = isColumnReference(branch, item.begin, item.exprEnd)
                       ? nameOf(last)
                       : columnText(branch, item.begin, item.exprEnd);
        shape->columns.emplace_back(std::move(name),
                                    dialect::expressionType(branch, item.begin, item.exprEnd, scopes));
    }
    scopes.pop_back();
    return shape;
}

// ---------------------------------------------------------------------------------------------
// ROWNUM in a WHERE. Oracle numbers the rows as FROM and WHERE give them, before GROUP BY,
// DISTINCT and ORDER BY, and a row is numbered only once it passed: ROWNUM <= n keeps the first
// n rows, ROWNUM > 1 keeps none. Conditions on ROWNUM joined to the rest by AND become a LIMIT.

struct RowLimit {
    bool found = false;              // the WHERE holds ROWNUM conditions that were taken out
    bool none = false;               // no row can pass
    std::optional<long long> count;  // at most this many rows (literals)
    std::vector<Node> bound;         // or the count a bind gives: ORA_ROWS(:bind, 'op')
};

// A ROWNUM condition: ROWNUM op value, or value op ROWNUM, perhaps in parentheses.
struct RownumTerm {
    std::string op;  // as if ROWNUM were written first
    const Node* value = nullptr;
    bool negative = false;
};

// Returns nothing for any other form, which the caller then refuses. The value in the result
// points into the given list, or into a group within it, and is good only as long as those nodes
// stay in place.
std::optional<RownumTerm> rownumTerm(const std::vector<Node>& list, std::size_t begin, std::size_t end) {
    if (end == begin + 1 && list[begin].kind == Tok::Group && !dialect::isQueryList(list[begin].kids))
        return rownumTerm(list[begin].kids, 0, list[begin].kids.size());
    static constexpr std::array<std::string_view, 6> kOps = {"<=", "<", "=", ">", ">=", "<>"};
    auto comparison = [&](const Node& n) {
        return n.kind == Tok::Op && std::find(kOps.begin(), kOps.end(), n.text) != kOps.end();
    };
    auto value = [&](std::size_t a, std::size_t b, RownumTerm& t) {
        // A negative number is two nodes, the minus and the digits, so the sign is kept apart from
        // the pointer.
        if (b == a + 2 && isOp(list[a], "-") && list[a + 1].kind == Tok::Number) {
            t.negative = true;
            t.value = &list[a + 1];
            return true;
        }
        if (b == a + 1 && (list[a].kind == Tok::Number || list[a].kind == Tok::Bind)) {
            t.value = &list[a];
            return true;
        }
        return false;
    };
    RownumTerm t;
    if (end - begin >= 3 && isWord(list[begin], "ROWNUM") && comparison(list[begin + 1]) &&
        value(begin + 2, end, t)) {
        t.op = list[begin + 1].text == "!=" ? "<>" : list[begin + 1].text;
        return t;
    }
    if (end - begin >= 3 && isWord(list[end - 1], "ROWNUM") && comparison(list[end - 2]) &&
        value(begin, end - 2, t)) {
        // With the value on the left the comparison is mirrored: 5 >= ROWNUM becomes ROWNUM <= 5.
        const std::string& op = list[end - 2].text;
        t.op = op == "<"    ? ">"
               : op == ">"  ? "<"
               : op == "<=" ? ">="
               : op == ">=" ? "<="
               : op == "!=" ? "<>"
                            : op;
        return t;
    }
    return std::nullopt;
}

// Also looks inside groups and CASE. A condition that holds ROWNUM anywhere but in the plain form
// of rownumTerm is therefore noticed, and refused.
bool mentionsRownum(const std::vector<Node>& list, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
        if (isWord(list[k], "ROWNUM")) return true;
        if ((list[k].kind == Tok::Group || list[k].kind == Tok::Case) &&
            mentionsRownum(list[k].kids, 0, list[k].kids.size()))
            return true;
    }
    return false;
}

// The top-level conditions of a WHERE joined by AND: [begin, end) of each, without the ANDs.
std::vector<std::pair<std::size_t, std::size_t>> conjuncts(const std::vector<Node>& list, std::size_t begin,
                                                           std::size_t end) {
    // A BETWEEN 1 AND 5 AND ROWNUM <= 3 has two conditions: the first AND belongs to the BETWEEN
    // and the second one separates.
    std::vector<std::pair<std::size_t, std::size_t>> terms;
    int between = 0;
    std::size_t a = begin;
    for (std::size_t k = begin; k < end; ++k) {
        if (isKeywordAt(list, k, "BETWEEN")) ++between;
        if (!isKeywordAt(list, k, "AND")) continue;
        if (between > 0) {
            --between;
            continue;
        }
        terms.emplace_back(a, k);
        a = k + 1;
    }
    terms.emplace_back(a, end);
    return terms;
}

// Rows the query needs grouped, sorted, made distinct or windowed after ROWNUM has counted them.
bool needsRowsFirst(const std::vector<Node>& branch, const dialect::Clauses& c) {
    // SELECT COUNT(*) FROM T WHERE ROWNUM <= 10 counts at most ten rows in Oracle. A LIMIT at the
    // end would act on the single row of the result instead, so such queries need the limit
    // further inside.
    if (branch.size() > 1 && (isWord(branch[1], "DISTINCT") || isWord(branch[1], "UNIQUE"))) return true;
    for (std::size_t k = c.fromEnd; k + 1 < branch.size(); ++k)
        if ((isKeywordAt(branch, k, "GROUP") || isKeywordAt(branch, k, "ORDER")) &&
            isWord(branch[k + 1], "BY"))
            return true;
    for (std::size_t k = c.fromEnd; k < branch.size(); ++k)
        if (isKeywordAt(branch, k, "HAVING")) return true;
    // Finds aggregates and window functions in a range, at any depth but not inside subqueries,
    // which aggregate rows of their own.
    std::function<bool(const std::vector<Node>&, std::size_t, std::size_t)> aggregates = [&](const std::
                                                                                                 vector<Node>&
                                                                                                     list,
                                                                                             std::size_t
                                                                                                 begin,
                                                                                             std::size_t
                                                                                                 end) {
        static constexpr std::array<std::string_view, 5> kAggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
        for (std::size_t k = begin; k < end; ++k) {
            const Node& n = list[k];
            if (isKeywordAt(list, k, "OVER")) return true;
            if (n.kind == Tok::Word && k + 1 < end && list[k + 1].kind == Tok::Group)
                for (std::string_view a : kAggregates)
                    if (isKeywordAt(list, k, a)) return true;
            if (((n.kind == Tok::Group && !dialect::isQueryList(n.kids)) || n.kind == Tok::Case) &&
                aggregates(n.kids, 0, n.kids.size()))
                return true;
        }
        return false;
    };
    return aggregates(branch, 1, c.from);
}

Node makeGroup(std::vector<Node> kids, std::string lead = " ") {
    Node g = emptyGroup();
    g.kids = std::move(kids);
    g.lead = std::move(lead);
    return g;
}

// The ROWNUM conditions of the branch's WHERE, taken out and turned into a row limit. A query
// that groups, sorts or windows its rows gets its one table (or view) read through an inline
// view that holds the WHERE and the limit, so that ROWNUM counts before the rest.
RowLimit takeRownum(std::vector<Node>& branch, bool wholeQuery) {
    // While found is false, appendLimit adds nothing. That is the result for a query without
    // ROWNUM, and also for one that was reshaped here and whose limit belongs to the inner query.
    RowLimit limit;
    const dialect::Clauses c = dialect::findClauses(branch);
    if (c.where == npos || !mentionsRownum(branch, c.where + 1, c.whereEnd)) return limit;
    // The OR is sought on the top level of the WHERE. With one there, the ROWNUM condition would
    // apply to some rows and not to others, which no LIMIT expresses.
    for (std::size_t k = c.where + 1; k < c.whereEnd; ++k)
        if (isKeywordAt(branch, k, "OR")) refuse("ROWNUM in a WHERE of conditions joined by OR");
    const auto terms = conjuncts(branch, c.where + 1, c.whereEnd);
    std::vector<std::pair<std::size_t, RownumTerm>> found;  // conjunct index, condition
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (!mentionsRownum(branch, terms[i].first, terms[i].second)) continue;
        auto t = rownumTerm(branch, terms[i].first, terms[i].second);
        if (!t) refuse("ROWNUM other than compared with a number or a bind");
        found.emplace_back(i, *t);
    }
    // A LIMIT at the end of a UNION would cut the combined rows and not those of one branch.
    if (!wholeQuery) refuse("ROWNUM in a branch of a compound query");
    // SELECT A FROM T WHERE ROWNUM <= 3 ORDER BY A becomes SELECT A FROM (SELECT * FROM T WHERE
    // ROWNUM <= 3) "T" ORDER BY A. The condition is still in the inner query; it turns into a
    // LIMIT when processExpressions reaches that group and this function runs again.
    if (needsRowsFirst(branch, c)) {
        const Scope scope = dialect::parseTableList(branch, c.from + 1, c.fromEnd);
        if (scope.size() != 1 || scope.front().joinSyntax)
            refuse("ROWNUM with GROUP BY, ORDER BY, DISTINCT or an aggregate over more than one table");
        // SELECT items FROM (SELECT * FROM t alias WHERE ...) alias GROUP BY / ORDER BY ...
        auto slice = [&](std::size_t a, std::size_t b) {
            return std::vector<Node>(
                std::make_move_iterator(branch.begin() + static_cast<std::ptrdiff_t>(a)),
                std::make_move_iterator(branch.begin() + static_cast<std::ptrdiff_t>(b)));
        };
        const FromItem& item = scope.front();
        // The inline view takes over the alias or name of its table, so that T.COL in the select
        // list, GROUP BY or ORDER BY still finds its column. A view without an alias had no such
        // name to keep.
        std::string alias =
            item.alias.empty() ? (item.group == npos ? item.bare : std::string()) : item.alias;
        std::vector<Node> inner;
        inner.push_back(makeNode(Tok::Word, "SELECT"));
        inner.push_back(makeNode(Tok::Op, "*", " "));
        inner.push_back(makeNode(Tok::Word, "FROM", " "));
        // The slices move nodes out of the branch. They do not overlap, and the scope was parsed
        // before the first one was taken.
        for (Node& n : slice(c.from + 1, c.whereEnd)) inner.push_back(std::move(n));
        std::vector<Node> outer = slice(0, c.from + 1);
        outer.push_back(makeGroup(std::move(inner)));
        if (!alias.empty()) outer.push_back(makeNode(Tok::Quoted, alias, " "));
        for (Node& n : slice(c.whereEnd, branch.size())) outer.push_back(std::move(n));
        branch = std::move(outer);
        return limit;
    }
    limit.found = true;
    // Reads values through pointers into the branch, so it has to finish before the nodes are
    // moved to the new list below.
    for (const auto& [index, t] : found) {
        const Node& v = *t.value;
        if (v.kind == Tok::Bind) {
            // The count is worked out only when the statement runs, by a function that receives
            // the bind and the operator as text.
            if (t.op != "<=" && t.op != "<" && t.op != "=")
                refuse("ROWNUM " + t.op + " a bind (only <=, < and = take one)");
            if (!limit.bound.empty()) refuse("more than one ROWNUM condition with a bind");
            limit.bound.push_back(makeNode(Tok::Word, std::string(builtin::Rows), " "));
            std::vector<Node> args;
            args.push_back(makeNode(Tok::Bind, upperIdent(v.text)));
            args.push_back(makeNode(Tok::Op, ","));
            args.push_back(makeNode(Tok::String, quoteLiteral(t.op), " "));
            limit.bound.push_back(makeGroup(std::move(args), ""));
            continue;
        }
        // Read as a double because Oracle compares with fractions too: ROWNUM <= 2.5 and ROWNUM <
        // 2.5 both keep two rows, while ROWNUM < 3 keeps two through ceil(3) - 1. ROWNUM = 2 keeps
        // none, since the first row would have to be number 1. ROWNUM <> 4 keeps three: the fourth
        // row fails, and so each later one is again number 4.
        double x = std::strtod(v.text.c_str(), nullptr);
        if (t.negative) x = -x;
        // The rows ROWNUM n lets through: the first `keep` (nullopt: every row).
        std::optional<double> keep;
        if (t.op == "<=")
            keep = std::floor(x);
        else if (t.op == "<")
            keep = std::ceil(x) - 1;
        else if (t.op == "=")
            keep = x == 1 ? 1 : 0;
        else if (t.op == ">")
            keep = x < 1 ? std::optional<double>() : 0.0;
        else if (t.op == ">=")
            keep = x <= 1 ? std::optional<double>() : 0.0;
        else if (x >= 1 && x == std::floor(x))
            keep = x - 1;  // <>
        if (!keep) continue;
        // Brought into range before the cast, because converting a double that does not fit an
        // integer is undefined in C++.
        const long long n = *keep < 0        ? 0
                            : *keep > 9.0e15 ? 9000000000000000LL
                                             : static_cast<long long>(*keep);
        if (n == 0) limit.none = true;
        // Several conditions must all hold, so the smallest count wins: ROWNUM <= 10 AND ROWNUM <
        // 5 keeps four rows.
        limit.count = limit.count ? std::min(*limit.count, n) : n;
    }
    // The conditions go, with the AND joining each; a WHERE left empty goes too. Comments
    // among them stay.
    std::string trivia;
    std::vector<bool> drop(branch.size(), false);
    std::size_t kept = 0;
    for (const auto& [index, t] : found) {
        auto [a, b] = terms[index];
        if (index > 0)
            a -= 1;  // the AND before it
        else if (index + 1 < terms.size())
            b += 1;  // the AND after it
        for (std::size_t k = a; k < b; ++k) drop[k] = true;
    }
    for (std::size_t i = 0; i < terms.size(); ++i)
        if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return f.first == i; })) ++kept;
    if (kept == 0) drop[c.where] = true;
    std::vector<Node> out;
    for (std::size_t k = 0; k < branch.size(); ++k) {
        if (drop[k]) {
            if (hasComment(branch[k].lead)) trivia += branch[k].lead;
            continue;
        }
        if (!trivia.empty()) branch[k].lead = std::exchange(trivia, std::string()) + branch[k].lead;
        out.push_back(std::move(branch[k]));
    }
    branch = std::move(out);
    return limit;
}

// LIMIT n OFFSET 0: SQLite never merges a query with an OFFSET into the query around it, which
// could otherwise sort before the limit, or drop the order of a view the limit reads.
void appendLimit(std::vector<Node>& branch, RowLimit& limit) {
    if (!limit.found) return;
    if (!limit.bound.empty()) {
        // The value of the bind is unknown here, so the smaller of the two cannot be chosen.
        // ROWNUM > 0 sets neither field and may stand beside a bind.
        if (limit.count || limit.none) refuse("ROWNUM compared with a bind and with another value");
        branch.push_back(makeNode(Tok::Word, "LIMIT", " "));
        for (Node& n : limit.bound) branch.push_back(std::move(n));
    } else {
        if (!limit.none && !limit.count) return;  // ROWNUM > 0: every row
        branch.push_back(makeNode(Tok::Word, "LIMIT", " "));
        branch.push_back(makeNode(Tok::Number, std::to_string(limit.none ? 0 : *limit.count), " "));
    }
    branch.push_back(makeNode(Tok::Word, "OFFSET", " "));
    branch.push_back(makeNode(Tok::Number, "0", " "));
}

// Translates one SELECT from its written form to the final one. The steps depend on each other:
// checks and names that need Oracle's text come before processExpressions, and additions that its
// checks would refuse come after it.
void processSelect(std::vector<Node>& branch, Context& ctx, bool namesColumns, bool wholeQuery) {
    // First of all, because it may remove conditions or wrap the table in an inline view, which
    // changes the clause positions found next.
    RowLimit limit = takeRownum(branch, wholeQuery);
    const dialect::Clauses clauses = dialect::findClauses(branch);
    const std::size_t selectEnd = clauses.from == npos ? branch.size() : clauses.from;
    const bool select = !branch.empty() && isWord(branch.front(), "SELECT");
    if (select && wholeQuery) checkDistinctOrderBy(branch, selectEnd);
    Scope scope;
    if (clauses.from != npos) scope = dialect::parseTableList(branch, clauses.from + 1, clauses.fromEnd);
    describeViews(branch, scope, ctx.scopes);
    // Turns (+) markers into joins. It changes the branch, and that is why the clauses are
    // searched again for the names below; the scope was read from the FROM as it was written.
    dialect::rewriteOuterJoins(branch, ctx.scopes, ctx.dialect == Dialect::PostgreSql);
    std::vector<std::string> names;
    if (select && namesColumns) {
        const dialect::Clauses joined = dialect::findClauses(branch);
        names = oracleItemNames(branch, joined.from == npos ? branch.size() : joined.from);
    }
    // From here the columns of this query's own tables can be resolved. The scope is a local, so
    // it is taken off the stack as soon as the expressions are done.
    ctx.scopes.push_back(&scope);
    processExpressions(branch, ctx);
    ctx.scopes.pop_back();
    if (!names.empty()) nameRewrittenItems(branch, names, ctx.dialect);
    // Appended last: checkRefusedWord refuses LIMIT followed by a number, so the clause must not
    // pass through tokenPass.
    appendLimit(branch, limit);
}

// Splits a query at UNION, INTERSECT and MINUS on its top level, translates each branch by itself
// and joins them again with the engine's operators.
void processQueryList(std::vector<Node>& list, Context& ctx) {
    std::vector<Node> out;
    std::size_t start = 0;
    if (!list.empty() && isWord(list.front(), "WITH")) {
        // Named subqueries first: each body is a query of its own.
        std::size_t k = 1;
        while (k < list.size() && !isKeywordAt(list, k, "SELECT")) ++k;
        std::vector<Node> prefix(std::make_move_iterator(list.begin()),
                                 std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(k)));
        processExpressions(prefix, ctx);
        for (Node& n : prefix) out.push_back(std::move(n));
        start = k;
    }
    // A ROWNUM limit and the check of DISTINCT against ORDER BY apply only to a query with a
    // single branch, so this has to be known before the first one is processed.
    const bool compound = std::any_of(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(),
                                      dialect::isCompoundOperator);
    std::size_t k = start;
    while (k < list.size()) {
        std::size_t e = k;
        while (e < list.size() && !dialect::isCompoundOperator(list[e])) ++e;
        std::vector<Node> branch(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(k)),
                                 std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(e)));
        if (branch.size() == 1 && branch.front().kind == Tok::Group &&
            dialect::isQueryList(branch.front().kids)) {
            // SQLite takes no parenthesised branch: (SELECT ...) becomes SELECT * FROM (SELECT ...).
            Node group = std::move(branch.front());
            processQueryList(group.kids, ctx);
            std::string lead = std::exchange(group.lead, " ");
            branch.clear();
            branch.push_back(makeNode(Tok::Word, "SELECT", std::move(lead)));
            branch.push_back(makeNode(Tok::Op, "*", " "));
            branch.push_back(makeNode(Tok::Word, "FROM", " "));
            branch.push_back(std::move(group));
        } else {
            // Only the first branch gets Oracle's column names, because a compound query takes its
            // column names from there.
            processSelect(branch, ctx, k == start, !compound);
        }
        for (Node& n : branch) out.push_back(std::move(n));
        if (e < list.size()) {
            Node op = std::move(list[e]);
            // Both engines call Oracle's MINUS by the standard name EXCEPT.
            if (isWord(op, "MINUS")) op.text = "EXCEPT";
            op.text = upperIdent(op.text);
            out.push_back(std::move(op));
            ++e;
            // The ALL of UNION ALL belongs to the operator. Left in place, it would become the
            // first word of the next branch.
            if (e < list.size() && isWord(list[e], "ALL")) {
                list[e].text = "ALL";
                out.push_back(std::move(list[e]));
                ++e;
            }
        }
        k = e;
    }
    list = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// INSERT, UPDATE, DELETE.

void processDml(std::vector<Node>& list, Context& ctx) {
    // Finds the changed table, makes it the scope for the rest, and translates an INSERT's query
    // apart from the part before it. An INSERT is what is neither DELETE nor UPDATE; callers have
    // checked the verb.
    const bool isDelete = isWord(list.front(), "DELETE");
    const bool isUpdate = isWord(list.front(), "UPDATE");
    std::size_t target = 1;
    if (isDelete) {
        if (list.size() < 2) throw DatabaseError("ORA-00903: invalid table name", 903);
        if (!isWord(list[1], "FROM")) {
            // Oracle's DELETE table WHERE ...: SQLite needs the FROM. The tag comment written
            // after the verb stays in front of it.
            Node from = makeNode(Tok::Word, "FROM", std::exchange(list[1].lead, " "));
            list.insert(list.begin() + 1, std::move(from));
        }
        target = 2;
    } else if (!isUpdate) {
        if (list.size() < 2 || !isWord(list[1], "INTO"))
            throw DatabaseError("ORA-00925: missing INTO keyword", 925);
        target = 2;
    }
    if (target >= list.size()) throw DatabaseError("ORA-00903: invalid table name", 903);
    std::size_t stop = target;
    // The table starts at index 2 after DELETE FROM and INSERT INTO, and at 1 after UPDATE. On
    // return, stop is the index behind the reference, including its alias.
    const FromItem item = dialect::parseTableReference(list, target, &stop);
    // UPDATE T X SET becomes UPDATE T AS X SET. The alias is the node at stop - 1, so a word
    // before it that is already AS leaves nothing to add.
    if ((isDelete || isUpdate) && !item.alias.empty() && stop >= 2 && !isWord(list[stop - 2], "AS")) {
        // SQLite takes an alias of the changed table only after AS.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(stop - 1), makeNode(Tok::Word, "AS", " "));
        ++stop;
    }
    Scope scope{item};
    ctx.scopes.push_back(&scope);
    // Stays at the end of the list when there is no query; the part split off below is then empty.
    std::size_t select = list.size();
    if (!isDelete && !isUpdate) {
        for (std::size_t k = stop; k < list.size(); ++k) {
            if (isKeywordAt(list, k, "SELECT") || isKeywordAt(list, k, "WITH")) {
                select = k;
                break;
            }
        }
    }
    // The query of INSERT ... SELECT is cut off, because it needs the handling of clauses,
    // branches and ROWNUM that processExpressions does not give at its own level.
    std::vector<Node> query(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(select)),
                            std::make_move_iterator(list.end()));
    list.resize(select);
    processExpressions(list, ctx);
    if (!isDelete && !isUpdate) {
        // INSERT INTO t (columns) VALUES (values)
        for (std::size_t k = 2; k + 2 < list.size(); ++k) {
            if (list[k].kind != Tok::Group) continue;
            if (isWord(list[k + 1], "VALUES") && list[k + 2].kind == Tok::Group)
                dialect::convertInsertedValues(item, list[k].kids, list[k + 2].kids, ctx.scopes);
            // Only the first group is looked at: it is the column list when one was written, and
            // later groups hold values.
            break;
        }
    }
    if (!query.empty()) {
        processQueryList(query, ctx);
        for (Node& n : query) list.push_back(std::move(n));
    }
    ctx.scopes.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Whole statements.

void sweepLeftovers(const std::vector<Node>& list) {
    // Runs just before rendering. An outer join marker still in the tree was not turned into a
    // join, and a semicolon here stands inside parentheses or CASE or was left over; neither may
    // reach the engine.
    for (const Node& n : list) {
        if (dialect::isOuterJoinMarker(n)) refuse("(+) outer join outside a SELECT");
        if (isOp(n, ";")) throw DatabaseError("ORA-00911: invalid character", 911);
        if (n.kind == Tok::Group || n.kind == Tok::Case) sweepLeftovers(n.kids);
    }
}

// The parameter is an unsigned char because isspace is undefined for negative values, which bytes
// beyond ASCII can have as plain char.
std::string trimmed(std::string s) {
    const auto notSpace = [](unsigned char ch) { return !std::isspace(ch); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Keeps the order of first use across the steps of a block: A, B from one step and B, C from the
// next give A, B, C.
void addDistinct(std::vector<std::string>& into, const std::vector<std::string>& from) {
    if (into.empty()) {
        into = from;
        return;
    }
    std::unordered_set<std::string> seen(into.begin(), into.end());
    for (const std::string& s : from)
        if (seen.insert(s).second) into.push_back(s);
}

// Finishes one step: the last checks, the PostgreSQL rewrite, then the text and what it refers to.
// Names and identifiers are gathered for the whole statement, since a block with several steps
// takes its binds once.
void addStep(Translation& t, std::vector<Node>& nodes, const std::string& trailing, Dialect dialect) {
    sweepLeftovers(nodes);
    dialect::Renderer r;
    if (dialect == Dialect::PostgreSql) {
        dialect::rewriteForPostgres(nodes);
        r.numberedBinds = true;
    }
    r.nodes(nodes);
    r.raw(trailing);
    t.steps.push_back(trimmed(r.text()));
    // One entry for each step, at the same index, listing the binds of that step alone.
    if (dialect == Dialect::PostgreSql) t.stepBinds.push_back(r.binds);
    std::vector<std::string> names = r.binds;
    // Binds with this prefix are made by the translation. They stay in stepBinds for the engine,
    // but a caller must not be asked for them.
    std::erase_if(names, [](const std::string& b) { return b.starts_with(dialect::kValueTypedBind); });
    addDistinct(t.bindNames, names);
    addDistinct(t.quotedIdentifiers, r.quoted);
}

bool isDmlVerb(const Node& n) { return isWord(n, "INSERT") || isWord(n, "UPDATE") || isWord(n, "DELETE"); }

// Drops one ';' ending the list, keeping the trivia before it.
void dropFinalSemicolon(std::vector<Node>& list, std::string& trailing) {
    // Takes a single semicolon. A second one stays in the list and is reported by the caller. A
    // comment before the removed one is put in front of the trailing text.
    if (!list.empty() && isOp(list.back(), ";")) {
        trailing = list.back().lead + trailing;
        list.pop_back();
    }
}

Translation translateSetRole(std::vector<Node>& list, std::string& trailing) {
    // The statement may carry a password: no message below quotes any of its text.
    const char* malformed = "ORA-00922: missing or invalid option (malformed SET ROLE statement)";
    dropFinalSemicolon(list, trailing);
    if (list.size() < 2 || !isWord(list[1], "ROLE")) {
        if (list.size() >= 2 && isWord(list[1], "TRANSACTION")) refuse("SET TRANSACTION");
        throw DatabaseError(malformed, 922);
    }
    Translation t;
    t.kind = Translation::Kind::SetRole;
    // SET ROLE name has three nodes and SET ROLE name IDENTIFIED BY password has six; no other
    // length is valid. The result has no steps, and the role is carried in fields of its own.
    if (list.size() != 3 && list.size() != 6) throw DatabaseError(malformed, 922);
    const Node& role = list[2];
    if (isWord(role, "ALL") || isWord(role, "NONE")) refuse("SET ROLE " + upperIdent(role.text));
    if (!isName(role) || dialect::isReserved(role)) throw DatabaseError(malformed, 922);
    // An unquoted name is in upper case, as Oracle reads it; a quoted one keeps its letters.
    t.roleName = role.kind == Tok::Word ? upperIdent(role.text) : role.text;
    if (list.size() == 6) {
        const Node& secret = list[5];
        if (!isWord(list[3], "IDENTIFIED") || !isWord(list[4], "BY") ||
            !(isName(secret) || secret.kind == Tok::Number))
            throw DatabaseError(malformed, 922);
        // A quoted password holds no line break (nor NUL) in Oracle.
        if (secret.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            throw DatabaseError(malformed, 922);
        // The password is kept as it was written, without the change to upper case that the role
        // name gets.
        t.roleHasPassword = true;
        t.rolePassword = secret.text;
    }
    return t;
}

// One statement of an anonymous block: a routine call or DML (NULL; needs no step).
void translateBlockStatement(std::vector<Node>& stmt, Context& ctx, Translation& t) {
    // The caller passes a statement of at least one node, without its semicolon.
    const Node& first = stmt.front();
    for (const Node& n : stmt)
        if (isOp(n, ":=")) refuse("assignment in a block");
    if (first.kind == Tok::Case) refuse("CASE statement in a block");
    if (isDmlVerb(first)) {
        t.writesTables = true;
        processDml(stmt, ctx);
        addStep(t, stmt, {}, ctx.dialect);
        return;
    }
    // NULL; adds no step but counts as a statement for translateBlock, so BEGIN NULL; END; is
    // valid and has nothing to run.
    if (isWord(first, "NULL") && stmt.size() == 1) return;
    // Gives each known construct its own name in the message. Without the table these would end in
    // the general refusal below, or be taken for a procedure call.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kRefused = {{
        {"SELECT", "SELECT INTO in a block"},
        {"BEGIN", "nested block"},
        {"DECLARE", "DECLARE"},
        {"IF", "IF"},
        {"ELSIF", "IF"},
        {"LOOP", "LOOP"},
        {"FOR", "FOR LOOP"},
        {"WHILE", "WHILE LOOP"},
        {"EXCEPTION", "EXCEPTION"},
        {"EXECUTE", "EXECUTE IMMEDIATE"},
        {"RAISE", "RAISE"},
        {"RETURN", "RETURN"},
        {"GOTO", "GOTO"},
        {"EXIT", "EXIT"},
        {"OPEN", "cursor"},
        {"FETCH", "cursor"},
        {"CLOSE", "cursor"},
        {"COMMIT", "COMMIT inside a block"},
        {"ROLLBACK", "ROLLBACK inside a block"},
        {"SAVEPOINT", "SAVEPOINT"},
        {"MERGE", "MERGE"},
        {"PRAGMA", "PRAGMA"},
    }};
    for (const auto& [word, name] : kRefused)
        if (isWord(first, word)) refuse(std::string(name));
    if (!isName(first) || dialect::isReserved(first)) refuse("statement other than a call or DML in a block");
    // What remains must be a name or dotted name, with at most one argument group after it and
    // nothing else.
    const std::size_t c = dialect::chainEnd(stmt, 0);
    const bool withArgs = c + 1 == stmt.size() && stmt[c].kind == Tok::Group;
    if (!(c == stmt.size() || withArgs) || isOp(stmt[c - 1], "*"))
        refuse("statement other than a call or DML in a block");
    std::string dotted;
    for (std::size_t k = 0; k < c; k += 2) {
        if (k) dotted += '.';
        dotted += nameOf(stmt[k]);
    }
    const RoutineInfo* routine = findRoutine(dotted);
    if (routine && !routine->procedure)
        throw DatabaseError("PLS-00221: '" + dotted + "' is not a procedure or is undefined", 6550);
    // The block is marked as writing when one of its statements writes, by DML or through the
    // routine it calls.
    if (routine && routine->writesTables) t.writesTables = true;
    Node args = withArgs ? std::move(stmt[c]) : emptyGroup();
    args.lead.clear();
    // Only the arguments are rewritten, not the name: rewriteName rejects a procedure in an
    // expression, which is what this call would look like to it.
    processExpressions(args.kids, ctx);
    std::vector<Node> call;
    // A procedure runs as a function in a query of one row: BEGIN S.P(:a); END; becomes SELECT,
    // the name sqliteName gives for S.P, and (:A).
    call.push_back(makeNode(Tok::Word, "SELECT"));
    call.push_back(makeNode(Tok::Word, sqliteName(dotted), " "));
    call.push_back(std::move(args));
    addStep(t, call, {}, ctx.dialect);
}

// Expects BEGIN first, which the caller has checked. Each statement inside becomes at most one
// step, in the order written.
Translation translateBlock(std::vector<Node>& list, std::string& trailing, Dialect dialect) {
    dropFinalSemicolon(list, trailing);
    if (list.size() < 2 || !isWord(list.back(), "END"))
        throw DatabaseError("ORA-06550: PLS-00103: the anonymous block does not end with END;", 6550);
    Translation t;
    t.kind = Translation::Kind::Block;
    Context ctx;
    ctx.dialect = dialect;
    std::vector<Node> stmt;
    bool any = false;
    // Leaves out BEGIN at the front and END at the back. Semicolons within parentheses are not on
    // this level and do not split.
    for (std::size_t k = 1; k + 1 < list.size(); ++k) {
        if (!isOp(list[k], ";")) {
            stmt.push_back(std::move(list[k]));
            continue;
        }
        // Two semicolons in a row leave an empty statement, which is passed over.
        if (!stmt.empty()) {
            translateBlockStatement(stmt, ctx, t);
            any = true;
        }
        stmt.clear();
    }
    if (!stmt.empty())
        throw DatabaseError("ORA-06550: PLS-00103: a statement of the block does not end with ';'", 6550);
    if (!any) throw DatabaseError("ORA-06550: PLS-00103: the block holds no statement", 6550);
    return t;
}

// Chooses the path by the first word. Blocks go first, because their inner semicolons would fail
// the check for more than one statement.
Translation translate(std::string_view oracleSql, Dialect dialect) {
    dialect::Tree tree = dialect::parse(oracleSql);
    std::vector<Node>& nodes = tree.nodes;
    if (nodes.empty()) throw DatabaseError("ORA-00900: invalid SQL statement (empty)", 900);
    const Node& first = nodes.front();
    if (isWord(first, "BEGIN")) return translateBlock(nodes, tree.trailing, dialect);
    if (isWord(first, "SET")) return translateSetRole(nodes, tree.trailing);
    if (isWord(first, "DECLARE")) refuse("DECLARE");
    if (isWord(first, "MERGE")) refuse("MERGE");

    dropFinalSemicolon(nodes, tree.trailing);
    for (const Node& n : nodes)
        if (isOp(n, ";")) refuse("more than one statement");
    // Tested again because the text may have been nothing but a semicolon. From here on
    // nodes.front() is read anew.
    if (nodes.empty()) throw DatabaseError("ORA-00900: invalid SQL statement (empty)", 900);

    Translation t;
    Context ctx;
    ctx.dialect = dialect;
    if (dialect::isQueryList(nodes)) {
        t.kind = Translation::Kind::Query;
        processQueryList(nodes, ctx);
        addStep(t, nodes, tree.trailing, ctx.dialect);
        return t;
    }
    if (isDmlVerb(nodes.front())) {
        t.kind = Translation::Kind::Dml;
        processDml(nodes, ctx);
        addStep(t, nodes, tree.trailing, ctx.dialect);
        return t;
    }
    // COMMIT and ROLLBACK, with or without WORK, become the plain word. They count as DML without
    // writing any table, and skip addStep because there is nothing to rewrite or bind.
    const bool commit = isWord(nodes.front(), "COMMIT");
    if (commit || isWord(nodes.front(), "ROLLBACK")) {
        if (nodes.size() == 1 || (nodes.size() == 2 && isWord(nodes[1], "WORK"))) {
            t.kind = Translation::Kind::Dml;
            t.steps.push_back(commit ? "COMMIT" : "ROLLBACK");
            // An empty entry keeps stepBinds as long as steps.
            if (dialect == Dialect::PostgreSql) t.stepBinds.emplace_back();
            return t;
        }
        if (!commit && isWord(nodes[1], "TO")) refuse("ROLLBACK TO SAVEPOINT");
        refuse(commit ? "COMMIT option" : "ROLLBACK option");
    }
    static constexpr std::array<std::string_view, 18> kStatements = {
        "CREATE", "DROP",    "ALTER",  "GRANT",     "REVOKE", "TRUNCATE",  "LOCK", "EXPLAIN", "ANALYZE",
        "AUDIT",  "COMMENT", "RENAME", "FLASHBACK", "PURGE",  "SAVEPOINT", "CALL", "EXECUTE", "EXEC"};
    for (std::string_view w : kStatements)
        if (isWord(nodes.front(), w)) refuse(std::string(w) + " statement");
    // A bare call such as S.P(1) gets a message that says where it belongs, instead of the general
    // syntax error.
    if (isName(nodes.front()) && !dialect::isReserved(nodes.front())) {
        const std::size_t c = dialect::chainEnd(nodes, 0);
        if (c == nodes.size() || (c + 1 == nodes.size() && nodes[c].kind == Tok::Group))
            refuse("procedure call outside a BEGIN ... END block");
    }
    throw DatabaseError("ORA-00900: invalid SQL statement", 900);
}

}  // namespace

Translation translateStatement(std::string_view oracleSql, Dialect dialect) {
    return translate(oracleSql, dialect);
}

std::shared_ptr<const Translation> TranslationCache::get(std::string_view oracleSql, Dialect dialect) {
    // One cache serves both engines: the key leads with the engine.
    const std::string key = (dialect == Dialect::PostgreSql ? "P" : "S") + std::string(oracleSql);
    {
        // The lock covers just the lookup. The block ends before the translation starts, and the
        // result is a shared pointer, so it outlives a later clearing of the cache.
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end()) return it->second;
    }
    // Translated outside the lock: a slow statement does not hold up the others.
    auto translation = std::make_shared<const Translation>(translateStatement(oracleSql, dialect));
    // A role password must not linger in memory for the life of the process.
    if (translation->kind == Translation::Kind::SetRole) return translation;
    std::lock_guard lock(mutex_);
    // Emptying the map does not disturb statements in use, since each holds its own shared pointer
    // to its translation.
    if (entries_.size() >= kMaxCachedTranslations) entries_.clear();
    // Two threads may have translated the same text at once. emplace keeps the entry that came
    // first, and both callers get that one.
    auto [it, inserted] = entries_.emplace(key, std::move(translation));
    return it->second;
}

std::size_t TranslationCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace server
