#pragma once

// The token tree the Oracle-dialect translator works on. Statements are cut into tokens that keep
// their surrounding whitespace and comments (the module's marker comments must reach the engine
// untouched), and parenthesised groups and CASE ... END are nested so that every rewrite can work
// on one level at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace server::dialect {

enum class Tok {
    Word,    // unquoted identifier or keyword, text as written (rewrites upper-case it)
    Quoted,  // "quoted identifier": text without the quotes, case kept
    String,  // 'string literal': text is the whole literal, quotes and '' escapes included
    Number,  // numeric literal
    Bind,    // :name or :1, text without the colon
    Op,      // operator or punctuation: || <> != <= >= => := ( ) , ; . + - * / = < >
    Group,   // ( kids ) -- text is empty
    Case,    // CASE kids END -- text is empty
};

struct Node {
    Tok kind = Tok::Op;
    std::string text;
    std::string lead;        // whitespace and comments written before the node
    std::vector<Node> kids;  // Group and Case only
    std::string tail;        // Group and Case only: trivia before ')' or END
    std::size_t pos = 0;     // byte offset of the node in the statement
};

struct Tree {
    std::vector<Node> nodes;
    std::string trailing;  // trivia after the last node
};

// Deepest nesting of parentheses and CASE accepted; deeper statements are refused rather than
// risking the stack on hostile input.
inline constexpr int kMaxNesting = 200;

// Cuts a statement into the token tree. Throws DatabaseError on an unterminated string, quoted
// identifier or comment, unbalanced parentheses, a character Oracle does not accept or a
// statement nested too deeply; UnsupportedConstruct for q'...' literals and @dblink. Messages
// never quote the statement (it may hold a role password).
Tree parse(std::string_view sql);

// Writes nodes back as text, adding a blank where two tokens would otherwise run together.
class Renderer {
  public:
    void node(const Node& n);
    void nodes(const std::vector<Node>& list);
    void raw(std::string_view text);
    const std::string& text() const { return out_; }

    // PostgreSQL's numbered parameters: a bind is written $n, n its place in `binds`.
    bool numberedBinds = false;
    std::vector<std::string> binds;   // distinct, in order of appearance
    std::vector<std::string> quoted;  // distinct, in order of appearance

  private:
    void piece(std::string_view s);
    std::string out_;
    std::unordered_set<std::string> seenBinds_;
    std::unordered_set<std::string> seenQuoted_;
};

std::string render(const std::vector<Node>& list);

// Upper case of an identifier as Oracle folds it (non-ASCII letters included).
std::string upperIdent(std::string_view s);

bool iequals(std::string_view a, std::string_view b);
inline bool isWord(const Node& n, std::string_view upperKeyword) {
    return n.kind == Tok::Word && iequals(n.text, upperKeyword);
}
inline bool isOp(const Node& n, std::string_view op) { return n.kind == Tok::Op && n.text == op; }
// The number of comma-separated items of a group (0 when it is empty).
std::size_t commaCount(const Node& group);
// The Oracle outer-join marker (+).
bool isOuterJoinMarker(const Node& n);

}  // namespace server::dialect
