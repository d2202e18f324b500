#pragma once

#include <QString>

namespace db {

// The escape character a statement names to have a LIKE value matched literally ("LIKE :p ESCAPE
// '\'"). Only a caller's own statement asks for it (the first-generation lookup follows it); the
// windows' own searches leave the person's "%" and "_" as wildcards.
inline constexpr QChar kLikeEscape = QLatin1Char('\\');

// A text to be matched literally by a LIKE with ESCAPE '\': the escape character, "%" and "_"
// typed by a person match only themselves.
inline QString escapeLike(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == kLikeEscape || c == QLatin1Char('%') || c == QLatin1Char('_')) out += kLikeEscape;
        out += c;
    }
    return out;
}

}  // namespace db
