#pragma once

#include <QString>

namespace db {

// The escape character of every LIKE the windows build: written as "LIKE :p ESCAPE '\'".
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
