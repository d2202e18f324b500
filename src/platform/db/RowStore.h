#pragma once

// Compact storage of fetched rows. A list of a million requisitions must not cost a QVariant (and
// its heap block) per value: each row is one run of bytes in a large shared block, every value a
// type tag followed by its payload (variable-length integers, lengths before text and bytes, dates
// packed into one integer). Values are decoded only when a field or a grid asks for them.

#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace server {
class Value;
struct ValueView;
}  // namespace server

namespace db::detail {

// Builds the encoding of one row, value by value, in a buffer reused from row to row.
class RowEncoder {
  public:
    void clear() { bytes_.clear(); }
    void add(const server::Value& v);
    void add(const server::ValueView& v);
    void add(const QVariant& v);  // a normalized value (see Conversions.h)
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

  private:
    void tag(std::uint8_t t) { bytes_.push_back(t); }
    void varint(std::uint64_t v);
    void signedVarint(std::int64_t v);
    void raw(const void* p, std::size_t n);
    void date(int y, int mo, int d, int h, int mi, int s);
    std::vector<std::uint8_t> bytes_;
};

// Reading an encoded row.
QVariant decodeValue(const std::uint8_t* p);
const std::uint8_t* skipValue(const std::uint8_t* p);
// The start of value `column` (0-based) of an encoded row.
const std::uint8_t* seekValue(const std::uint8_t* row, int column);
bool isNullAt(const std::uint8_t* p);

// Rows live in large blocks that are only ever appended to and are released together when the
// query closes. A row that no longer fits the current block starts a new one; a row larger than a
// block gets a block of its own.
class Arena {
  public:
    const std::uint8_t* store(const std::uint8_t* data, std::size_t size);
    void clear();
    std::size_t bytesHeld() const { return held_; }

  private:
    static constexpr std::size_t kBlock = 256 * 1024;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::uint8_t* cursor_ = nullptr;
    std::size_t left_ = 0;
    std::size_t held_ = 0;
};

}  // namespace db::detail
