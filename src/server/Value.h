#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

using Blob = std::vector<std::uint8_t>;

// A date-and-time value, always held in the one fixed form the engine stores:
// "YYYY-MM-DD HH:MM:SS" (the server's local time, no zone).
struct DateTime {
    std::string text;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// GCC takes the scoped enumerator Blob for a second declaration of the type above (-Wshadow); the
// two never meet in a lookup.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class ValueType { Null, Integer, Real, Text, Blob, Date };
#pragma GCC diagnostic pop

// One value crossing the engine's boundary, in either direction.
class Value {
  public:
    Value() = default;
    static Value integer(std::int64_t v) { return Value(Storage(v)); }
    static Value real(double v) { return Value(Storage(v)); }
    // Empty text is NULL, as in Oracle.
    static Value text(std::string v) { return v.empty() ? Value() : Value(Storage(std::move(v))); }
    static Value blob(Blob v) { return Value(Storage(std::move(v))); }
    // Accepts "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"; throws ConversionError otherwise.
    static Value date(std::string_view text);
    // A text the caller has already checked with isStoredDateText (the engine's own rows).
    static Value storedDate(std::string text) { return Value(Storage(DateTime{std::move(text)})); }

    ValueType type() const { return static_cast<ValueType>(storage_.index()); }
    bool isNull() const { return type() == ValueType::Null; }

    std::int64_t asInteger() const;  // throws ConversionError
    double asReal() const;           // throws ConversionError
    std::string asText() const;      // numbers as Oracle prints them; NULL is ""
    const Blob& asBlob() const;      // throws ConversionError unless a blob
    const DateTime& asDate() const;  // throws ConversionError unless a date

    friend bool operator==(const Value&, const Value&) = default;

  private:
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob, DateTime>;
    explicit Value(Storage s) : storage_(std::move(s)) {}
    Storage storage_;
};

// A value of the current row of a cursor, read in place: `bytes` (text, blob, or a date in the stored
// form) points into the engine's row and is valid only until the cursor moves. For readers that copy
// values into storage of their own and would waste a copy on a Value.
struct ValueView {
    ValueType type = ValueType::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
};

// Named bind values; names are matched without regard to case and without the leading colon.
class Binds {
  public:
    Binds& set(std::string_view name, Value v);
    const Value* find(std::string_view name) const;
    bool empty() const { return values_.empty(); }
    const std::map<std::string, Value>& all() const { return values_; }

  private:
    std::map<std::string, Value> values_;  // key: upper-case name
};

// Numbers as the console and text conversions print them: whole numbers without decimals,
// others with a point and no exponent, shortest form that reads back the same.
std::string formatNumber(double v);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (valid calendar date and time) to the stored form.
std::optional<std::string> normalizeDateText(std::string_view text);
// True when the text is exactly in the stored date form.
bool isStoredDateText(std::string_view text);

}  // namespace server
