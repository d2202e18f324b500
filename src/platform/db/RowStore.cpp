#include "platform/db/RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstring>
#include <unordered_map>

#include "server/Value.h"

namespace db::detail {

namespace {

enum Tag : std::uint8_t { kNull = 0, kInteger = 1, kReal = 2, kText = 3, kBlob = 4, kDate = 5 };

std::uint64_t readVarint(const std::uint8_t*& p) {
    std::uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const std::uint8_t b = *p++;
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
        shift += 7;
    }
}

std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

int digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

}  // namespace

void RowEncoder::varint(std::uint64_t v) {
    while (v >= 0x80) {
        bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(v));
}

void RowEncoder::signedVarint(std::int64_t v) {
    varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void RowEncoder::raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
}

void RowEncoder::date(int y, int mo, int d, int h, int mi, int s) {
    tag(kDate);
    std::uint64_t v = static_cast<std::uint64_t>(y);
    v = v * 13 + static_cast<std::uint64_t>(mo);
    v = v * 32 + static_cast<std::uint64_t>(d);
    v = v * 24 + static_cast<std::uint64_t>(h);
    v = v * 60 + static_cast<std::uint64_t>(mi);
    v = v * 60 + static_cast<std::uint64_t>(s);
    varint(v);
}

void RowEncoder::add(const server::Value& v) {
    switch (v.type()) {
        case server::ValueType::Null:
            tag(kNull);
            return;
        case server::ValueType::Integer:
            tag(kInteger);
            signedVarint(v.asInteger());
            return;
        case server::ValueType::Real: {
            tag(kReal);
            const double d = v.asReal();
            raw(&d, sizeof d);
            return;
        }
        case server::ValueType::Text: {
            const std::string& t = v.asText();
            tag(kText);
            varint(t.size());
            raw(t.data(), t.size());
            return;
        }
        case server::ValueType::Blob: {
            const server::Blob& b = v.asBlob();
            tag(kBlob);
            varint(b.size());
            raw(b.data(), b.size());
            return;
        }
        case server::ValueType::Date: {
            // Always the stored form "YYYY-MM-DD HH:MM:SS".
            const char* t = v.asDate().text.c_str();
            date(digits(t, 4), digits(t + 5, 2), digits(t + 8, 2), digits(t + 11, 2), digits(t + 14, 2),
                 digits(t + 17, 2));
            return;
        }
    }
}

void RowEncoder::add(const server::ValueView& v) {
    switch (v.type) {
        case server::ValueType::Null:
            tag(kNull);
            return;
        case server::ValueType::Integer:
            tag(kInteger);
            signedVarint(v.integer);
            return;
        case server::ValueType::Real:
            tag(kReal);
            raw(&v.real, sizeof v.real);
            return;
        case server::ValueType::Text:
        case server::ValueType::Blob:
            tag(v.type == server::ValueType::Text ? kText : kBlob);
            varint(v.bytes.size());
            raw(v.bytes.data(), v.bytes.size());
            return;
        case server::ValueType::Date: {
            const char* t = v.bytes.data();
            date(digits(t, 4), digits(t + 5, 2), digits(t + 8, 2), digits(t + 11, 2), digits(t + 14, 2),
                 digits(t + 17, 2));
            return;
        }
    }
}

void RowEncoder::add(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        tag(kNull);
        return;
    }
    switch (v.typeId()) {
        case QMetaType::LongLong:
            tag(kInteger);
            signedVarint(v.toLongLong());
            return;
        case QMetaType::Double: {
            tag(kReal);
            const double d = v.toDouble();
            raw(&d, sizeof d);
            return;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QDate d = dt.date();
            const QTime t = dt.time();
            if (d.year() < 1 || d.year() > 9999) {
                tag(kNull);
                return;
            }
            date(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
            return;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            tag(kBlob);
            varint(static_cast<std::uint64_t>(b.size()));
            raw(b.constData(), static_cast<std::size_t>(b.size()));
            return;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            tag(kText);
            varint(static_cast<std::uint64_t>(t.size()));
            raw(t.constData(), static_cast<std::size_t>(t.size()));
            return;
        }
    }
}

QVariant decodeValue(const std::uint8_t* p) {
    switch (*p++) {
        case kInteger:
            return QVariant(static_cast<qlonglong>(unzigzag(readVarint(p))));
        case kReal: {
            double d;
            std::memcpy(&d, p, sizeof d);
            return QVariant(d);
        }
        case kText: {
            const auto n = static_cast<qsizetype>(readVarint(p));
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(p), n));
        }
        case kBlob: {
            const auto n = static_cast<qsizetype>(readVarint(p));
            return QVariant(QByteArray(reinterpret_cast<const char*>(p), n));
        }
        case kDate: {
            std::uint64_t v = readVarint(p);
            // Building a local-time QDateTime asks the C library for the zone every time (a stat of
            // the zone file): lists repeat the same few hundred days, so keep the ones built.
            thread_local std::unordered_map<std::uint64_t, QDateTime> built;
            if (auto it = built.find(v); it != built.end()) return QVariant(it->second);
            if (built.size() >= 4096) built.clear();
            const std::uint64_t key = v;
            const int s = static_cast<int>(v % 60);
            v /= 60;
            const int mi = static_cast<int>(v % 60);
            v /= 60;
            const int h = static_cast<int>(v % 24);
            v /= 24;
            const int d = static_cast<int>(v % 32);
            v /= 32;
            const int mo = static_cast<int>(v % 13);
            v /= 13;
            const QDateTime when(QDate(static_cast<int>(v), mo, d), QTime(h, mi, s));
            built.emplace(key, when);
            return QVariant(when);
        }
        default:
            return {};
    }
}

const std::uint8_t* skipValue(const std::uint8_t* p) {
    switch (*p++) {
        case kInteger:
        case kDate:
            readVarint(p);
            return p;
        case kReal:
            return p + sizeof(double);
        case kText:
        case kBlob: {
            const auto n = readVarint(p);
            return p + n;
        }
        default:
            return p;
    }
}

const std::uint8_t* seekValue(const std::uint8_t* row, int column) {
    for (int i = 0; i < column; ++i) row = skipValue(row);
    return row;
}

bool isNullAt(const std::uint8_t* p) { return *p == kNull; }

const std::uint8_t* Arena::store(const std::uint8_t* data, std::size_t size) {
    if (size > left_) {
        const std::size_t block = size > kBlock / 4 ? size : kBlock;
        blocks_.emplace_back(new std::uint8_t[block]);
        held_ += block;
        if (block == kBlock) {
            cursor_ = blocks_.back().get();
            left_ = block;
        } else {
            // An oversized row keeps its own block; the current block stays open for the next rows.
            std::memcpy(blocks_.back().get(), data, size);
            return blocks_.back().get();
        }
    }
    std::uint8_t* at = cursor_;
    if (size) std::memcpy(at, data, size);
    cursor_ += size;
    left_ -= size;
    return at;
}

void Arena::clear() {
    blocks_.clear();
    cursor_ = nullptr;
    left_ = 0;
    held_ = 0;
}

}  // namespace db::detail
