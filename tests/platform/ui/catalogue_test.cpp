// The catalogue against the code: every Portuguese text written in the module's sources, which is
// what a window, a box, a report or an export can show, has its line; and every line keeps its
// arguments and its accelerator in the three languages.

#include "platform/ui/Catalogue.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace {

// The folders whose code speaks to the person; the engine, the console and the host speak to
// operators in their own terms.
const char* const kShownFolders[] = {"frame",      "framework", "lookup",      "requisitions",
                                     "accounting", "module",    "platform/ui", "platform/report"};

struct Literal {
    QString text;
    int line = 0;
    // Joined with `+` to something computed: only a piece of the text the person reads.
    bool piece = false;
};

QChar unescaped(QChar c) {
    switch (c.unicode()) {
        case 'n':
            return u'\n';
        case 't':
            return u'\t';
        case 'r':
            return u'\r';
        case '0':
            return QChar(0);
        default:
            return c;
    }
}

// The string literals of a C++ source as the compiler sees them: comments and character literals
// left out, neighbouring literals joined into one.
std::vector<Literal> literalsOf(const QString& code) {
    struct Token {
        bool literal;
        QString text;
        int line;
    };
    std::vector<Token> tokens{{false, {}, 1}};
    int line = 1;
    auto codeChar = [&](QChar c) {
        if (tokens.back().literal) tokens.push_back({false, {}, line});
        tokens.back().text += c;
    };
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < n ? code[i + 1] : QChar();
        if (c == u'\n') ++line;
        if (c == u'/' && next == u'/') {
            while (i < n && code[i] != u'\n') ++i;
            --i;
        } else if (c == u'/' && next == u'*') {
            for (i += 2; i + 1 < n && !(code[i] == u'*' && code[i + 1] == u'/'); ++i)
                if (code[i] == u'\n') ++line;
            ++i;
        } else if (c == u'\'' && !(i > 0 && code[i - 1].isDigit())) {  // 1'000 is a number
            for (++i; i < n && code[i] != u'\''; ++i)
                if (code[i] == u'\\') ++i;
        } else if (c == u'"') {
            Token t{true, {}, line};
            const bool raw = i > 0 && code[i - 1] == u'R';
            if (raw) {
                const qsizetype open = code.indexOf(u'(', i);
                const QString end = u')' + code.mid(i + 1, open - i - 1) + u'"';
                const qsizetype close = code.indexOf(end, open);
                t.text = code.mid(open + 1, close - open - 1);
                line += static_cast<int>(t.text.count(u'\n'));
                i = close + end.size() - 1;
            } else {
                for (++i; i < n && code[i] != u'"'; ++i)
                    t.text += code[i] == u'\\' && i + 1 < n ? unescaped(code[++i]) : code[i];
            }
            // "a" "b" is one literal.
            if (tokens.back().literal) {
                tokens.back().text += t.text;
            } else if (tokens.size() >= 2 && tokens[tokens.size() - 2].literal &&
                       tokens.back().text.trimmed().isEmpty()) {
                tokens.pop_back();
                tokens.back().text += t.text;
            } else {
                tokens.push_back(std::move(t));
            }
        } else {
            codeChar(c);
        }
    }

    static const QRegularExpression wrapperOpen(QStringLiteral(
        "\\b(QStringLiteral|QLatin1String|QString::fromUtf8|QString|QStringView)\\s*\\(\\s*$"));
    std::vector<Literal> out;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!tokens[k].literal) continue;
        QString before = k > 0 && !tokens[k - 1].literal ? tokens[k - 1].text : QString();
        QString after = k + 1 < tokens.size() && !tokens[k + 1].literal ? tokens[k + 1].text : QString();
        // #include "file.h"
        if (before.section(u'\n', -1).trimmed().startsWith(u'#')) continue;
        before = before.trimmed();
        after = after.trimmed();
        const auto wrapped = wrapperOpen.match(before);
        if (wrapped.hasMatch()) {
            before.truncate(wrapped.capturedStart());
            before = before.trimmed();
            if (after.startsWith(u')')) after = after.mid(1).trimmed();
        }
        // QStringLiteral("...").arg(x) + y: the arguments go into the text before it is joined.
        // A literal ends a code piece, so only an argument list without literals is seen whole.
        while (after.startsWith(QStringLiteral(".arg("))) {
            int depth = 0;
            qsizetype at = 4;
            for (; at < after.size(); ++at) {
                if (after[at] == u'(') ++depth;
                if (after[at] == u')' && --depth == 0) break;
            }
            after = after.mid(at + 1).trimmed();
        }
        const bool joinedBefore = before.endsWith(u'+') || before.endsWith(QStringLiteral("+="));
        const bool joinedAfter = after.startsWith(u'+') && !after.startsWith(QStringLiteral("++"));
        // No text is shown starting with a blank: one that does is the tail of a text built elsewhere.
        const bool tail = !tokens[k].text.isEmpty() && tokens[k].text.front().isSpace();
        out.push_back({tokens[k].text, tokens[k].line, joinedBefore || joinedAfter || tail});
    }
    return out;
}

// Whether a literal is a text in Portuguese for a person to read, as opposed to a statement, an
// identifier, a format or a developer's note: a Portuguese letter, or one of the small words no
// statement or English text is written without.
bool isPortugueseText(QString text) {
    static const QRegularExpression argument(QStringLiteral("%L?[1-9]"));
    static const QRegularExpression statement(
        QStringLiteral("\\b(select|insert|update|delete|from|where|begin|values|union|nvl|decode|trunc|"
                       "sysdate|dual)\\b|:[A-Za-z_]|\\b[A-Za-z_]\\w*\\.[A-Za-z_\"]|\\|\\||/\\*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression accented(QStringLiteral("[ãõçáéíóúâêôàÃÕÇÁÉÍÓÚÂÊÔÀ]"));
    static const QSet<QString> smallWords = {
        QStringLiteral("de"),     QStringLiteral("da"),   QStringLiteral("das"),  QStringLiteral("dos"),
        QStringLiteral("em"),     QStringLiteral("na"),   QStringLiteral("nas"),  QStringLiteral("nos"),
        QStringLiteral("para"),   QStringLiteral("por"),  QStringLiteral("com"),  QStringLiteral("um"),
        QStringLiteral("uma"),    QStringLiteral("que"),  QStringLiteral("ou"),   QStringLiteral("ao"),
        QStringLiteral("aos"),    QStringLiteral("foi"),  QStringLiteral("este"), QStringLiteral("esta"),
        QStringLiteral("sem"),    QStringLiteral("pelo"), QStringLiteral("pela"), QStringLiteral("nenhum"),
        QStringLiteral("nenhuma")};
    text.remove(argument);
    if (text.startsWith(u'^') || text.contains(statement)) return false;
    // A single word is a text when it is written as one (an accent, not in capitals): a word in
    // capitals is a column, a code or a symbol of the filter ("OU"), a short one a name ("com").
    if (!text.contains(QRegularExpression(QStringLiteral("\\s"))))
        return text.contains(accented) && text != text.toUpper();
    if (text.contains(accented)) return true;
    static const QRegularExpression separators(QStringLiteral("[^\\w]+"));
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts))
        if (!word.contains(u'_') && smallWords.contains(word.toLower())) return true;
    return false;
}

// Portuguese texts of the code that never reach a window, a box, a report or an export.
const QSet<QString> kNeverShown = {
    // The technical details copied for the support team, in the one form their tools read.
    QStringLiteral("****** Mensagem Técnica ******"),
    // The chart's tooltip is built from it with the chart's title, and that text has its line
    // ("Consumo mensal de %1 a %2").
    QStringLiteral("%1 de %2 a %3"),
    // What a failed call leaves for the host in the application's error property: the host
    // shows it as it is, and these come before any language was handed over or stand for an
    // error that has no text.
    QStringLiteral("O módulo Solicitação de Compra precisa de uma QApplication criada pelo programa que o "
                   "carrega."),
    QStringLiteral("Erro sem descrição no módulo Solicitação de Compra."),
    QStringLiteral("Erro desconhecido no módulo Solicitação de Compra."),
};

TEST(CatalogueTest, EveryPortugueseTextOfTheCodeHasItsLine) {
    const QStringList portuguese = ui::catalogueTexts(1);
    ASSERT_FALSE(portuguese.isEmpty());
    auto inSomeLine = [&](const QString& piece) {
        for (const QString& text : portuguese)
            if (text.contains(piece)) return true;
        return false;
    };
    QStringList missing;
    int checked = 0;
    for (const char* folder : kShownFolders) {
        const QString root = QStringLiteral(SOLICITACAO_SOURCE_DIR "/") + QLatin1String(folder);
        QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            for (const Literal& l : literalsOf(QString::fromUtf8(file.readAll()))) {
                if (!isPortugueseText(l.text) || kNeverShown.contains(l.text)) continue;
                ++checked;
                // A piece of a built text is found inside the line of the whole, where the
                // computed parts are its %1, %2...
                const bool known = l.piece ? inSomeLine(l.text.trimmed()) : ui::inCatalogue(l.text);
                if (!known)
                    missing << QStringLiteral("%1:%2: %3\"%4\"")
                                   .arg(QString(path).remove(QStringLiteral(SOLICITACAO_SOURCE_DIR "/")))
                                   .arg(l.line)
                                   .arg(l.piece ? QStringLiteral("piece ") : QString(),
                                        QString(l.text).replace(u'\n', QStringLiteral("\\n")));
            }
        }
    }
    // The scan itself must see the texts it is there for.
    EXPECT_GT(checked, 200);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " texts without a line in the catalogue:\n"
                                   << missing.join(u'\n').toStdString();
}

// The scan's own rules, on the kinds of literal the code holds.
TEST(CatalogueTest, TheScanTellsTextsFromStatementsAndPieces) {
    struct Case {
        const char* code;
        QStringList texts;
        std::vector<bool> pieces;
    };
    const Case cases[] = {
        {R"(m(QStringLiteral("Deseja excluir" " o registro?"), x);)",
         {"Deseja excluir o registro?"},
         {false}},
        {R"(t = QStringLiteral("Almoxarifado ") + a + QStringLiteral(" inativo!"); // "não")",
         {"Almoxarifado ", " inativo!"},
         {true, true}},
        {R"(c = 'x'; /* "comentário" */ s = "linha\n\"dois\"";)", {"linha\n\"dois\""}, {false}},
        {"#include \"a/b.h\"\nf(QStringLiteral(\"%1 de %2\").arg(a, b));", {"%1 de %2"}, {false}},
        {R"(e = QStringLiteral("Item %1 vazio.").arg(f(i), 2) + dica; d = QStringLiteral(" Informe."); x = u'"';)",
         {"Item %1 vazio.", " Informe."},
         {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<Literal> found = literalsOf(QString::fromUtf8(c.code));
        QStringList texts;
        std::vector<bool> pieces;
        for (const Literal& l : found) {
            texts << l.text;
            pieces.push_back(l.piece);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(pieces, c.pieces);
    }
    EXPECT_TRUE(isPortugueseText(QStringLiteral("Nenhum campo foi selecionado !")));
    EXPECT_TRUE(isPortugueseText(QStringLiteral("Data/hora do servidor é muito diferente")));
    EXPECT_TRUE(isPortugueseText(QStringLiteral("%1 de %2")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("SELECT NOME FROM DUDEV_MAT.MATERIAL")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("   AND a.codigo_almoxarifado = :codigo")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("consumo_mes_atual,")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("not a comparison")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("^[A-Za-z_]+$")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("T.\"Descrição\", T.\"Objeto de Custo\"")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("CÓDIGO")));
    EXPECT_FALSE(isPortugueseText(QStringLiteral("ou")));
    EXPECT_TRUE(isPortugueseText(QStringLiteral("Período")));
}

// A line keeps in Spanish and English the arguments of its Portuguese text, and an accelerator
// where the Portuguese has one: a lost %2 drops data from the message, a lost & the Alt key.
TEST(CatalogueTest, EveryLineKeepsItsArgumentsAndAcceleratorInEachLanguage) {
    static const QRegularExpression argument(QStringLiteral("%L?([1-9])"));
    static const QRegularExpression accelerator(QStringLiteral("&[^&\\s]"));
    auto arguments = [](const QString& text) {
        QStringList out;
        for (auto it = argument.globalMatch(text); it.hasNext();) out << it.next().captured(1);
        out.sort();
        return out;
    };
    const QStringList portuguese = ui::catalogueTexts(1);
    for (const int language : {2, 3}) {
        const QStringList other = ui::catalogueTexts(language);
        ASSERT_EQ(other.size(), portuguese.size());
        for (qsizetype k = 0; k < portuguese.size(); ++k) {
            const QString& pt = portuguese[k];
            const QString& text = other[k];
            SCOPED_TRACE(pt.toStdString());
            EXPECT_FALSE(text.isEmpty()) << "language " << language;
            if (text.isEmpty()) continue;
            EXPECT_EQ(arguments(text), arguments(pt)) << text.toStdString();
            EXPECT_EQ(text.count(accelerator), pt.count(accelerator)) << text.toStdString();
        }
    }
}

}  // namespace
