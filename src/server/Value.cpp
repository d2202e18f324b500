/*
 * Converts tagged values between integer, real, text, blob and date, and keeps the named binds
 * that carry them. The type is the index of the variant's alternative, so ValueType and Storage
 * must list their members in the same order. Dates given to Value::date pass through
 * normalizeDateText, and reals leave as text through formatNumber. The getters either convert or
 * throw ConversionError, with NULL reading as zero or empty text in the scalar ones.
 */
#include "server/Value.h"

#include <QDate>
#include <QTime>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "server/Errors.h"

namespace server {

namespace {
// Binds uses this for both storing and finding, so ":id", "Id" and "ID" share one key. Case is
// mapped byte by byte, and a single leading colon is dropped.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!out.empty() && out.front() == ':') out.erase(0, 1);
    return out;
}

const char* typeName(ValueType t) {
    switch (t) {
        case ValueType::Null:
            return "null";
        case ValueType::Integer:
            return "integer";
        case ValueType::Real:
            return "number";
        case ValueType::Text:
            return "text";
        case ValueType::Blob:
            return "binary";
        case ValueType::Date:
            return "date";
    }
    return "value";
}

// An empty piece is not a number, hence the final test.
bool allDigits(std::string_view s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return !s.empty();
}
}  // namespace

std::optional<std::string> normalizeDateText(std::string_view text) {
    // The length check comes first because the fixed positions read below rely on it.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    if (!allDigits(text.substr(0, 4)) || !allDigits(text.substr(5, 2)) || !allDigits(text.substr(8, 2)))
        return std::nullopt;
    // The pieces hold two or four digits and nothing else by now, so stoi can neither throw nor
    // overflow.
    int y = std::stoi(std::string(text.substr(0, 4)));
    int m = std::stoi(std::string(text.substr(5, 2)));
    int d = std::stoi(std::string(text.substr(8, 2)));
    // Refuses days the calendar lacks: 2023-02-29 fails, 2024-02-29 passes.
    if (!QDate::isValid(y, m, d)) return std::nullopt;
    if (text.size() == 10) return std::string(text) + " 00:00:00";
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    if (!allDigits(text.substr(11, 2)) || !allDigits(text.substr(14, 2)) || !allDigits(text.substr(17, 2)))
        return std::nullopt;
    int h = std::stoi(std::string(text.substr(11, 2)));
    int mi = std::stoi(std::string(text.substr(14, 2)));
    int s = std::stoi(std::string(text.substr(17, 2)));
    // The hour stops at 23 and the second at 59, so 24:00:00 is refused.
    if (!QTime::isValid(h, mi, s)) return std::nullopt;
    return std::string(text);
}

// Checks the shape alone, not the calendar: a month of 13 passes here but not in
// normalizeDateText.
bool isStoredDateText(std::string_view text) {
    if (text.size() != 19) return false;
    for (std::size_t i = 0; i < 19; ++i) {
        const char c = text[i];
        const bool sep = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (sep) {
            const char want = i == 10 ? ' ' : (i < 10 ? '-' : ':');
            if (c != want) return false;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string formatNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Below 1e18 a whole value fits a long long exactly, so 3.0 prints as "3" and negative zero as
    // "0".
    if (v == std::trunc(v) && std::fabs(v) < 1e18) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        return buf;
    }
    // Shortest round-trip form, then spelled out without an exponent.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out(buf, res.ptr);
    // Zeros are trimmed only behind a point; without this test 1e18 would lose its own zeros.
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    return out;
}

Value Value::date(std::string_view text) {
    auto normalized = normalizeDateText(text);
    if (!normalized)
        throw ConversionError("'" + std::string(text) +
                              "' is not a valid date (YYYY-MM-DD or YYYY-MM-DD HH:MM:SS)");
    return Value(Storage(DateTime{*normalized}));
}

std::int64_t Value::asInteger() const {
    switch (type()) {
        case ValueType::Null:
            return 0;
        case ValueType::Integer:
            return std::get<std::int64_t>(storage_);
        case ValueType::Real: {
            double d = std::get<double>(storage_);
            // The bound lies just under the largest 64-bit integer (about 9.22e18), so llround
            // cannot overflow. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                throw ConversionError("number out of integer range");
            return static_cast<std::int64_t>(std::llround(d));
        }
        case ValueType::Text: {
            const std::string& s = std::get<std::string>(storage_);
            std::int64_t out = 0;
            auto res = std::from_chars(s.data(), s.data() + s.size(), out);
            // Text that is wholly an integer is taken directly, which keeps all its digits; going
            // through a double would lose precision above 2^53.
            if (res.ec == std::errc() && res.ptr == s.data() + s.size()) return out;
            // The rest goes by way of asReal, so " 12 " gives 12 and "2.6" gives 3. The catch
            // rewords the error to speak of an integer and quote the original text.
            try {
                return Value::real(Value::text(s).asReal()).asInteger();
            } catch (const ConversionError&) {
                throw ConversionError("'" + s + "' is not a valid integer");
            }
        }
        default:
            break;
    }
    throw ConversionError(std::string("a ") + typeName(type()) + " value is not a valid integer");
}

double Value::asReal() const {
    switch (type()) {
        case ValueType::Null:
            return 0.0;
        case ValueType::Integer:
            return static_cast<double>(std::get<std::int64_t>(storage_));
        case ValueType::Real:
            return std::get<double>(storage_);
        case ValueType::Text: {
            std::string s = std::get<std::string>(storage_);
            std::size_t b = s.find_first_not_of(' ');
            std::size_t e = s.find_last_not_of(' ');
            // Only spaces are trimmed. Text made of nothing but spaces stays as it is and fails in
            // the parse below.
            if (b != std::string::npos) s = s.substr(b, e - b + 1);
            double out = 0;
            const char* first = s.data();
            // from_chars does not accept a leading plus, so it is stepped over.
            if (!s.empty() && s.front() == '+') ++first;
            auto res = std::from_chars(first, s.data() + s.size(), out);
            // The parse must reach the end of the text: "12abc" is refused, not read as 12.
            if (!s.empty() && res.ec == std::errc() && res.ptr == s.data() + s.size()) return out;
            throw ConversionError("'" + std::get<std::string>(storage_) + "' is not a valid number");
        }
        default:
            break;
    }
    throw ConversionError(std::string("a ") + typeName(type()) + " value is not a valid number");
}

std::string Value::asText() const {
    switch (type()) {
        case ValueType::Null:
            return {};
        case ValueType::Integer:
            return std::to_string(std::get<std::int64_t>(storage_));
        case ValueType::Real:
            return formatNumber(std::get<double>(storage_));
        case ValueType::Text:
            return std::get<std::string>(storage_);
        case ValueType::Blob: {
            // The bytes are copied as they are, with no decoding or hex form.
            const Blob& b = std::get<Blob>(storage_);
            return std::string(b.begin(), b.end());
        }
        case ValueType::Date:
            return std::get<DateTime>(storage_).text;
    }
    return {};
}

// Converts nothing. The reference points into this value, so it must not outlive it or a new
// assignment to it.
const Blob& Value::asBlob() const {
    if (type() != ValueType::Blob)
        throw ConversionError(std::string("a ") + typeName(type()) + " value is not binary");
    return std::get<Blob>(storage_);
}

const DateTime& Value::asDate() const {
    if (type() != ValueType::Date)
        throw ConversionError(std::string("a ") + typeName(type()) + " value is not a date");
    return std::get<DateTime>(storage_);
}

// A second value for the same name replaces the first. Returning the object lets calls be chained.
Binds& Binds::set(std::string_view name, Value v) {
    values_[upper(name)] = std::move(v);
    return *this;
}

// A null pointer means the name was not bound; a name bound to NULL gives a pointer to a null
// Value. The pointer refers to the map's own entry.
const Value* Binds::find(std::string_view name) const {
    auto it = values_.find(upper(name));
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace server
