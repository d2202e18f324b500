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
#include <variant>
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

constexpr std::string_view kInvalidNumber = "ORA-01722: invalid number";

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

// ---------------------------------------------------------------------------------------------
// TRUNC and ROUND of dates. Weeks start on Sunday, as in Oracle's default territory (AMERICA),
// which is the one this engine's sessions keep (see toCharDate).

std::int64_t dayNumber(const Date& d) { return daysFromCivil(d.year, d.month, d.day); }
std::int64_t secondsOfDay(const Date& d) { return d.hour * 3600 + d.minute * 60 + d.second; }

// 0 for Sunday ... 6 for Saturday.
int weekday(const Date& d) {
    const std::int64_t w = (dayNumber(d) + 4) % 7;  // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int dayOfYear(const Date& d) { return static_cast<int>(dayNumber(d) - daysFromCivil(d.year, 1, 1)) + 1; }

Date dateAt(std::int64_t days) { return civilFromDays(days); }

Date midnight(Date d) {
    d.hour = d.minute = d.second = 0;
    return d;
}

// The units TRUNC and ROUND take for a date.
enum class DateUnit { Century, Year, Quarter, Month, Week, IsoWeek, MonthWeek, Day, Hour, Minute };

std::optional<DateUnit> dateUnit(std::string_view text) {
    const std::string f = upperAscii(stripBlanks(text));
    static const std::array<std::pair<std::string_view, DateUnit>, 27> kUnits = {{
        {"CC", DateUnit::Century}, {"SCC", DateUnit::Century}, {"SYYYY", DateUnit::Year},
        {"YYYY", DateUnit::Year},  {"YEAR", DateUnit::Year},   {"SYEAR", DateUnit::Year},
        {"YYY", DateUnit::Year},   {"YY", DateUnit::Year},     {"Y", DateUnit::Year},
        {"Q", DateUnit::Quarter},  {"MONTH", DateUnit::Month}, {"MON", DateUnit::Month},
        {"MM", DateUnit::Month},   {"RM", DateUnit::Month},    {"WW", DateUnit::Week},
        {"IW", DateUnit::IsoWeek}, {"W", DateUnit::MonthWeek}, {"DDD", DateUnit::Day},
        {"DD", DateUnit::Day},     {"J", DateUnit::Day},       {"DAY", DateUnit::Week},
        {"DY", DateUnit::Week},    {"D", DateUnit::Week},      {"HH", DateUnit::Hour},
        {"HH12", DateUnit::Hour},  {"HH24", DateUnit::Hour},   {"MI", DateUnit::Minute},
    }};
    for (const auto& [name, unit] : kUnits)
        if (f == name) return unit;
    return std::nullopt;
}

// The start of the unit holding d. `weekFromJanuary`: WW weeks start on the weekday of January 1,
// DAY / DY / D weeks on Sunday.
Date truncateDate(Date d, DateUnit unit, bool weekFromJanuary) {
    switch (unit) {
        case DateUnit::Century:
            // Oracle's centuries start with the year ending in 01.
            d.year = (d.year - 1) / 100 * 100 + 1;
            d.month = d.day = 1;
            return midnight(d);
        case DateUnit::Year:
            d.month = d.day = 1;
            return midnight(d);
        case DateUnit::Quarter:
            d.month = (d.month - 1) / 3 * 3 + 1;
            d.day = 1;
            return midnight(d);
        case DateUnit::Month:
            d.day = 1;
            return midnight(d);
        case DateUnit::Week: {
            if (weekFromJanuary) {
                const std::int64_t first = daysFromCivil(d.year, 1, 1);
                return dateAt(first + (dayNumber(d) - first) / 7 * 7);
            }
            return dateAt(dayNumber(d) - weekday(d));
        }
        case DateUnit::IsoWeek:
            return dateAt(dayNumber(d) - (weekday(d) + 6) % 7);
        case DateUnit::MonthWeek: {
            const std::int64_t first = daysFromCivil(d.year, d.month, 1);
            return dateAt(first + (dayNumber(d) - first) / 7 * 7);
        }
        case DateUnit::Day:
            return midnight(d);
        case DateUnit::Hour:
            d.minute = d.second = 0;
            return d;
        case DateUnit::Minute:
            d.second = 0;
            return d;
    }
    return d;
}

// The unit after the one starting at `start`.
Date nextUnit(Date start, DateUnit unit) {
    switch (unit) {
        case DateUnit::Century:
            start.year += 100;
            return start;
        case DateUnit::Year:
            start.year += 1;
            return start;
        case DateUnit::Quarter:
        case DateUnit::Month: {
            const int months = unit == DateUnit::Quarter ? 3 : 1;
            const int index = start.year * 12 + start.month - 1 + months;
            start.year = index / 12;
            start.month = index % 12 + 1;
            return start;
        }
        case DateUnit::Week:
        case DateUnit::IsoWeek:
        case DateUnit::MonthWeek:
            return dateAt(dayNumber(start) + 7);
        case DateUnit::Day:
            return dateAt(dayNumber(start) + 1);
        case DateUnit::Hour:
        case DateUnit::Minute: {
            const std::int64_t s = secondsOfDay(start) + (unit == DateUnit::Hour ? 3600 : 60);
            Date d = s >= 86400 ? dateAt(dayNumber(start) + 1) : start;
            const std::int64_t rest = s % 86400;
            d.hour = static_cast<int>(rest / 3600);
            d.minute = static_cast<int>(rest % 3600 / 60);
            d.second = 0;
            return d;
        }
    }
    return start;
}

// ROUND: the start of the unit or of the next, whichever the date passed the middle towards.
// Oracle's middles: July 1 for a year, the 16th of the quarter's second month, the 16th of a
// month, noon, half past the hour, half a minute; half a week for weeks.
Date roundDate(const Date& d, DateUnit unit, bool weekFromJanuary) {
    const Date start = truncateDate(d, unit, weekFromJanuary);
    bool up = false;
    switch (unit) {
        case DateUnit::Century:
            up = d.year - start.year >= 50;
            break;
        case DateUnit::Year:
            up = d.month >= 7;
            break;
        case DateUnit::Quarter:
            up = d.month - start.month > 1 || (d.month - start.month == 1 && d.day >= 16);
            break;
        case DateUnit::Month:
            up = d.day >= 16;
            break;
        case DateUnit::Week:
        case DateUnit::IsoWeek:
        case DateUnit::MonthWeek:
            up = (dayNumber(d) - dayNumber(start)) * 86400 + secondsOfDay(d) >= 7 * 86400 / 2;
            break;
        case DateUnit::Day:
            up = d.hour >= 12;
            break;
        case DateUnit::Hour:
            up = d.minute >= 30;
            break;
        case DateUnit::Minute:
            up = d.second >= 30;
            break;
    }
    return up ? nextUnit(start, unit) : start;
}

template <bool Round>
void dateToUnit(sqlite3_context* ctx, const Date& d, sqlite3_value* fmtArg) {
    const char* name = Round ? "ROUND" : "TRUNC";
    std::optional<DateUnit> unit = DateUnit::Day;
    bool weekFromJanuary = false;
    if (fmtArg) {
        if (isNull(fmtArg)) return sqlite3_result_null(ctx);
        unit = dateUnit(textOf(fmtArg));
        weekFromJanuary = upperAscii(stripBlanks(textOf(fmtArg))) == "WW";
        if (!unit)
            return resultError(ctx, std::string("ORA-01821: date format not recognized: ") +
                                        quoted(textOf(fmtArg)) + " (" + name + ")");
    }
    const Date r = Round ? roundDate(d, *unit, weekFromJanuary) : truncateDate(d, *unit, weekFromJanuary);
    if (r.year < 1 || r.year > 9999)
        return resultError(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    resultText(ctx, storedText(r));
}

// Keeps `places` digits after the point (before it when negative), rounding half away from zero
// or cutting.
Decimal toPlaces(Decimal d, std::int64_t places, bool round) {
    std::string digits = d.whole + d.fraction;
    std::int64_t point = static_cast<std::int64_t>(d.whole.size());
    const std::int64_t keep = point + places;  // leading digits kept
    if (keep >= static_cast<std::int64_t>(digits.size())) return d;
    bool up = false;
    if (keep < 0) {
        digits.clear();
    } else {
        up = round && digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
    }
    if (up) {
        std::size_t i = digits.size();
        for (; i > 0; --i) {
            if (digits[i - 1] == '9') {
                digits[i - 1] = '0';
            } else {
                ++digits[i - 1];
                break;
            }
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    const auto wholeSize = static_cast<std::size_t>(std::max<std::int64_t>(point, 0));
    if (digits.size() < wholeSize) digits.append(wholeSize - digits.size(), '0');
    Decimal r;
    r.negative = d.negative;
    r.whole = digits.substr(0, wholeSize);
    r.fraction = digits.substr(wholeSize);
    while (!r.whole.empty() && r.whole.front() == '0') r.whole.erase(r.whole.begin());
    while (!r.fraction.empty() && r.fraction.back() == '0') r.fraction.pop_back();
    if (isZero(r)) r.negative = false;
    return r;
}

// TRUNC and ROUND: of a date to a unit (a day by default), of a number to a number of digits.
template <bool Round>
void fnTruncRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const char* name = Round ? "ROUND" : "TRUNC";
    if (!checkArgs(ctx, argc, 1, 2, name)) return;
    sqlite3_value* x = argv[0];
    if (isNull(x)) return sqlite3_result_null(ctx);
    if (auto d = dateOf(x)) return dateToUnit<Round>(ctx, *d, argc > 1 ? argv[1] : nullptr);

    const auto value = numberOf(x);
    if (!value) {
        return resultError(ctx, std::string(kInvalidNumber) + " (" + name + ": " + describe(x) +
                                    " is neither a date nor a number)");
    }
    std::int64_t places = 0;
    if (argc > 1) {
        if (isNull(argv[1])) return sqlite3_result_null(ctx);
        const auto p = numberOf(argv[1]);
        if (!p) return resultError(ctx, std::string(kInvalidNumber));
        places = static_cast<std::int64_t>(std::clamp(std::trunc(*p), -400.0, 400.0));
    }
    const Decimal d = sqlite3_value_type(x) == SQLITE_INTEGER
                          ? decimalOf(static_cast<std::int64_t>(sqlite3_value_int64(x)))
                          : decimalOf(*value);
    resultNumber(ctx, toPlaces(d, places, Round));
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

// Month and day names in the session's date language. The engine's sessions keep Oracle's
// defaults (NLS_DATE_LANGUAGE AMERICAN, NLS_TERRITORY AMERICA: weeks from Sunday, '.' and ','
// as decimal and group separators), as the PostgreSQL engine's do; DUDEV.SET_NLS_PARAMETERS
// changes none of them.
constexpr std::array<std::string_view, 12> kMonthNames = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                          "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                          "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
constexpr std::array<std::string_view, 7> kDayNames = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                                       "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr std::size_t kNameWidth = 9;  // SEPTEMBER, WEDNESDAY

// A name in the case its picture element is written in: MONTH, Month, month.
std::string inCaseOf(std::string_view upperName, std::string_view element) {
    std::string out(upperName);
    const bool lower = std::islower(static_cast<unsigned char>(element[0])) != 0;
    const bool capital =
        !lower && element.size() > 1 && std::islower(static_cast<unsigned char>(element[1])) != 0;
    for (std::size_t k = 0; k < out.size(); ++k)
        if (lower || (capital && k > 0))
            out[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[k])));
    return out;
}

// The date picture elements this engine knows, longest first where one starts another.
constexpr std::array<std::string_view, 24> kDateElements = {
    "MONTH", "YYYY", "HH24", "HH12", "A.M.", "P.M.", "MON", "DAY", "DDD", "FM", "YY", "MM",
    "DD",    "DY",   "HH",   "MI",   "SS",   "AM",   "PM",  "WW",  "IW",  "Q",  "D",  "J"};

// The element of a date picture at `at` (upper case), or empty when none is known there.
std::string_view dateElementAt(std::string_view upper, std::size_t at) {
    for (std::string_view e : kDateElements)
        if (upper.substr(at).starts_with(e)) return e;
    return {};
}

// The unknown element at `at`: its run of letters (or the one character).
std::string unknownElement(std::string_view fmt, std::size_t at) {
    std::size_t end = at;
    while (end < fmt.size() && std::isalnum(static_cast<unsigned char>(fmt[end]))) ++end;
    return std::string(fmt.substr(at, std::max<std::size_t>(end - at, 1)));
}

std::string dateFormatNotRecognized(std::string_view fmt, std::size_t at) {
    return "ORA-01821: date format not recognized: " + unknownElement(fmt, at);
}

bool isPicturePunctuation(char c) { return std::strchr(" /-:.,;", c) != nullptr && c != '\0'; }

// TO_CHAR of a date: years, quarters, months (number and name), weeks, days (of the year, month
// and week, and their names), hours, minutes, seconds, AM/PM, FM, punctuation and "quoted text".
void toCharDate(sqlite3_context* ctx, const Date& d, std::string_view fmt) {
    const std::string upper = upperAscii(fmt);
    std::string out;
    bool fill = false;  // FM: no padding, no leading zeros; each FM turns it over
    auto put = [&](int v, int width) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", fill ? 1 : width, v);
        out += buf;
    };
    auto name = [&](std::string_view full, std::string_view element, bool abbreviated) {
        std::string text = inCaseOf(abbreviated ? full.substr(0, 3) : full, element);
        if (!abbreviated && !fill) text.resize(kNameWidth, ' ');
        out += text;
    };
    const int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    std::size_t i = 0;
    while (i < upper.size()) {
        const std::string_view e = dateElementAt(upper, i);
        const std::string_view written = fmt.substr(i, e.size());
        if (e == "FM") {
            fill = !fill;
        } else if (e == "YYYY") {
            put(d.year, 4);
        } else if (e == "YY") {
            put(d.year % 100, 2);
        } else if (e == "Q") {
            put((d.month - 1) / 3 + 1, 1);
        } else if (e == "MM") {
            put(d.month, 2);
        } else if (e == "MONTH" || e == "MON") {
            name(kMonthNames[static_cast<std::size_t>(d.month - 1)], written, e == "MON");
        } else if (e == "WW") {
            put((dayOfYear(d) - 1) / 7 + 1, 2);
        } else if (e == "IW") {
            // The ISO week: weeks from Monday, the first holding the year's first Thursday.
            const std::int64_t thursday = dayNumber(d) - (weekday(d) + 6) % 7 + 3;
            const Date t = dateAt(thursday);
            put(static_cast<int>((thursday - daysFromCivil(t.year, 1, 1)) / 7 + 1), 2);
        } else if (e == "DDD") {
            put(dayOfYear(d), 3);
        } else if (e == "DD") {
            put(d.day, 2);
        } else if (e == "D") {
            put(weekday(d) + 1, 1);
        } else if (e == "DAY" || e == "DY") {
            name(kDayNames[static_cast<std::size_t>(weekday(d))], written, e == "DY");
        } else if (e == "J") {
            put(static_cast<int>(dayNumber(d) + 2440588), 7);  // Julian day: 1970-01-01 is 2440588
        } else if (e == "HH24") {
            put(d.hour, 2);
        } else if (e == "HH12" || e == "HH") {
            put(hour12, 2);
        } else if (e == "MI") {
            put(d.minute, 2);
        } else if (e == "SS") {
            put(d.second, 2);
        } else if (e == "AM" || e == "PM" || e == "A.M." || e == "P.M.") {
            const std::string_view marker =
                d.hour < 12 ? (e.size() == 2 ? "AM" : "A.M.") : (e.size() == 2 ? "PM" : "P.M.");
            out += inCaseOf(marker, written);
        } else if (isPicturePunctuation(fmt[i])) {
            out += fmt[i++];
            continue;
        } else if (fmt[i] == '"') {
            const auto close = fmt.find('"', i + 1);
            if (close == std::string_view::npos)
                return resultError(ctx, "TO_CHAR: unterminated quoted text in date format " + quoted(fmt));
            out += fmt.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        } else {
            return resultError(ctx, dateFormatNotRecognized(fmt, i));
        }
        i += e.size();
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

// ---------------------------------------------------------------------------------------------
// TO_DATE and TO_NUMBER with a picture

// Reads `text` by a date picture. Numbers may have fewer digits than their element; month and
// day names are the session's (see kMonthNames); a punctuation mark of the picture matches any
// run of punctuation and blanks; input that ends early leaves the rest of the picture out. What
// the picture leaves out is taken from `today` (year and
// month) or is the first (day) or zero (time), as Oracle does. Returns an Oracle error text on
// failure.
std::variant<Date, std::string> readDate(std::string_view text, std::string_view fmt, const Date& today) {
    const std::string upper = upperAscii(fmt);
    const std::string input = upperAscii(text);
    std::optional<int> year, month, day, hour, minute, second, dayOfYearRead;
    std::optional<bool> pm;
    bool twelveHour = false;
    std::size_t at = 0;  // in input
    auto skipBlanks = [&] {
        while (at < input.size() && input[at] == ' ') ++at;
    };
    auto number = [&](int maxDigits, std::optional<int>& into) -> std::optional<std::string> {
        skipBlanks();
        int v = 0, n = 0;
        while (n < maxDigits && at < input.size() && std::isdigit(static_cast<unsigned char>(input[at]))) {
            v = v * 10 + (input[at++] - '0');
            ++n;
        }
        if (n == 0) return "ORA-01858: a non-numeric character was found where a numeric was expected";
        into = v;
        return std::nullopt;
    };
    auto nameOf = [&](const auto& names, std::optional<int>& into,
                      const char* error) -> std::optional<std::string> {
        skipBlanks();
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::string_view full = names[k];
            for (std::string_view form : {full, full.substr(0, 3)}) {
                if (std::string_view(input).substr(at).starts_with(form)) {
                    at += form.size();
                    into = static_cast<int>(k) + 1;
                    return std::nullopt;
                }
            }
        }
        return std::string(error);
    };
    std::optional<int> weekdayRead;
    std::size_t i = 0;
    while (i < upper.size()) {
        const std::string_view e = dateElementAt(upper, i);
        std::optional<std::string> failure;
        if (!e.empty() && e != "FM") {
            // Input that ends early leaves the rest of the picture to the defaults.
            skipBlanks();
            if (at >= input.size()) break;
        }
        if (e == "FM") {
        } else if (e == "YYYY") {
            failure = number(4, year);
        } else if (e == "YY") {
            failure = number(2, year);
            if (!failure) *year += today.year / 100 * 100;
        } else if (e == "MM") {
            failure = number(2, month);
        } else if (e == "MONTH" || e == "MON") {
            failure = nameOf(kMonthNames, month, "ORA-01843: not a valid month");
        } else if (e == "DDD") {
            failure = number(3, dayOfYearRead);
        } else if (e == "DD") {
            failure = number(2, day);
        } else if (e == "DAY" || e == "DY") {
            failure = nameOf(kDayNames, weekdayRead, "ORA-01846: not a valid day of the week");
        } else if (e == "D") {
            failure = number(1, weekdayRead);
        } else if (e == "HH24") {
            failure = number(2, hour);
        } else if (e == "HH12" || e == "HH") {
            twelveHour = true;
            failure = number(2, hour);
        } else if (e == "MI") {
            failure = number(2, minute);
        } else if (e == "SS") {
            failure = number(2, second);
        } else if (e == "AM" || e == "PM" || e == "A.M." || e == "P.M.") {
            skipBlanks();
            const std::string_view rest = std::string_view(input).substr(at);
            const bool dotted = e.size() == 4;
            if (rest.starts_with(dotted ? "A.M." : "AM") || rest.starts_with(dotted ? "P.M." : "PM")) {
                pm = rest.front() == 'P';
                at += e.size();
            } else {
                failure = "ORA-01855: AM/A.M. or PM/P.M. required";
            }
        } else if (isPicturePunctuation(fmt[i])) {
            while (at < input.size() && !std::isalnum(static_cast<unsigned char>(input[at]))) ++at;
            ++i;
            continue;
        } else if (fmt[i] == '"') {
            const auto close = fmt.find('"', i + 1);
            if (close == std::string_view::npos) return dateFormatNotRecognized(fmt, i);
            const std::string literal = upperAscii(fmt.substr(i + 1, close - i - 1));
            if (std::string_view(input).substr(at).starts_with(literal))
                at += literal.size();
            else
                return std::string("ORA-01861: literal does not match format string");
            i = close + 1;
            continue;
        } else {
            return dateFormatNotRecognized(fmt, i);
        }
        if (failure) return *failure;
        i += e.size();
    }
    skipBlanks();
    if (at < input.size())
        return std::string("ORA-01830: date format picture ends before converting entire input string");
    Date d;
    d.year = year.value_or(today.year);
    if (d.year < 1 || d.year > 9999)
        return std::string("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    if (dayOfYearRead) {
        const int days = isLeap(d.year) ? 366 : 365;
        if (*dayOfYearRead < 1 || *dayOfYearRead > days)
            return std::string("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
        const Date on = dateAt(daysFromCivil(d.year, 1, 1) + *dayOfYearRead - 1);
        d.month = on.month;
        d.day = on.day;
    } else {
        d.month = month.value_or(today.month);
        d.day = day.value_or(1);
    }
    if (d.month < 1 || d.month > 12) return std::string("ORA-01843: not a valid month");
    if (d.day < 1 || d.day > 31)
        return std::string("ORA-01847: day of month must be between 1 and last day of month");
    if (d.day > daysInMonth(d.year, d.month))
        return std::string("ORA-01839: date not valid for month specified");
    d.hour = hour.value_or(0);
    if (twelveHour) {
        if (d.hour < 1 || d.hour > 12) return std::string("ORA-01849: hour must be between 1 and 12");
        d.hour = d.hour % 12 + (pm.value_or(false) ? 12 : 0);
    } else if (d.hour > 23) {
        return std::string("ORA-01850: hour must be between 0 and 23");
    }
    d.minute = minute.value_or(0);
    if (d.minute > 59) return std::string("ORA-01851: minutes must be between 0 and 59");
    d.second = second.value_or(0);
    if (d.second > 59) return std::string("ORA-01852: seconds must be between 0 and 59");
    if (weekdayRead && *weekdayRead != weekday(d) + 1)
        return std::string("ORA-01835: day of week conflicts with Julian date");
    return d;
}

Session& sessionOf(sqlite3_context* ctx);

// TO_DATE(text [, picture]). Without a picture the text is in the session's date form, the one
// TO_CHAR(date) writes (YYYY-MM-DD HH24:MI:SS, the time may be left out).
void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 2, "TO_DATE")) return;
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k])) return sqlite3_result_null(ctx);
    if (argc == 1)
        if (auto d = dateOf(argv[0])) return resultText(ctx, storedText(*d));  // in the session's form
    const auto text = textValue(argv[0]);
    const std::string picture =
        argc > 1 ? std::string(textOf(argv[1])) : std::string("YYYY-MM-DD HH24:MI:SS");
    const std::optional<Date> today = parseDate(sessionOf(ctx).serverNow());
    auto r = readDate(*text, picture, today.value_or(Date{2000, 1, 1, 0, 0, 0}));
    if (auto* failure = std::get_if<std::string>(&r)) return resultError(ctx, *failure);
    resultText(ctx, storedText(std::get<Date>(r)));
}

// TO_NUMBER(text [, picture]): the picture's digits (9, 0), group separators (G or ,), decimal
// point (D or .) and FM, with '.' and ',' as the session's territory writes them. The text may
// hold fewer digits than the picture, never more; a sign may lead.
void fnToNumber2(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 2, "TO_NUMBER")) return;
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k])) return sqlite3_result_null(ctx);
    if (argc == 1 || isNumber(argv[0])) {
        const Operand o = numericOperand(argv[0]);
        if (o.kind == Operand::Kind::Invalid) return resultError(ctx, std::string(kInvalidNumber));
        return resultOperand(ctx, o);
    }
    std::string picture = upperAscii(stripBlanks(textOf(argv[1])));
    if (picture.starts_with("FM")) picture.erase(0, 2);
    std::size_t wholeDigits = 0, fractionDigits = 0;
    bool point = false, groups = false;
    for (char c : picture) {
        if (c == '9' || c == '0') {
            ++(point ? fractionDigits : wholeDigits);
        } else if ((c == 'G' || c == ',') && !point) {
            groups = true;
        } else if ((c == 'D' || c == '.') && !point) {
            point = true;
        } else {
            return resultError(ctx, "ORA-01481: invalid number format model: " + quoted(textOf(argv[1])));
        }
    }
    const std::string_view text = stripBlanks(textOf(argv[0]));
    std::string plain;
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) plain += text[k++];
    std::size_t whole = 0, fraction = 0;
    bool seenPoint = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++(seenPoint ? fraction : whole);
            plain += c;
        } else if (c == ',' && groups && !seenPoint && whole > 0) {
        } else if (c == '.' && point && !seenPoint) {
            seenPoint = true;
            plain += c;
        } else {
            return resultError(ctx, std::string(kInvalidNumber));
        }
    }
    if (whole + fraction == 0 || whole > wholeDigits || fraction > fractionDigits)
        return resultError(ctx, std::string(kInvalidNumber));
    const auto n = parseNumber(plain);
    if (!n) return resultError(ctx, std::string(kInvalidNumber));
    resultNumber(ctx, decimalOf(*n));
}

// ---------------------------------------------------------------------------------------------
// More of Oracle's built-ins

// A number argument: NULL stays NULL (nullopt with no error), a text that is no number fails.
std::optional<Operand> numberArg(sqlite3_context* ctx, sqlite3_value* v, bool& failed) {
    const Operand o = numericOperand(v);
    if (o.kind == Operand::Kind::Invalid) {
        failed = true;
        resultError(ctx, std::string(kInvalidNumber));
        return std::nullopt;
    }
    if (o.kind == Operand::Kind::Null) return std::nullopt;
    return o;
}

void fnAbs(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 1, "ABS")) return;
    bool failed = false;
    const auto o = numberArg(ctx, argv[0], failed);
    if (failed) return;
    if (!o) return sqlite3_result_null(ctx);
    if (o->kind == Operand::Kind::Integer && o->integer != std::numeric_limits<std::int64_t>::min())
        return sqlite3_result_int64(ctx, o->integer < 0 ? -o->integer : o->integer);
    resultNumber(ctx, std::fabs(o->number()));
}

void fnSign(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, 1, "SIGN")) return;
    bool failed = false;
    const auto o = numberArg(ctx, argv[0], failed);
    if (failed) return;
    if (!o) return sqlite3_result_null(ctx);
    const double v = o->number();
    sqlite3_result_int(ctx, v > 0 ? 1 : v < 0 ? -1 : 0);
}

// MOD(m, n): m - n * TRUNC(m / n), the sign of m; m itself when n is 0.
void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, "MOD")) return;
    bool failed = false;
    const auto m = numberArg(ctx, argv[0], failed);
    if (failed) return;
    const auto n = numberArg(ctx, argv[1], failed);
    if (failed) return;
    if (!m || !n) return sqlite3_result_null(ctx);
    if (m->kind == Operand::Kind::Integer && n->kind == Operand::Kind::Integer) {
        if (n->integer == 0) return sqlite3_result_int64(ctx, m->integer);
        if (n->integer == -1) return sqlite3_result_int64(ctx, 0);
        return sqlite3_result_int64(ctx, m->integer % n->integer);
    }
    if (n->number() == 0) return resultOperand(ctx, *m);
    // Through the decimals, so that MOD(1.1, 0.5) is .1 as on Oracle's decimal numbers.
    const double q = std::trunc(m->number() / n->number());
    const double r = m->number() - n->number() * q;
    const Decimal d = toPlaces(decimalOf(r), 15, true);
    resultNumber(ctx, d);
}

// INSTR(text, search [, position [, occurrence]]): the character position of the occurrence-th
// match, searching from position (backwards from the end when it is negative); 0 when none.
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 4, "INSTR")) return;
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k])) return sqlite3_result_null(ctx);
    double position = 1, occurrence = 1;
    for (int k = 2; k < argc; ++k) {
        const auto n = numberOf(argv[k]);
        if (!n) return resultError(ctx, std::string(kInvalidNumber));
        (k == 2 ? position : occurrence) = std::trunc(*n);
    }
    if (occurrence < 1)
        return resultError(ctx, "ORA-01428: argument '" + oracleNumberText(occurrence) + "' is out of range");
    if (position == 0) return sqlite3_result_int(ctx, 0);
    const std::string text = *textValue(argv[0]);
    const std::string search = *textValue(argv[1]);
    const auto starts = charStarts(text);
    const auto count = static_cast<std::int64_t>(starts.size() - 1);
    const auto matchesAt = [&](std::int64_t c) {  // c: 0-based character index
        return std::string_view(text).substr(starts[static_cast<std::size_t>(c)]).starts_with(search);
    };
    double found = 0;
    if (position > 0) {
        for (std::int64_t c = static_cast<std::int64_t>(position) - 1; c < count; ++c)
            if (matchesAt(c) && ++found == occurrence) return sqlite3_result_int64(ctx, c + 1);
    } else {
        for (std::int64_t c = count + static_cast<std::int64_t>(position); c >= 0; --c)
            if (matchesAt(c) && ++found == occurrence) return sqlite3_result_int64(ctx, c + 1);
    }
    sqlite3_result_int(ctx, 0);
}

// REPLACE(text, search [, replacement]): a NULL search leaves the text as it is, a NULL or missing
// replacement removes what it finds.
void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 3, "REPLACE")) return;
    const auto text = textValue(argv[0]);
    if (!text || isNull(argv[0])) return sqlite3_result_null(ctx);
    const auto search = textValue(argv[1]);
    if (!search || isNull(argv[1])) return resultText(ctx, *text);
    std::string with;
    if (argc > 2 && !isNull(argv[2])) with = *textValue(argv[2]);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text->find(*search, from)) != std::string::npos; from = at + search->size())
        out += text->substr(from, at - from) + with;
    out += text->substr(from);
    resultText(ctx, out);
}

// LPAD / RPAD(text, length [, pad]): to `length` characters, cut when longer; NULL below 1.
template <bool Left>
void fnPad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 3, Left ? "LPAD" : "RPAD")) return;
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k])) return sqlite3_result_null(ctx);
    const auto n = numberOf(argv[1]);
    if (!n) return resultError(ctx, std::string(kInvalidNumber));
    const double length = std::trunc(*n);
    if (length < 1) return sqlite3_result_null(ctx);
    if (length > 32767) return resultError(ctx, "ORA-01489: result of string concatenation is too long");
    const auto wanted = static_cast<std::size_t>(length);
    const std::string text = *textValue(argv[0]);
    const std::string pad = argc > 2 ? *textValue(argv[2]) : std::string(" ");
    const auto starts = charStarts(text);
    const std::size_t chars = starts.size() - 1;
    if (chars >= wanted) return resultText(ctx, text.substr(0, starts[wanted]));
    const auto padStarts = charStarts(pad);
    const std::size_t padChars = padStarts.size() - 1;
    std::string fill;
    for (std::size_t k = 0; k < wanted - chars; ++k) {
        const std::size_t c = k % padChars;
        fill += pad.substr(padStarts[c], padStarts[c + 1] - padStarts[c]);
    }
    resultText(ctx, Left ? fill + text : text + fill);
}

void fnNvl2(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 3, 3, "NVL2")) return;
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

// GREATEST / LEAST: every value as the first one's type (a number, a date, a text); NULL when
// any is NULL.
template <bool Greatest>
void fnExtreme(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 1, -1, Greatest ? "GREATEST" : "LEAST")) return;
    for (int k = 0; k < argc; ++k)
        if (isNull(argv[k])) return sqlite3_result_null(ctx);
    if (isNumber(argv[0])) {
        int best = 0;
        double bestValue = 0;
        for (int k = 0; k < argc; ++k) {
            const Operand o = numericOperand(argv[k]);
            if (o.kind == Operand::Kind::Invalid) return resultError(ctx, std::string(kInvalidNumber));
            if (k == 0 || (Greatest ? o.number() > bestValue : o.number() < bestValue)) {
                best = k;
                bestValue = o.number();
            }
        }
        return resultOperand(ctx, numericOperand(argv[best]));
    }
    // Dates are kept in a form that sorts as text; texts compare by their bytes, as Oracle's
    // binary sort does.
    std::string best;
    for (int k = 0; k < argc; ++k) {
        std::string t = *textValue(argv[k]);
        if (k == 0 || (Greatest ? t > best : t < best)) best = std::move(t);
    }
    resultText(ctx, best);
}

// MONTHS_BETWEEN(a, b): whole months when the days of the month are the same or both are the
// last; otherwise the rest in 31sts of a month, time of day included.
void fnMonthsBetween(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, "MONTHS_BETWEEN")) return;
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto a = dateArg(ctx, argv[0], "MONTHS_BETWEEN");
    if (!a) return;
    const auto b = dateArg(ctx, argv[1], "MONTHS_BETWEEN");
    if (!b) return;
    const int months = (a->year - b->year) * 12 + (a->month - b->month);
    const bool lastA = a->day == daysInMonth(a->year, a->month);
    const bool lastB = b->day == daysInMonth(b->year, b->month);
    if (a->day == b->day || (lastA && lastB)) return sqlite3_result_int(ctx, months);
    const double rest =
        ((a->day - b->day) * 86400.0 + static_cast<double>(secondsOfDay(*a) - secondsOfDay(*b))) /
        (31.0 * 86400.0);
    resultNumber(ctx, toPlaces(decimalOf(months + rest), 15, true));
}

// NEXT_DAY(date, day name): the first later date that falls on that day, its time kept.
void fnNextDay(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, "NEXT_DAY")) return;
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto d = dateArg(ctx, argv[0], "NEXT_DAY");
    if (!d) return;
    const std::string name = upperAscii(stripBlanks(textOf(argv[1])));
    for (std::size_t k = 0; k < kDayNames.size(); ++k) {
        if (name != kDayNames[k] && name != kDayNames[k].substr(0, 3)) continue;
        const int ahead = (static_cast<int>(k) - weekday(*d) + 6) % 7 + 1;
        Date r = dateAt(dayNumber(*d) + ahead);
        r.hour = d->hour;
        r.minute = d->minute;
        r.second = d->second;
        if (r.year > 9999)
            return resultError(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return resultText(ctx, storedText(r));
    }
    resultError(ctx, "ORA-01846: not a valid day of the week: " + quoted(textOf(argv[1])));
}

// ORA_PICK(text, bound): the text as a number when the bound value is a number, as Oracle
// compares a text with a number; the text itself otherwise.
void fnPick(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, "ORA_PICK")) return;
    if (!isNumber(argv[1]) || isNull(argv[0])) return sqlite3_result_value(ctx, argv[0]);
    const Operand o = numericOperand(argv[0]);
    if (o.kind == Operand::Kind::Invalid) return resultError(ctx, std::string(kInvalidNumber));
    resultOperand(ctx, o);
}

// ORA_ROWS(value, op): how many rows ROWNUM op value lets through (op: <=, < or =).
void fnRows(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!checkArgs(ctx, argc, 2, 2, "ORA_ROWS")) return;
    if (isNull(argv[0])) return sqlite3_result_int(ctx, 0);  // ROWNUM <= NULL holds for no row
    const auto n = numberOf(argv[0]);
    if (!n) return resultError(ctx, std::string(kInvalidNumber));
    const std::string_view op = textOf(argv[1]);
    double rows = op == "<=" ? std::floor(*n) : op == "<" ? std::ceil(*n) - 1 : (*n == 1 ? 1 : 0);
    rows = std::clamp(rows, 0.0, 9.0e15);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(rows));
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

struct FunctionDef {
    const char* name;
    Fn fn;
    bool pure;  // same result for the same arguments, no side effects
};

constexpr std::array<FunctionDef, 39> kFunctions = {{
    {"NVL", fnNvl, true},
    {"DECODE", fnDecode, true},
    {"TRUNC", fnTruncRound<false>, true},
    {"ROUND", fnTruncRound<true>, true},
    {"ADD_MONTHS", fnAddMonths, true},
    {"LAST_DAY", fnLastDay, true},
    {"TO_CHAR", fnToChar, true},
    {"TO_DATE", fnToDate, true},
    {"TO_NUMBER", fnToNumber2, true},
    {"ABS", fnAbs, true},
    {"SIGN", fnSign, true},
    {"MOD", fnMod, true},
    {"INSTR", fnInstr, true},
    {"REPLACE", fnReplace, true},
    {"LPAD", fnPad<true>, true},
    {"RPAD", fnPad<false>, true},
    {"NVL2", fnNvl2, true},
    {"GREATEST", fnExtreme<true>, true},
    {"LEAST", fnExtreme<false>, true},
    {"MONTHS_BETWEEN", fnMonthsBetween, true},
    {"NEXT_DAY", fnNextDay, true},
    {builtin::Pick.data(), fnPick, true},
    {builtin::Rows.data(), fnRows, true},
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
