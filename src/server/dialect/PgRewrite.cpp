#include "server/dialect/PgRewrite.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/dialect/OuterJoins.h"

namespace server::dialect {

namespace {

Node makeNode(Tok kind, std::string text, std::string lead = {}) {
    Node n;
    n.kind = kind;
    n.text = std::move(text);
    n.lead = std::move(lead);
    return n;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A quoted name in Oracle's own case (upper: "MATERIAL", as Oracle names what it read unquoted) is
// the name PostgreSQL keeps in lower case, which is how the schema's names and every unquoted name
// are kept there. A name quoted in any other case stays as written.
void foldQuotedName(Node& n) {
    if (n.kind != Tok::Quoted || n.text != upperIdent(n.text)) return;
    n.text = QString::fromUtf8(n.text.data(), static_cast<qsizetype>(n.text.size())).toLower().toStdString();
}

// SCHEMA__NAME (a table, view or routine as the common passes name it) to SCHEMA.NAME; a
// packaged routine SCHEMA__PACKAGE__NAME is the function SCHEMA.PACKAGE__NAME.
bool renameSchemaObject(Node& n) {
    if (n.kind != Tok::Word) return false;
    const std::size_t sep = n.text.find("__");
    if (sep == std::string::npos || sep == 0) return false;
    if (!isKnownSchema(upperIdent(n.text.substr(0, sep)))) return false;
    n.text.replace(sep, 2, ".");
    return true;
}

// The comma-separated arguments of a call.
std::vector<std::vector<Node>> arguments(std::vector<Node>&& kids) {
    std::vector<std::vector<Node>> args;
    if (kids.empty()) return args;
    args.emplace_back();
    for (Node& n : kids) {
        if (isOp(n, ",")) {
            args.emplace_back();
            continue;
        }
        args.back().push_back(std::move(n));
    }
    return args;
}

void append(std::vector<Node>& to, std::vector<Node>&& from, std::string lead = " ") {
    if (!from.empty() && from.front().lead.empty()) from.front().lead = std::move(lead);
    for (Node& n : from) to.push_back(std::move(n));
}

Node group(std::vector<Node> kids) {
    Node g;
    g.kind = Tok::Group;
    g.kids = std::move(kids);
    return g;
}

// DECODE(x, s1, r1, ..., default) as CASE WHEN x IS NOT DISTINCT FROM s1 THEN r1 ... ELSE default
// END: DECODE finds NULL equal to NULL, which = never does.
Node decodeAsCase(std::vector<std::vector<Node>> args, std::string lead) {
    if (args.size() < 3) throw DatabaseError("ORA-00938: not enough arguments for function (DECODE)", 938);
    Node c;
    c.kind = Tok::Case;
    c.lead = std::move(lead);
    const std::size_t pairs = (args.size() - 1) / 2;
    for (std::size_t p = 0; p < pairs; ++p) {
        c.kids.push_back(makeNode(Tok::Word, "WHEN", " "));
        // The subject is repeated in every branch; a group keeps its precedence whole.
        std::vector<Node> subject = args[0];
        if (!subject.empty()) subject.front().lead.clear();
        c.kids.push_back(group(std::move(subject)));
        c.kids.back().lead = " ";
        c.kids.push_back(makeNode(Tok::Word, "IS", " "));
        c.kids.push_back(makeNode(Tok::Word, "NOT", " "));
        c.kids.push_back(makeNode(Tok::Word, "DISTINCT", " "));
        c.kids.push_back(makeNode(Tok::Word, "FROM", " "));
        std::vector<Node> search = std::move(args[1 + 2 * p]);
        if (!search.empty()) search.front().lead.clear();
        c.kids.push_back(group(std::move(search)));
        c.kids.back().lead = " ";
        c.kids.push_back(makeNode(Tok::Word, "THEN", " "));
        append(c.kids, std::move(args[2 + 2 * p]));
    }
    if (args.size() % 2 == 0) {
        c.kids.push_back(makeNode(Tok::Word, "ELSE", " "));
        append(c.kids, std::move(args.back()));
    }
    c.tail = " ";
    return c;
}

std::vector<Node> joinArguments(std::vector<std::vector<Node>> args) {
    std::vector<Node> kids;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (k) kids.push_back(makeNode(Tok::Op, ","));
        append(kids, std::move(args[k]), k ? " " : "");
    }
    return kids;
}

// Built-ins whose Oracle meaning the `ora` schema's functions of the same name keep.
constexpr std::array<std::string_view, 21> kOraFunctions = {
    "TRUNC",  "ADD_MONTHS", "LAST_DAY", "TO_CHAR", "TRIM",     "LTRIM",   "RTRIM",
    "SUBSTR", "LENGTH",     "INSTR",    "REPLACE", "ROUND",    "TO_DATE", "TO_NUMBER",
    "LPAD",   "RPAD",       "GREATEST", "LEAST",   "NEXT_DAY", "MOD",     "MONTHS_BETWEEN"};

struct Renamed {
    std::string_view from;
    std::string_view to;
};
constexpr std::array<Renamed, 8> kEngineFunctions = {{
    {builtin::Rows, "ora.rows"},
    {builtin::Sysdate, "ora.sysdate"},
    {builtin::User, "ora.username"},
    {builtin::ToNumber, "ora.to_number"},
    {builtin::Divisor, "ora.divisor"},
    {builtin::Add, "ora.add"},
    {builtin::Subtract, "ora.subtract"},
    {builtin::Concat, "ora.concat"},
}};

// A text literal in the one stored date form: the common passes made it of DATE 'YYYY-MM-DD'
// and typed it a date.
bool isStoredDateLiteral(const Node& n) {
    if (n.kind != Tok::String || n.text.size() != 21) return false;
    static constexpr std::string_view kShape = "'dddd-dd-dd dd:dd:dd'";
    for (std::size_t k = 0; k < kShape.size(); ++k) {
        const bool digit = std::isdigit(static_cast<unsigned char>(n.text[k])) != 0;
        if (kShape[k] == 'd' ? !digit : n.text[k] != kShape[k]) return false;
    }
    return true;
}

bool endsFromList(const Node& n) {
    static constexpr std::array<std::string_view, 13> kEnds = {
        "WHERE", "GROUP",   "HAVING", "ORDER",  "UNION", "INTERSECT", "EXCEPT",
        "MINUS", "CONNECT", "START",  "WINDOW", "LIMIT", "OFFSET"};  // LIMIT: what ROWNUM became
    return std::any_of(kEnds.begin(), kEnds.end(), [&](std::string_view w) { return isWord(n, w); });
}

// PostgreSQL 15 wants a name for every subquery of a FROM; Oracle does not.
void nameInlineViews(std::vector<Node>& list) {
    bool inFrom = false;
    int unnamed = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const Node& n = list[k];
        if (isKeywordAt(list, k, "FROM")) {
            inFrom = true;
            continue;
        }
        if (endsFromList(n) || isWord(n, "SELECT")) inFrom = false;
        if (!inFrom || n.kind != Tok::Group || !isQueryList(n.kids) || k == 0) continue;
        const Node& before = list[k - 1];
        if (!(isWord(before, "FROM") || isWord(before, "JOIN") || isOp(before, ","))) continue;
        const Node* after = k + 1 < list.size() ? &list[k + 1] : nullptr;
        const bool named =
            after && (after->kind == Tok::Quoted || isWord(*after, "AS") ||
                      (after->kind == Tok::Word && !isReserved(*after) && !endsFromList(*after)));
        if (named) continue;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(k + 1),
                    makeNode(Tok::Word, "ora_view_" + std::to_string(++unnamed), " "));
    }
}

void rewriteLevel(std::vector<Node>& list) {
    nameInlineViews(list);
    for (Node& n : list)
        if (n.kind == Tok::Group || n.kind == Tok::Case) rewriteLevel(n.kids);
    std::vector<Node> out;
    out.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        Node& n = list[k];
        foldQuotedName(n);
        if (isStoredDateLiteral(n)) {
            out.push_back(makeNode(Tok::Word, "TIMESTAMP", std::exchange(n.lead, " ")));
            out.push_back(std::move(n));
            continue;
        }
        const bool qualified = k > 0 && isOp(list[k - 1], ".");
        if (isWord(n, "DUAL") && !qualified && !(k + 1 < list.size() && isOp(list[k + 1], "."))) {
            // DUAL is the view public.dual, whatever the role's search path.
            n.text = "public.dual";
            out.push_back(std::move(n));
            continue;
        }
        const bool call =
            n.kind == Tok::Word && !qualified && k + 1 < list.size() && list[k + 1].kind == Tok::Group;
        if (renameSchemaObject(n) || !call) {
            out.push_back(std::move(n));
            continue;
        }
        const std::string up = upperIdent(n.text);
        Node& args = list[k + 1];
        if (up == "NVL") {
            if (arguments(std::vector<Node>(args.kids)).size() != 2)
                throw DatabaseError("ORA-00909: invalid number of arguments (NVL)", 909);
            n.text = "COALESCE";
        } else if (up == "NVL2") {
            // NVL2(x, a, b): a when x is not NULL, b otherwise.
            std::vector<std::vector<Node>> parts = arguments(std::move(args.kids));
            if (parts.size() != 3) throw DatabaseError("ORA-00909: invalid number of arguments (NVL2)", 909);
            Node c;
            c.kind = Tok::Case;
            c.lead = std::move(n.lead);
            c.kids.push_back(makeNode(Tok::Word, "WHEN", " "));
            if (!parts[0].empty()) parts[0].front().lead.clear();
            c.kids.push_back(group(std::move(parts[0])));
            c.kids.back().lead = " ";
            c.kids.push_back(makeNode(Tok::Word, "IS", " "));
            c.kids.push_back(makeNode(Tok::Word, "NOT", " "));
            c.kids.push_back(makeNode(Tok::Word, "NULL", " "));
            c.kids.push_back(makeNode(Tok::Word, "THEN", " "));
            append(c.kids, std::move(parts[1]));
            c.kids.push_back(makeNode(Tok::Word, "ELSE", " "));
            append(c.kids, std::move(parts[2]));
            c.tail = " ";
            out.push_back(std::move(c));
            ++k;
            continue;
        } else if (up == "DECODE") {
            out.push_back(decodeAsCase(arguments(std::move(args.kids)), std::move(n.lead)));
            ++k;
            continue;
        } else if (up == builtin::Nextval || up == builtin::Currval) {
            n.text = up == builtin::Nextval ? "nextval" : "currval";
            for (Node& a : args.kids)
                if (a.kind == Tok::String) a.text = lowerAscii(a.text);
        } else if (up == builtin::Concat) {
            // Each part as Oracle writes it as text (numbers without trailing zeros, dates in
            // the stored form); NULL parts count as empty.
            std::vector<std::vector<Node>> parts = arguments(std::move(args.kids));
            for (auto& part : parts) {
                std::string lead =
                    part.empty() ? std::string() : std::exchange(part.front().lead, std::string());
                Node call2 = makeNode(Tok::Word, "ora.text", std::move(lead));
                std::vector<Node> wrapped;
                wrapped.push_back(std::move(call2));
                wrapped.push_back(group(std::move(part)));
                part = std::move(wrapped);
            }
            args.kids = joinArguments(std::move(parts));
            n.text = "ora.concat";
        } else if (up == builtin::Pick) {
            // The bound value's own type chooses the function: the bind is sent a second time,
            // typed as a number when it holds one (see pg::PgSession, kValueTypedBind).
            for (Node& a : args.kids)
                if (a.kind == Tok::Bind && !a.text.starts_with(kValueTypedBind))
                    a.text.insert(0, kValueTypedBind);
            n.text = "ora.pick";
        } else if (std::find(kOraFunctions.begin(), kOraFunctions.end(), up) != kOraFunctions.end()) {
            n.text = "ora." + lowerAscii(up);
        } else {
            for (const Renamed& r : kEngineFunctions)
                if (up == r.from) n.text = std::string(r.to);
        }
        out.push_back(std::move(n));
    }
    list = std::move(out);
}

}  // namespace

void rewriteForPostgres(std::vector<Node>& list) { rewriteLevel(list); }

}  // namespace server::dialect
