// The compact row storage behind every open query: each kind of value read back as it was written,
// whichever of the three ways it came in (the engine's values, its in-place views, the normalized
// values of an edit), NULLs, texts from empty to larger than a block, and rows kept intact while
// later rows (and replacements of a row) are stored after them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/db/RowStore.h"
#include "server/Value.h"

namespace {

using db::detail::Arena;
using db::detail::decodeValue;
using db::detail::isNullAt;
using db::detail::RowEncoder;
using db::detail::seekValue;

// Every value of an encoded row of `count` values.
std::vector<QVariant> decodeRow(const std::uint8_t* row, int count) {
    std::vector<QVariant> out;
    for (int i = 0; i < count; ++i) out.push_back(decodeValue(seekValue(row, i)));
    return out;
}

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(RowStore, EveryKindOfValueReadsBackAsWrittenFromEachSource) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const std::int64_t small = std::numeric_limits<std::int64_t>::min();
    const std::string withNul("A\0B", 3);
    const server::Blob bytes{0x42, 0x4D, 0x00, 0xFF};

    RowEncoder fromValues;
    fromValues.add(server::Value());
    fromValues.add(server::Value::integer(0));
    fromValues.add(server::Value::integer(-1));
    fromValues.add(server::Value::integer(127));
    fromValues.add(server::Value::integer(128));
    fromValues.add(server::Value::integer(big));
    fromValues.add(server::Value::integer(small));
    fromValues.add(server::Value::real(-2.75));
    fromValues.add(server::Value::real(1e300));
    fromValues.add(server::Value::text("Cabo rígido 4mm"));
    fromValues.add(server::Value::text(withNul));
    fromValues.add(server::Value::blob(bytes));
    fromValues.add(server::Value::date("2020-03-31 23:59:59"));
    fromValues.add(server::Value::date("0001-01-01"));
    fromValues.add(server::Value::date("9999-12-31 23:59:59"));

    const std::string rigido = "Cabo rígido 4mm";
    const std::string blobText(bytes.begin(), bytes.end());
    RowEncoder fromViews;
    fromViews.add(server::ValueView{});
    for (std::int64_t i :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{127}, std::int64_t{128}, big, small})
        fromViews.add(server::ValueView{server::ValueType::Integer, i, 0, {}});
    fromViews.add(server::ValueView{server::ValueType::Real, 0, -2.75, {}});
    fromViews.add(server::ValueView{server::ValueType::Real, 0, 1e300, {}});
    fromViews.add(server::ValueView{server::ValueType::Text, 0, 0, rigido});
    fromViews.add(server::ValueView{server::ValueType::Text, 0, 0, withNul});
    fromViews.add(server::ValueView{server::ValueType::Blob, 0, 0, blobText});
    fromViews.add(server::ValueView{server::ValueType::Date, 0, 0, "2020-03-31 23:59:59"});
    fromViews.add(server::ValueView{server::ValueType::Date, 0, 0, "0001-01-01 00:00:00"});
    fromViews.add(server::ValueView{server::ValueType::Date, 0, 0, "9999-12-31 23:59:59"});

    const QByteArray blob("\x42\x4D\x00\xFF", 4);
    RowEncoder fromVariants;
    fromVariants.add(QVariant());
    for (std::int64_t i :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{127}, std::int64_t{128}, big, small})
        fromVariants.add(QVariant(static_cast<qlonglong>(i)));
    fromVariants.add(QVariant(-2.75));
    fromVariants.add(QVariant(1e300));
    fromVariants.add(QVariant(QStringLiteral("Cabo rígido 4mm")));
    fromVariants.add(QVariant(QString::fromUtf8(withNul.data(), 3)));
    fromVariants.add(QVariant(blob));
    fromVariants.add(QVariant(at(2020, 3, 31, 23, 59, 59)));
    fromVariants.add(QVariant(at(1, 1, 1)));
    fromVariants.add(QVariant(at(9999, 12, 31, 23, 59, 59)));

    const std::vector<QVariant> expected = {QVariant(),
                                            QVariant(qlonglong{0}),
                                            QVariant(qlonglong{-1}),
                                            QVariant(qlonglong{127}),
                                            QVariant(qlonglong{128}),
                                            QVariant(static_cast<qlonglong>(big)),
                                            QVariant(static_cast<qlonglong>(small)),
                                            QVariant(-2.75),
                                            QVariant(1e300),
                                            QVariant(QStringLiteral("Cabo rígido 4mm")),
                                            QVariant(QString::fromUtf8(withNul.data(), 3)),
                                            QVariant(blob),
                                            QVariant(at(2020, 3, 31, 23, 59, 59)),
                                            QVariant(at(1, 1, 1)),
                                            QVariant(at(9999, 12, 31, 23, 59, 59))};
    const int count = static_cast<int>(expected.size());

    for (const auto& [name, encoder] : {std::pair<const char*, const RowEncoder*>{"values", &fromValues},
                                        {"views", &fromViews},
                                        {"variants", &fromVariants}}) {
        SCOPED_TRACE(name);
        const std::vector<QVariant> row = decodeRow(encoder->data(), count);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(row[static_cast<std::size_t>(i)].typeId(),
                      expected[static_cast<std::size_t>(i)].typeId());
            EXPECT_EQ(row[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]);
            EXPECT_EQ(isNullAt(seekValue(encoder->data(), i)), i == 0);
        }
        // The row ends where its last value does: nothing is written past it, nothing left out.
        EXPECT_EQ(seekValue(encoder->data(), count), encoder->data() + encoder->size());
    }
    // The three sources agree byte for byte.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fromValues.data()),
                         static_cast<qsizetype>(fromValues.size())),
              QByteArray(reinterpret_cast<const char*>(fromViews.data()),
                         static_cast<qsizetype>(fromViews.size())));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fromValues.data()),
                         static_cast<qsizetype>(fromValues.size())),
              QByteArray(reinterpret_cast<const char*>(fromVariants.data()),
                         static_cast<qsizetype>(fromVariants.size())));
}

TEST(RowStore, NullsTakeTheirPlaceAndDatesOutsideTheStoredRangeAreNull) {
    RowEncoder encoder;
    encoder.add(QVariant());                               // invalid
    encoder.add(QVariant(QMetaType(QMetaType::QString)));  // a null of a type
    encoder.add(QVariant(QDateTime()));                    // an invalid date
    encoder.add(QVariant(at(10000, 1, 1)));                // beyond the stored form's four digits
    encoder.add(QVariant(qlonglong{7}));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(isNullAt(seekValue(encoder.data(), i)));
        EXPECT_FALSE(decodeValue(seekValue(encoder.data(), i)).isValid());
    }
    EXPECT_EQ(decodeValue(seekValue(encoder.data(), 4)), QVariant(qlonglong{7}));
    EXPECT_EQ(encoder.size(), 6u) << "one byte per NULL, two for the small integer";
}

TEST(RowStore, EmptyAndLargeTextsKeepTheValuesAfterThem) {
    // Empty text and bytes as an edit or the engine's view can hand them: kept as empty, not lost.
    const QString large = QString(300 * 1024, QLatin1Char('x')) + QStringLiteral("ção");
    RowEncoder encoder;
    encoder.add(QVariant(QString()));
    encoder.add(server::ValueView{server::ValueType::Text, 0, 0, std::string_view()});
    encoder.add(QVariant(QByteArray()));
    encoder.add(QVariant(large));
    encoder.add(QVariant(qlonglong{-5}));
    const std::vector<QVariant> row = decodeRow(encoder.data(), 5);
    EXPECT_EQ(row[0].typeId(), QMetaType::QString);
    EXPECT_TRUE(row[0].toString().isEmpty());
    EXPECT_EQ(row[1].typeId(), QMetaType::QString);
    EXPECT_TRUE(row[1].toString().isEmpty());
    EXPECT_FALSE(isNullAt(seekValue(encoder.data(), 1)));
    EXPECT_EQ(row[2].typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(row[2].toByteArray().isEmpty());
    EXPECT_EQ(row[3].toString(), large);
    EXPECT_EQ(row[4], QVariant(qlonglong{-5}));
}

TEST(RowStore, StoredRowsStayIntactWhileLaterRowsAndReplacementsAreStored) {
    Arena arena;
    RowEncoder encoder;
    const auto store = [&](std::initializer_list<QVariant> values) {
        encoder.clear();
        for (const QVariant& v : values) encoder.add(v);
        return arena.store(encoder.data(), encoder.size());
    };

    std::vector<const std::uint8_t*> rows;
    for (int i = 0; i < 30000; ++i)
        rows.push_back(store({QVariant(qlonglong{i}), QVariant(QStringLiteral("REQ %1").arg(i))}));
    EXPECT_GT(arena.bytesHeld(), 256u * 1024u) << "the rows spread over more than one block";

    // A row replaced by an edit: the new encoding is stored after the others, the old one is still
    // whole for whoever holds it until the query closes.
    const std::uint8_t* before = rows[10];
    rows[10] = store({QVariant(qlonglong{10}), QVariant(QStringLiteral("REQ 10 ALTERADA"))});
    EXPECT_NE(rows[10], before);
    EXPECT_EQ(decodeValue(seekValue(before, 1)), QVariant(QStringLiteral("REQ 10")));

    // A row larger than a block gets one of its own and the rows after it go on in the open block.
    const QString large(200 * 1024, QLatin1Char('L'));
    const std::uint8_t* huge = store({QVariant(qlonglong{-1}), QVariant(large)});
    const std::uint8_t* after = store({QVariant(qlonglong{30000}), QVariant(QStringLiteral("REQ 30000"))});

    for (int i = 0; i < 30000; ++i) {
        const std::vector<QVariant> row = decodeRow(rows[static_cast<std::size_t>(i)], 2);
        ASSERT_EQ(row[0], QVariant(qlonglong{i}));
        ASSERT_EQ(row[1],
                  QVariant(i == 10 ? QStringLiteral("REQ 10 ALTERADA") : QStringLiteral("REQ %1").arg(i)));
    }
    EXPECT_EQ(decodeValue(seekValue(huge, 1)), QVariant(large));
    EXPECT_EQ(decodeValue(seekValue(after, 1)), QVariant(QStringLiteral("REQ 30000")));

    // An empty row (a query without columns) is stored too.
    encoder.clear();
    EXPECT_NE(arena.store(encoder.data(), encoder.size()), nullptr);

    arena.clear();
    EXPECT_EQ(arena.bytesHeld(), 0u);
    const std::uint8_t* fresh = store({QVariant(QStringLiteral("NOVA"))});
    EXPECT_EQ(decodeValue(fresh), QVariant(QStringLiteral("NOVA")));
}

}  // namespace
