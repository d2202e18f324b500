/*
 * Turns SQL text into a tree of nodes and renders such a tree back to text. The lexer makes one
 * pass over the characters, nesting parentheses into Group nodes as it goes; a second pass then
 * folds CASE ... END into Case nodes inside each group. Whitespace and comments are not tokens:
 * they travel in the lead of the node that follows, in the tail of the Group or Case they close,
 * or in the tree's trailing text. The renderer writes them back and adds a space only where two
 * neighbouring pieces would otherwise fuse.
 */
#include "server/dialect/SqlTree.h"

#include <QString>
#include <algorithm>
#include <cctype>

#include "server/Errors.h"

namespace server::dialect {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes of multi-byte UTF-8 characters count as letters, so a name with accented letters stays one
// token.
bool isHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isIdentStart(char c) { return isLetter(c) || c == '_' || isHigh(c); }
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c) || c == '$' || c == '#'; }
// SQLite does not take '#' in parameter names, so binds stop before it.
bool isBindChar(char c) { return isIdentStart(c) || isDigit(c) || c == '$'; }

// Offsets count bytes from 0 and the message counts from 1: offset 0 reads "at character 1".
std::string positionText(std::size_t pos) { return " (at character " + std::to_string(pos + 1) + ")"; }

[[noreturn]] void fail(const std::string& message, int code, std::size_t pos) {
    throw DatabaseError(message + positionText(pos), code);
}

// Every open parenthesis has its node in opens_ and its contents so far in a frame of its own, so
// frames_ holds one entry more than opens_; the extra first frame is the statement's top level.
// Tokens go to the last frame.
class Lexer {
  public:
    explicit Lexer(std::string_view sql) : sql_(sql) { frames_.emplace_back(); }

    Tree run() {
        while (i_ < sql_.size()) step();
        // The innermost parenthesis still open is the one reported: "(a (b" names character 4.
        if (frames_.size() > 1) fail("ORA-00907: missing right parenthesis", 907, opens_.back().pos);
        Tree tree;
        tree.nodes = std::move(frames_.front());
        tree.trailing = std::move(pending_);
        return tree;
    }

  private:
    // Reading past the end gives NUL, which matches no character class, so lookahead needs no
    // bounds checks.
    char at(std::size_t k) const { return k < sql_.size() ? sql_[k] : '\0'; }

    void pushToken(Tok kind, std::string text, std::size_t pos) {
        Node n;
        n.kind = kind;
        n.text = std::move(text);
        n.lead = std::move(pending_);
        pending_.clear();
        n.pos = pos;
        lastKind_ = kind;
        lastCloses_ = false;
        frames_.back().push_back(std::move(n));
    }

    // start is where the token begins, for error positions, and quote is its opening quote; they
    // differ for N'...', whose prefix is dropped. The text keeps its quotes and doubled quotes as
    // written. In 'it''s' the quote at offset 3 is followed by another, so the search resumes at 5
    // and ends at 6.
    void lexString(std::size_t start, std::size_t quote) {
        std::size_t j = quote + 1;
        for (;;) {
            const std::size_t k = sql_.find('\'', j);
            if (k == std::string_view::npos)
                fail("ORA-01756: quoted string not properly terminated", 1756, start);
            if (at(k + 1) == '\'') {
                j = k + 2;
                continue;
            }
            pushToken(Tok::String, std::string(sql_.substr(quote, k + 1 - quote)), start);
            i_ = k + 1;
            return;
        }
    }

    void step() {
        const char c = sql_[i_];
        const std::size_t start = i_;
        if (isSpace(c)) {
            pending_ += c;
            ++i_;
            return;
        }
        if (c == '-' && at(i_ + 1) == '-') {
            std::size_t j = sql_.find('\n', i_);
            if (j == std::string_view::npos) j = sql_.size();
            pending_ += sql_.substr(i_, j - i_);
            // Every kept line comment ends with its line, so nothing written after it is swallowed.
            if (j == sql_.size()) pending_ += '\n';
            // The newline itself is left for the next step, which adds it to pending_ as
            // whitespace.
            i_ = j;
            return;
        }
        if (c == '/' && at(i_ + 1) == '*') {
            const std::size_t j = sql_.find("*/", i_ + 2);
            if (j == std::string_view::npos) fail("ORA-01742: comment not properly terminated", 1742, start);
            pending_ += sql_.substr(i_, j + 2 - i_);
            i_ = j + 2;
            return;
        }
        if (c == '\'') {
            lexString(start, i_);
            return;
        }
        if (c == '"') {
            const std::size_t k = sql_.find('"', i_ + 1);
            if (k == std::string_view::npos)
                fail("ORA-01740: missing double quote in identifier", 1740, start);
            if (k == i_ + 1) fail("ORA-01741: illegal zero-length identifier", 1741, start);
            // Stored without its quotes; the renderer puts them back.
            pushToken(Tok::Quoted, std::string(sql_.substr(i_ + 1, k - i_ - 1)), start);
            i_ = k + 1;
            return;
        }
        if (c == ':') {
            if (isBindChar(at(i_ + 1))) {
                std::size_t j = i_ + 1;
                while (j < sql_.size() && isBindChar(sql_[j])) ++j;
                pushToken(Tok::Bind, std::string(sql_.substr(i_ + 1, j - i_ - 1)), start);
                i_ = j;
                return;
            }
            if (at(i_ + 1) == '=') {
                pushToken(Tok::Op, ":=", start);
                i_ += 2;
                return;
            }
            fail("ORA-00911: invalid character", 911, start);
        }
        // Tells a qualifying dot from a decimal point: in "a.5" the dot is an operator, in "= .5"
        // it starts a number. An opening parenthesis does not update lastKind_, so the empty-frame
        // test is what lets "f(.5)" read .5 as a number although the last token was the name f.
        const bool afterName =
            !frames_.back().empty() &&
            (lastCloses_ || lastKind_ == Tok::Word || lastKind_ == Tok::Quoted || lastKind_ == Tok::Number);
        if (isDigit(c) || (c == '.' && isDigit(at(i_ + 1)) && !afterName)) {
            std::size_t j = i_;
            while (isDigit(at(j))) ++j;
            // Two dots in a row are not a decimal point, so the number in "1..10" ends after 1.
            if (at(j) == '.' && at(j + 1) != '.') {
                ++j;
                while (isDigit(at(j))) ++j;
            }
            // The e belongs to the number only when digits follow, with or without a sign. The
            // step of two skips the e and the sign or first digit: "2E-3" is one number, while
            // "2e" is the number 2 and the word e.
            if ((at(j) == 'e' || at(j) == 'E') &&
                (isDigit(at(j + 1)) || ((at(j + 1) == '+' || at(j + 1) == '-') && isDigit(at(j + 2))))) {
                j += 2;
                while (isDigit(at(j))) ++j;
            }
            pushToken(Tok::Number, std::string(sql_.substr(i_, j - i_)), start);
            i_ = j;
            return;
        }
        if (isIdentStart(c)) {
            std::size_t j = i_;
            while (j < sql_.size() && isIdentChar(sql_[j])) ++j;
            const std::string_view word = sql_.substr(i_, j - i_);
            if (at(j) == '\'') {
                // N'...' is a national-character string: the same text here.
                if (iequals(word, "N")) {
                    lexString(start, j);
                    return;
                }
                // The body of such a literal may itself hold single quotes, which lexString would
                // take for its end.
                if (iequals(word, "Q") || iequals(word, "NQ"))
                    throw UnsupportedConstruct("q-quoted string literal");
            }
            pushToken(Tok::Word, std::string(word), start);
            i_ = j;
            return;
        }
        if (c == '(') {
            // The limit also bounds the recursion of the passes that walk the finished tree.
            if (static_cast<int>(opens_.size()) >= kMaxNesting)
                fail("ORA-00907: statement nested too deeply", 907, start);
            Node open;
            open.kind = Tok::Group;
            open.lead = std::move(pending_);
            pending_.clear();
            open.pos = start;
            opens_.push_back(std::move(open));
            frames_.emplace_back();
            ++i_;
            return;
        }
        if (c == ')') {
            if (opens_.empty())
                fail("ORA-00933: SQL command not properly ended (unbalanced right parenthesis)", 933, start);
            Node group = std::move(opens_.back());
            opens_.pop_back();
            group.kids = std::move(frames_.back());
            frames_.pop_back();
            // Text pending at this point stands before the closing parenthesis and belongs to no
            // child, so the group keeps it as its tail.
            group.tail = std::move(pending_);
            pending_.clear();
            frames_.back().push_back(std::move(group));
            lastKind_ = Tok::Group;
            lastCloses_ = true;
            ++i_;
            return;
        }
        if (c == '@') throw UnsupportedConstruct("@dblink");
        // Pairs are tried before single characters, otherwise "<=" would split into two operators.
        // "^=" is stored as "<>", so later code meets one spelling fewer of not-equal.
        static constexpr std::string_view kPairs[] = {"||", "<>", "!=", "^=", "<=", ">=", "=>"};
        for (std::string_view p : kPairs) {
            if (sql_.substr(i_, 2) == p) {
                pushToken(Tok::Op, p == "^=" ? std::string("<>") : std::string(p), start);
                i_ += 2;
                return;
            }
        }
        static constexpr std::string_view kSingles = ",;.+-*/=<>";
        if (kSingles.find(c) != std::string_view::npos) {
            pushToken(Tok::Op, std::string(1, c), start);
            ++i_;
            return;
        }
        fail("ORA-00911: invalid character", 911, start);
    }

    std::string_view sql_;
    std::size_t i_ = 0;
    // Whitespace and comments read since the last token, waiting for the node that will carry
    // them.
    std::string pending_;
    std::vector<std::vector<Node>> frames_;
    std::vector<Node> opens_;
    Tok lastKind_ = Tok::Op;
    bool lastCloses_ = false;
};

void foldCases(std::vector<Node>& list, int depth);

// A group's contents have not been folded yet and go through foldCases. A Case's own level was
// folded when it was built, so only the groups and cases below it still need a visit.
void foldInside(std::vector<Node>& list, int depth) {
    for (Node& n : list) {
        if (n.kind == Tok::Group) foldCases(n.kids, depth + 1);
        if (n.kind == Tok::Case) foldInside(n.kids, depth + 1);
    }
}

// Nests CASE ... END of one level into Case nodes, so that an expression's CASE is one operand
// and the AND / OR inside it never look like the statement's own.
void foldCases(std::vector<Node>& list, int depth) {
    if (depth > kMaxNesting) throw DatabaseError("ORA-00907: statement nested too deeply", 907);
    // Works like the lexer's frames: levels has one entry more than opens, and each END closes the
    // latest CASE. An END with no CASE open stays a plain word.
    std::vector<std::vector<Node>> levels(1);
    std::vector<Node> opens;
    for (Node& n : list) {
        if (isWord(n, "CASE")) {
            if (depth + static_cast<int>(opens.size()) >= kMaxNesting)
                fail("ORA-00907: statement nested too deeply", 907, n.pos);
            opens.push_back(std::move(n));
            levels.emplace_back();
        } else if (isWord(n, "END") && !opens.empty()) {
            Node c;
            c.kind = Tok::Case;
            c.lead = std::move(opens.back().lead);
            c.pos = opens.back().pos;
            c.kids = std::move(levels.back());
            c.tail = std::move(n.lead);
            opens.pop_back();
            levels.pop_back();
            levels.back().push_back(std::move(c));
        } else {
            levels.back().push_back(std::move(n));
        }
    }
    // A CASE without END stays as plain words; the engine reports the syntax error.
    while (!opens.empty()) {
        // Unwinds from the innermost CASE, putting each word back before its contents, so the
        // original order returns: "CASE a CASE b" becomes a, CASE, b and then CASE, a, CASE, b.
        std::vector<Node> inner = std::move(levels.back());
        levels.pop_back();
        levels.back().push_back(std::move(opens.back()));
        opens.pop_back();
        for (Node& n : inner) levels.back().push_back(std::move(n));
    }
    list = std::move(levels.front());
    foldInside(list, depth);
}

bool wordish(char c) { return isIdentChar(c) || c == '\'' || c == '"'; }
bool operatorChar(char c) { return c == '<' || c == '>' || c == '=' || c == '!' || c == '|'; }

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Gives the number of arguments, not of commas: 0 for an empty group, otherwise one more than its
// commas. Nested groups keep theirs, so "(a, f(b, c))" gives 2.
std::size_t commaCount(const Node& group) {
    if (group.kids.empty()) return 0;
    return 1 + static_cast<std::size_t>(std::count_if(group.kids.begin(), group.kids.end(),
                                                      [](const Node& n) { return isOp(n, ","); }));
}

bool isOuterJoinMarker(const Node& n) {
    return n.kind == Tok::Group && n.kids.size() == 1 && isOp(n.kids[0], "+");
}

// Names with non-ASCII bytes go through QString, because upper-casing byte by byte cannot handle
// letters that take several bytes.
std::string upperIdent(std::string_view s) {
    const bool ascii = std::none_of(s.begin(), s.end(), isHigh);
    if (ascii) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    }
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper().toStdString();
}

Tree parse(std::string_view sql) {
    Tree tree = Lexer(sql).run();
    foldCases(tree.nodes, 0);
    return tree;
}

void Renderer::raw(std::string_view text) { out_ += text; }

// Rewriting passes can place nodes side by side with an empty lead, so a token is checked against
// the last character written. Without the space two words would merge, "-" and "-" would start a
// comment, and two adjacent string literals would read as one with an escaped quote.
void Renderer::piece(std::string_view s) {
    if (!out_.empty() && !s.empty()) {
        const char a = out_.back();
        const char b = s.front();
        const bool glue = (wordish(a) && wordish(b)) || (a == '-' && b == '-') || (a == '/' && b == '*') ||
                          (operatorChar(a) && operatorChar(b));
        if (glue) out_ += ' ';
    }
    out_ += s;
}

void Renderer::node(const Node& n) {
    raw(n.lead);
    switch (n.kind) {
        case Tok::Word:
        case Tok::String:
        case Tok::Number:
        case Tok::Op:
            piece(n.text);
            break;
        case Tok::Quoted:
            piece("\"" + n.text + "\"");
            if (seenQuoted_.insert(n.text).second) quoted.push_back(n.text);
            break;
        case Tok::Bind:
            // Each name is listed once, in order of first appearance. With numbered binds, :a, :b,
            // :a render as $1, $2, $1 and binds holds a, b, so values must be supplied in the
            // order of that list.
            if (seenBinds_.insert(n.text).second) binds.push_back(n.text);
            if (numberedBinds) {
                const auto at = std::find(binds.begin(), binds.end(), n.text) - binds.begin();
                piece("$" + std::to_string(at + 1));
            } else {
                piece(":" + n.text);
            }
            break;
        case Tok::Group:
            piece("(");
            nodes(n.kids);
            raw(n.tail);
            piece(")");
            break;
        case Tok::Case:
            // The words CASE and END are not among the children; they are written here, in upper
            // case however the statement spelled them.
            piece("CASE");
            nodes(n.kids);
            raw(n.tail);
            piece("END");
            break;
    }
}

void Renderer::nodes(const std::vector<Node>& list) {
    for (const Node& n : list) node(n);
}

std::string render(const std::vector<Node>& list) {
    Renderer r;
    r.nodes(list);
    return r.text();
}

}  // namespace server::dialect
