#include "server/OracleFunctions.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/SequenceStore.h"
#include "server/Session.h"

namespace server {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading arguments

// Oracle has no empty text: '' is NULL, whatever path it took into the engine.
bool isNull(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

bool isNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

std::string_view textOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

std::string_view blobOf(sqlite3_value* v) {
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view stripBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A text that reads as a decimal number (blanks around it allowed, as Oracle's implicit
// conversion does). Hexadecimal, "inf" and "nan" are not numbers here.
std::optional<double> parseNumber(std::string_view s) {
    s = stripBlanks(s);
    if (s.empty()) return std::nullopt;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    std::string copy(s.front() == '+' ? s.substr(1) : s);
    return std::strtod(copy.c_str(), nullptr);
}

// A numeric argument: numbers as they are, texts that read as numbers converted.
std::optional<double> numberOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        case SQLITE_TEXT:
            return parseNumber(textOf(v));
        default:
            return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Numbers as Oracle writes them

// A number spelled out in decimal: sign, integer digits without leading zeros, fraction digits.
struct Decimal {
    bool negative = false;
    std::string whole;     // "" for zero
    std::string fraction;  // without trailing zeros
};

Decimal decimalOf(std::int64_t v) {
    Decimal d;
    d.negative = v < 0;
    // Through the unsigned type so that the smallest integer has a magnitude too.
    std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (magnitude != 0) d.whole = std::to_string(magnitude);
    return d;
}

// The shortest decimal that reads back as the same double, so 0.1 stays 0.1 and digit-based
// rounding and truncation behave as they would on Oracle's decimal numbers.
Decimal decimalOf(double v) {
    Decimal d;
    if (v == 0 || !std::isfinite(v)) return d;
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    if (!s.empty() && s.front() == '-') {
        d.negative = true;
        s.remove_prefix(1);
    }
    const auto dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    d.whole = whole;
    d.fraction = fraction;
    return d;
}

bool isZero(const Decimal& d) { return d.whole.empty() && d.fraction.empty(); }

// Rounds half away from zero to the given number of fraction digits (Oracle's rounding).
Decimal roundDecimal(Decimal d, std::size_t digits) {
    if (d.fraction.size() <= digits) return d;
    const bool up = d.fraction[digits] >= '5';
    d.fraction.resize(digits);
    if (up) {
        std::string all = d.whole + d.fraction;
        std::size_t i = all.size();
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                break;
            }
        }
        if (all.empty() || (i == 0 && all[0] == '0')) all.insert(all.begin(), '1');
        const std::size_t wholeSize = all.size() - d.fraction.size();
        d.whole = all.substr(0, wholeSize);
        d.fraction = all.substr(wholeSize);
    }
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    while (!d.whole.empty() && d.whole.front() == '0') d.whole.erase(d.whole.begin());
    if (isZero(d)) d.negative = false;
    return d;
}

// Oracle's text of a number: no exponent, no leading zero before the point (0.5 is ".5"),
// no trailing zeros (2.0 is "2").
std::string oracleText(const Decimal& d) {
    if (isZero(d)) return "0";
    std::string out = d.negative ? "-" : "";
    out += d.whole;
    if (!d.fraction.empty()) out += "." + d.fraction;
    return out;
}

std::string oracleNumberText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "~" : "-~";
    return oracleText(decimalOf(v));
}

// The text an Oracle function sees when handed this value; nullopt for NULL.
std::optional<std::string> textValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return oracleText(decimalOf(static_cast<std::int64_t>(sqlite3_value_int64(v))));
        case SQLITE_FLOAT:
            return oracleNumberText(sqlite3_value_double(v));
        case SQLITE_BLOB:
            return std::string(blobOf(v));
        default: {
            std::string_view t = textOf(v);
            if (t.empty()) return std::nullopt;
            return std::string(t);
        }
    }
}

// Whole numbers go back as integers (the engine's numbers keep integers integral).
void resultNumber(sqlite3_context* ctx, double v) {
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15) {
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    } else {
        sqlite3_result_double(ctx, v);
    }
}

void resultNumber(sqlite3_context* ctx, const Decimal& d) {
    if (d.fraction.empty() && d.whole.size() <= 18) {
        std::int64_t v = d.whole.empty() ? 0 : std::stoll(d.whole);
        sqlite3_result_int64(ctx, d.negative ? -v : v);
        return;
    }
    resultNumber(ctx, std::strtod(oracleText(d).c_str(), nullptr));
}

void resultText(sqlite3_context* ctx, const std::string& s) {
    if (s.empty()) {
        sqlite3_result_null(ctx);  // Oracle: an empty text is NULL
    } else {
        sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
}

void resultError(sqlite3_context* ctx, const std::string& message) {
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

bool checkArgs(sqlite3_context* ctx, int argc, int min, int max, const char* name) {
    if (argc >= min && (max < 0 || argc <= max)) return true;
    std::string expected = min == max ? std::to_string(min)
                           : max < 0  ? "at least " + std::to_string(min)
                                      : std::to_string(min) + " to " + std::to_string(max);
    resultError(ctx, std::string("wrong number of arguments to function ") + name + ": " +
                         std::to_string(argc) + " given, " + expected + " expected");
    return false;
}

std::string quoted(std::string_view s) {
    constexpr std::size_t kMax = 60;
    std::string out = "'" + std::string(s.substr(0, kMax));
    if (s.size() > kMax) out += "...";
    return out + "'";
}

// The argument as it would appear in a message.
std::string describe(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_BLOB:
            return "a binary value";
        case SQLITE_TEXT:
            return quoted(textOf(v));
        default:
            return *textValue(v);
    }
}

// ---------------------------------------------------------------------------------------------
// Dates in the stored form

struct Date {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// "YYYY-MM-DD HH:MM:SS" (the stored form) or "YYYY-MM-DD", a real calendar date and time.
std::optional<Date> parseDate(std::string_view s) {
    if (s.size() != 19 && s.size() != 10) return std::nullopt;
    auto digits = [&](std::size_t pos, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    Date d;
    if (!digits(0, 4, d.year) || s[4] != '-' || !digits(5, 2, d.month) || s[7] != '-' || !digits(8, 2, d.day))
        return std::nullopt;
    if (s.size() == 19) {
        if (s[10] != ' ' || !digits(11, 2, d.hour) || s[13] != ':' || !digits(14, 2, d.minute) ||
            s[16] != ':' || !digits(17, 2, d.second))
            return std::nullopt;
    }
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) ||
        d.hour > 23 || d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

std::optional<Date> dateOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
    return parseDate(textOf(v));
}

std::string storedText(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return buf;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Characters (UTF-8) for SUBSTR, LENGTH and the trimming functions

// Byte offsets where each character starts, plus the end. A byte that does not start a valid
// sequence counts as one character, so broken input is cut rather than rejected.
std::vector<std::size_t> charStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    starts.reserve(s.size() + 1);
    std::size_t i = 0;
    while (i < s.size()) {
        starts.push_back(i);
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + n > s.size()) n = 1;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
        i += n;
    }
    starts.push_back(s.size());
    return starts;
}

// ---------------------------------------------------------------------------------------------
// The functions

void fnNvl(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, "NVL")) return;
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

// DECODE's equality: NULL matches NULL; numbers compare as numbers, also against a text that
// reads as a number; texts compare exactly.
bool decodeEquals(sqlite3_value* a, sqlite3_value* b) {
    const bool aNull = isNull(a), bNull = isNull(b);
    if (aNull || bNull) return aNull && bNull;
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    if (isNumber(a) || isNumber(b)) {
        if (ta == SQLITE_BLOB || tb == SQLITE_BLOB) return false;
        const auto x = numberOf(a), y = numberOf(b);
        return x && y && *x == *y;
    }
    if (ta != tb) return false;
    return ta == SQLITE_BLOB ? blobOf(a) == blobOf(b) : textOf(a) == textOf(b);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 3, -1, "DECODE")) return;
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (decodeEquals(argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    if (i < argc) {
        sqlite3_result_value(ctx, argv[i]);  // the default
    } else {
        sqlite3_result_null(ctx);
    }
}

void truncDate(sqlite3_context* ctx, Date d, sqlite3_value* fmtArg) {
    std::string fmt = "DD";
    if (fmtArg) {
        if (isNull(fmtArg)) return sqlite3_result_null(ctx);
        fmt = upperAscii(stripBlanks(textOf(fmtArg)));
    }
    if (fmt == "YEAR" || fmt == "YYYY" || fmt == "YY" || fmt == "Y" || fmt == "YYY" || fmt == "SYYYY" ||
        fmt == "SYEAR") {
        d.month = 1;
        d.day = 1;
    } else if (fmt == "MONTH" || fmt == "MON" || fmt == "MM" || fmt == "RM") {
        d.day = 1;
    } else if (fmt == "DD" || fmt == "DDD" || fmt == "J") {
    } else if (fmt == "HH" || fmt == "HH12" || fmt == "HH24") {
        d.minute = d.second = 0;
        return resultText(ctx, storedText(d));
    } else if (fmt == "MI") {
        d.second = 0;
        return resultText(ctx, storedText(d));
    } else {
        return resultError(ctx, "TRUNC: date format not recognized: " + quoted(textOf(fmtArg)));
    }
    d.hour = d.minute = d.second = 0;
    resultText(ctx, storedText(d));
}

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 2, "TRUNC")) return;
    sqlite3_value* x = argv[0];
    if (isNull(x)) return sqlite3_result_null(ctx);
    if (auto d = dateOf(x)) return truncDate(ctx, *d, argc > 1 ? argv[1] : nullptr);

    const auto value = numberOf(x);
    if (!value) return resultError(ctx, "TRUNC: " + describe(x) + " is neither a date nor a number");
    std::int64_t places = 0;
    if (argc > 1) {
        if (isNull(argv[1])) return sqlite3_result_null(ctx);
        const auto p = numberOf(argv[1]);
        if (!p)
            return resultError(ctx, "TRUNC: the number of digits must be a number, not " + describe(argv[1]));
        places = static_cast<std::int64_t>(std::clamp(std::trunc(*p), -400.0, 400.0));
    }
    Decimal d = sqlite3_value_type(x) == SQLITE_INTEGER
                    ? decimalOf(static_cast<std::int64_t>(sqlite3_value_int64(x)))
                    : decimalOf(*value);
    if (places >= 0) {
        if (d.fraction.size() > static_cast<std::size_t>(places))
            d.fraction.resize(static_cast<std::size_t>(places));
        while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    } else {
        d.fraction.clear();
        const auto cut = static_cast<std::size_t>(-places);
        if (cut >= d.whole.size()) {
            d.whole.clear();
        } else {
            std::fill(d.whole.end() - static_cast<std::ptrdiff_t>(cut), d.whole.end(), '0');
        }
    }
    if (isZero(d)) d.negative = false;
    resultNumber(ctx, d);
}

std::optional<Date> dateArg(sqlite3_context* ctx, sqlite3_value* v, const char* name) {
    auto d = dateOf(v);
    if (!d) resultError(ctx, std::string(name) + ": " + describe(v) + " is not a date");
    return d;
}

void fnAddMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, "ADD_MONTHS")) return;
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    auto d = dateArg(ctx, argv[0], "ADD_MONTHS");
    if (!d) return;
    const auto n = numberOf(argv[1]);
    if (!n)
        return resultError(ctx,
                           "ADD_MONTHS: the number of months must be a number, not " + describe(argv[1]));
    const double months = std::trunc(*n);
    const double index = static_cast<double>(d->year) * 12 + (d->month - 1) + months;
    if (index < 12 || index > 9999.0 * 12 + 11)
        return resultError(ctx, "ADD_MONTHS: the result is out of range");
    const auto target = static_cast<std::int64_t>(index);
    // Oracle: the last day of a month maps to the last day of the target month, and a day the
    // target month does not have becomes its last day.
    const bool wasLastDay = d->day == daysInMonth(d->year, d->month);
    d->year = static_cast<int>(target / 12);
    d->month = static_cast<int>(target % 12) + 1;
    const int last = daysInMonth(d->year, d->month);
    if (wasLastDay || d->day > last) d->day = last;
    resultText(ctx, storedText(*d));
}

void fnLastDay(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 1, "LAST_DAY")) return;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    auto d = dateArg(ctx, argv[0], "LAST_DAY");
    if (!d) return;
    d->day = daysInMonth(d->year, d->month);
    resultText(ctx, storedText(*d));
}

// TO_CHAR of a date with a picture made of YYYY, YY, MM, DD, HH24, HH/HH12, MI, SS, punctuation
// and "quoted text".
void toCharDate(sqlite3_context* ctx, const Date& d, std::string_view fmt) {
    const std::string upper = upperAscii(fmt);
    std::string out;
    char buf[16];
    auto put = [&](int v, int width) {
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        out += buf;
    };
    std::size_t i = 0;
    while (i < upper.size()) {
        const std::string_view rest = std::string_view(upper).substr(i);
        if (rest.starts_with("YYYY")) {
            put(d.year, 4);
            i += 4;
        } else if (rest.starts_with("HH24")) {
            put(d.hour, 2);
            i += 4;
        } else if (rest.starts_with("HH12")) {
            put(d.hour % 12 == 0 ? 12 : d.hour % 12, 2);
            i += 4;
        } else if (rest.starts_with("YY")) {
            put(d.year % 100, 2);
            i += 2;
        } else if (rest.starts_with("MM")) {
            put(d.month, 2);
            i += 2;
        } else if (rest.starts_with("DD")) {
            put(d.day, 2);
            i += 2;
        } else if (rest.starts_with("HH")) {
            put(d.hour % 12 == 0 ? 12 : d.hour % 12, 2);
            i += 2;
        } else if (rest.starts_with("MI")) {
            put(d.minute, 2);
            i += 2;
        } else if (rest.starts_with("SS")) {
            put(d.second, 2);
            i += 2;
        } else if (std::strchr(" /-:.,;", upper[i]) != nullptr) {
            out += fmt[i++];
        } else if (upper[i] == '"') {
            const auto close = fmt.find('"', i + 1);
            if (close == std::string_view::npos)
                return resultError(ctx, "TO_CHAR: unterminated quoted text in date format " + quoted(fmt));
            out += fmt.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            return resultError(ctx, "TO_CHAR: date format not recognized: " + quoted(fmt));
        }
    }
    resultText(ctx, out);
}

// TO_CHAR of a number with a picture of 0 and 9 digits, an optional decimal point (D or .),
// group separators (G or ,) and an optional FM prefix. The first position holds the sign (blank
// for positive numbers); a number too wide for the picture comes out as '#'s, as in Oracle.
void toCharNumber(sqlite3_context* ctx, const Decimal& value, std::string_view fmtText) {
    std::string fmt = upperAscii(stripBlanks(fmtText));
    bool fillMode = false;
    if (fmt.starts_with("FM")) {
        fillMode = true;
        fmt.erase(0, 2);
    }
    std::string whole, fraction;  // picture characters before and after the decimal point
    bool seenPoint = false;
    for (char c : fmt) {
        if (c == '0' || c == '9') {
            (seenPoint ? fraction : whole) += c;
        } else if ((c == 'G' || c == ',') && !seenPoint) {
            whole += ',';
        } else if ((c == 'D' || c == '.') && !seenPoint) {
            seenPoint = true;
        } else {
            return resultError(ctx, "TO_CHAR: number format not recognized: " + quoted(fmtText));
        }
    }
    const auto wholeDigits =
        static_cast<std::size_t>(std::count_if(whole.begin(), whole.end(), [](char c) { return c != ','; }));
    if (wholeDigits + fraction.size() == 0)
        return resultError(ctx, "TO_CHAR: number format not recognized: " + quoted(fmtText));

    const Decimal d = roundDecimal(value, fraction.size());
    if (d.whole.size() > wholeDigits) return resultText(ctx, std::string(fmt.size() + 1, '#'));

    // Integer part, right to left. Zeros are printed from the leftmost '0' of the picture on; a
    // zero value with no fraction still shows one digit.
    const auto firstZero = whole.find('0');
    const bool showZero = d.whole.empty() && fraction.empty();
    std::string body(whole.size(), ' ');
    std::size_t digitsLeft = d.whole.size();
    std::size_t digitPositionsSeen = 0;
    bool printedLeft = false;  // a digit is printed somewhere left of this separator
    for (std::size_t k = whole.size(); k-- > 0;) {
        if (whole[k] == ',') continue;
        ++digitPositionsSeen;
        if (digitsLeft > 0) {
            body[k] = d.whole[--digitsLeft];
        } else if (firstZero != std::string::npos && k >= firstZero) {
            body[k] = '0';
        } else if (showZero && digitPositionsSeen == 1) {
            body[k] = '0';
        }
    }
    for (std::size_t k = 0; k < whole.size(); ++k) {
        if (whole[k] != ',') {
            printedLeft = printedLeft || body[k] != ' ';
        } else if (printedLeft) {
            body[k] = ',';
        }
    }
    std::string frac;
    if (seenPoint) {
        frac = ".";
        std::string digits = d.fraction;
        digits.resize(fraction.size(), '0');
        if (fillMode) {
            // FM drops trailing zeros held by '9' positions.
            while (!digits.empty() && digits.back() == '0' && fraction[digits.size() - 1] == '9')
                digits.pop_back();
        }
        frac += digits;
    }
    std::string out = " " + body + frac;
    if (d.negative) {
        const auto first = out.find_first_not_of(' ');
        out[(first == std::string::npos ? out.size() : first) - 1] = '-';
    }
    if (fillMode) out.erase(0, out.find_first_not_of(' '));
    resultText(ctx, out);
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 2, "TO_CHAR")) return;
    sqlite3_value* x = argv[0];
    if (isNull(x)) return sqlite3_result_null(ctx);
    if (argc == 1) {
        auto text = textValue(x);
        return text ? resultText(ctx, *text) : sqlite3_result_null(ctx);
    }
    if (isNull(argv[1])) return sqlite3_result_null(ctx);
    const std::string_view fmt = textOf(argv[1]);
    if (auto d = dateOf(x)) return toCharDate(ctx, *d, fmt);
    if (sqlite3_value_type(x) == SQLITE_INTEGER)
        return toCharNumber(ctx, decimalOf(static_cast<std::int64_t>(sqlite3_value_int64(x))), fmt);
    const auto n = numberOf(x);
    if (!n) return resultError(ctx, "TO_CHAR: " + describe(x) + " is neither a date nor a number");
    toCharNumber(ctx, decimalOf(*n), fmt);
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <bool Upper>
void caseMap(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 1, Upper ? "UPPER" : "LOWER")) return;
    auto text = textValue(argv[0]);
    if (!text) return sqlite3_result_null(ctx);
    if (isAscii(*text)) {
        for (char& c : *text)
            c = static_cast<char>(Upper ? std::toupper(static_cast<unsigned char>(c))
                                        : std::tolower(static_cast<unsigned char>(c)));
        return resultText(ctx, *text);
    }
    const QString s = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    resultText(ctx, (Upper ? s.toUpper() : s.toLower()).toStdString());
}

enum class TrimSide { Both, Left, Right };

template <TrimSide Side>
void trimFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const char* name = Side == TrimSide::Both ? "TRIM" : Side == TrimSide::Left ? "LTRIM" : "RTRIM";
    if (!checkArgs(ctx, argc, 1, 2, name)) return;
    auto text = textValue(argv[0]);
    if (!text) return sqlite3_result_null(ctx);
    std::string set = " ";
    if (argc > 1) {
        auto s = textValue(argv[1]);
        if (!s) return sqlite3_result_null(ctx);
        set = *s;
    }
    const std::string_view s = *text;
    const auto starts = charStarts(s);
    const auto setStarts = charStarts(set);
    auto inSet = [&](std::size_t k) {
        const std::string_view ch = s.substr(starts[k], starts[k + 1] - starts[k]);
        for (std::size_t j = 0; j + 1 < setStarts.size(); ++j)
            if (std::string_view(set).substr(setStarts[j], setStarts[j + 1] - setStarts[j]) == ch)
                return true;
        return false;
    };
    std::size_t first = 0, last = starts.size() - 1;  // characters [first, last)
    if (Side != TrimSide::Right)
        while (first < last && inSet(first)) ++first;
    if (Side != TrimSide::Left)
        while (last > first && inSet(last - 1)) --last;
    resultText(ctx, std::string(s.substr(starts[first], starts[last] - starts[first])));
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 3, "SUBSTR")) return;
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return sqlite3_result_null(ctx);
    auto text = textValue(argv[0]);
    const auto pos = numberOf(argv[1]);
    if (!pos) return resultError(ctx, "SUBSTR: the position must be a number, not " + describe(argv[1]));
    std::optional<double> len;
    if (argc > 2) {
        len = numberOf(argv[2]);
        if (!len) return resultError(ctx, "SUBSTR: the length must be a number, not " + describe(argv[2]));
    }
    const std::string_view s = *text;
    const auto starts = charStarts(s);
    const auto count = static_cast<double>(starts.size() - 1);
    double start = std::trunc(*pos);
    if (start == 0) start = 1;  // Oracle counts position 0 as 1
    if (start < 0) start = count + start + 1;
    if (start < 1 || start > count) return sqlite3_result_null(ctx);
    double take = count - start + 1;
    if (len) {
        const double l = std::trunc(*len);
        if (l < 1) return sqlite3_result_null(ctx);
        take = std::min(take, l);
    }
    const auto from = static_cast<std::size_t>(start) - 1;
    const auto to = from + static_cast<std::size_t>(take);
    resultText(ctx, std::string(s.substr(starts[from], starts[to] - starts[from])));
}

void fnLength(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 1, "LENGTH")) return;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    const auto text = textValue(argv[0]);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(charStarts(*text).size() - 1));
}

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out;
    for (int i = 0; i < argc; ++i)
        if (auto part = textValue(argv[i])) out += *part;
    resultText(ctx, out);
}

void fnSysdate(sqlite3_context* ctx, int argc, sqlite3_value**) {
    if (!checkArgs(ctx, argc, 0, 0, "SYSDATE")) return;
    resultText(ctx, static_cast<const Session*>(sqlite3_user_data(ctx))->serverNow());
}

Session& sessionOf(sqlite3_context* ctx) { return *static_cast<Session*>(sqlite3_user_data(ctx)); }

void fnUser(sqlite3_context* ctx, int argc, sqlite3_value**) {
    if (!checkArgs(ctx, argc, 0, 0, "USER")) return;
    resultText(ctx, sessionOf(ctx).user());
}

template <bool Next>
void sequenceFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const char* name = Next ? "NEXTVAL" : "CURRVAL";
    if (!checkArgs(ctx, argc, 1, 1, name)) return;
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || isNull(argv[0]))
        return resultError(ctx, std::string(name) + ": the sequence name must be a text");
    try {
        SequenceStore& store = sessionOf(ctx).sequences();
        const std::string_view seq = textOf(argv[0]);
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(Next ? store.nextval(seq) : store.currval(seq)));
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Implicit conversion and arithmetic where the translator could not tell numbers from dates

constexpr std::string_view kInvalidNumber = "ORA-01722: invalid number";

// What an operand holds once Oracle's implicit conversion has been applied to it.
struct Operand {
    enum class Kind { Null, Integer, Real, Date, Invalid };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    Date date;
    double number() const { return kind == Kind::Integer ? static_cast<double>(integer) : real; }
};

// A number where one is needed: numbers as they are, a text that reads as a number converted.
Operand numericOperand(sqlite3_value* v) {
    Operand o;
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return o;
        case SQLITE_INTEGER:
            o.kind = Operand::Kind::Integer;
            o.integer = sqlite3_value_int64(v);
            return o;
        case SQLITE_FLOAT:
            o.kind = Operand::Kind::Real;
            o.real = sqlite3_value_double(v);
            return o;
        case SQLITE_TEXT: {
            if (isNull(v)) return o;
            const auto n = parseNumber(textOf(v));
            if (!n) {
                o.kind = Operand::Kind::Invalid;
            } else if (*n == std::trunc(*n) && std::fabs(*n) < 9.0e15) {
                o.kind = Operand::Kind::Integer;
                o.integer = static_cast<std::int64_t>(*n);
            } else {
                o.kind = Operand::Kind::Real;
                o.real = *n;
            }
            return o;
        }
        default:
            o.kind = Operand::Kind::Invalid;
            return o;
    }
}

// An operand of + or -: a date in the stored form (a DATE column, a date bound or computed), or
// a number as above.
Operand arithmeticOperand(sqlite3_value* v) {
    if (auto d = dateOf(v)) {
        Operand o;
        o.kind = Operand::Kind::Date;
        o.date = *d;
        return o;
    }
    return numericOperand(v);
}

void resultOperand(sqlite3_context* ctx, const Operand& o) {
    if (o.kind == Operand::Kind::Integer) return sqlite3_result_int64(ctx, o.integer);
    sqlite3_result_double(ctx, o.real);
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 1, "TO_NUMBER")) return;
    const Operand o = numericOperand(argv[0]);
    if (o.kind == Operand::Kind::Invalid) return resultError(ctx, std::string(kInvalidNumber));
    if (o.kind == Operand::Kind::Null) return sqlite3_result_null(ctx);
    resultOperand(ctx, o);
}

void fnDivisor(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 1, "division")) return;
    const Operand o = numericOperand(argv[0]);
    if (o.kind == Operand::Kind::Invalid) return resultError(ctx, std::string(kInvalidNumber));
    if (o.kind == Operand::Kind::Null) return sqlite3_result_null(ctx);
    if (o.number() == 0) return resultError(ctx, "ORA-01476: divisor is equal to zero");
    resultOperand(ctx, o);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    Date d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

std::int64_t secondsOf(const Date& d) {
    return daysFromCivil(d.year, d.month, d.day) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
}

// A date moved by a number of days; a fraction is a part of a day, kept to the second.
void resultShiftedDate(sqlite3_context* ctx, const Date& from, double days) {
    constexpr double kMaxDays = 4.0e6;  // more than the whole range of dates
    if (!std::isfinite(days) || std::fabs(days) > kMaxDays)
        return resultError(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    const std::int64_t seconds = secondsOf(from) + std::llround(days * 86400.0);
    const std::int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t rest = seconds - day * 86400;
    Date d = civilFromDays(day);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest % 3600 / 60);
    d.second = static_cast<int>(rest % 60);
    if (d.year < 1 || d.year > 9999)
        return resultError(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    resultText(ctx, storedText(d));
}

void resultSum(sqlite3_context* ctx, const Operand& a, const Operand& b, bool add) {
    if (a.kind == Operand::Kind::Integer && b.kind == Operand::Kind::Integer) {
        std::int64_t r = 0;
        const bool overflow = add ? __builtin_add_overflow(a.integer, b.integer, &r)
                                  : __builtin_sub_overflow(a.integer, b.integer, &r);
        if (!overflow) return sqlite3_result_int64(ctx, r);
    }
    sqlite3_result_double(ctx, add ? a.number() + b.number() : a.number() - b.number());
}

// a + b and a - b with Oracle's rules: a date plus or minus a number of days is a date, a date
// minus a date is the number of days between them (with the fraction), numbers add as numbers.
template <bool Add>
void fnArithmetic(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, Add ? "+" : "-")) return;
    const Operand a = arithmeticOperand(argv[0]), b = arithmeticOperand(argv[1]);
    using K = Operand::Kind;
    if (a.kind == K::Invalid || b.kind == K::Invalid) return resultError(ctx, std::string(kInvalidNumber));
    if (a.kind == K::Null || b.kind == K::Null) return sqlite3_result_null(ctx);
    const bool aDate = a.kind == K::Date, bDate = b.kind == K::Date;
    if (Add) {
        if (aDate && bDate) return resultError(ctx, "ORA-00975: date + date not allowed");
        if (aDate) return resultShiftedDate(ctx, a.date, b.number());
        if (bDate) return resultShiftedDate(ctx, b.date, a.number());
    } else {
        if (aDate && bDate)
            return resultNumber(ctx, static_cast<double>(secondsOf(a.date) - secondsOf(b.date)) / 86400.0);
        if (aDate) return resultShiftedDate(ctx, a.date, -b.number());
        if (bDate) return resultError(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
    }
    resultSum(ctx, a, b, Add);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

struct FunctionDef {
    const char* name;
    Fn fn;
    bool pure;  // same result for the same arguments, no side effects
};

constexpr std::array<FunctionDef, 22> kFunctions = {{
    {"NVL", fnNvl, true},
    {"DECODE", fnDecode, true},
    {"TRUNC", fnTrunc, true},
    {"ADD_MONTHS", fnAddMonths, true},
    {"LAST_DAY", fnLastDay, true},
    {"TO_CHAR", fnToChar, true},
    {"UPPER", caseMap<true>, true},
    {"LOWER", caseMap<false>, true},
    {"TRIM", trimFn<TrimSide::Both>, true},
    {"LTRIM", trimFn<TrimSide::Left>, true},
    {"RTRIM", trimFn<TrimSide::Right>, true},
    {"SUBSTR", fnSubstr, true},
    {"LENGTH", fnLength, true},
    {builtin::Concat.data(), fnConcat, true},
    {builtin::ToNumber.data(), fnToNumber, true},
    {builtin::Divisor.data(), fnDivisor, true},
    {builtin::Add.data(), fnArithmetic<true>, true},
    {builtin::Subtract.data(), fnArithmetic<false>, true},
    // Time, session and sequences: never deterministic, or SQLite could evaluate them once.
    {builtin::Sysdate.data(), fnSysdate, false},
    {builtin::User.data(), fnUser, false},
    {builtin::Nextval.data(), sequenceFn<true>, false},
    {builtin::Currval.data(), sequenceFn<false>, false},
}};

}  // namespace

void registerOracleFunctions(sqlite3* db, Session& session) {
    for (const auto& f : kFunctions) {
        // Any number of arguments: the function checks the count itself, so a wrong count is
        // reported under its Oracle name instead of falling through to a SQLite built-in.
        const int flags = SQLITE_UTF8 | (f.pure ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
        const int rc =
            sqlite3_create_function_v2(db, f.name, -1, flags, &session, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DatabaseError(std::string("cannot register function ") + f.name + ": " + sqlite3_errmsg(db),
                                rc);
    }
}

}  // namespace server
