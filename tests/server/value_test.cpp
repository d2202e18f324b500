/*
 * Pins down how server values turn into text, numbers and dates, and how bind names are matched.
 * Dates enter in two forms but are stored in one, with the time. Failed conversions surface as
 * ConversionError.
 */
#include "server/Value.h"

#include <gtest/gtest.h>

#include "server/Errors.h"

using server::Value;

TEST(FormatNumber, WholeNumbersWithoutDecimalsOthersWithoutExponent) {
    // 0.1 stays short while 0.1 + 0.2 needs 17 digits: the text must keep doubles that differ
    // apart.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {5, "5"},
        {-12, "-12"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {1e-7, "0.0000001"},
        {123456789012.0, "123456789012"},
        {1e20, "100000000000000000000"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(server::formatNumber(v), want) << v;
}

TEST(DateText, AcceptsTheTwoFormsAndRefusesTheRest) {
    EXPECT_EQ(server::normalizeDateText("2024-02-29"), "2024-02-29 00:00:00");
    EXPECT_EQ(server::normalizeDateText("2024-02-29 23:59:59"), "2024-02-29 23:59:59");
    // Shape alone is not enough: 2023 has no 29 February, and hour 24 is refused.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "01/02/2024", "2024-01-01T00:00:00",
                            "2024-01-01 24:00:00", "2024-01-01 00:00", ""})
        EXPECT_FALSE(server::normalizeDateText(bad)) << bad;
    EXPECT_THROW(Value::date("31/12/2024"), server::ConversionError);
    EXPECT_TRUE(server::isStoredDateText("2024-01-01 00:00:00"));
    // A bare date is valid input but not the stored form, which carries the time.
    EXPECT_FALSE(server::isStoredDateText("2024-01-01"));
}

TEST(ValueConversions, EmptyTextIsNullAndConversionsFailReadably) {
    EXPECT_TRUE(Value::text("").isNull());
    EXPECT_EQ(Value::text("42").asInteger(), 42);
    EXPECT_EQ(Value::text(" 2.5 ").asReal(), 2.5);
    EXPECT_EQ(Value::real(2.0).asText(), "2");
    // Rounds to the nearest integer; truncation would give 2.
    EXPECT_EQ(Value::real(2.6).asInteger(), 3);
    try {
        (void)Value::text("abc").asInteger();
        FAIL() << "no conversion error";
    } catch (const server::ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("'abc'"), std::string::npos);
    }
    EXPECT_THROW((void)Value::integer(1).asDate(), server::ConversionError);
}

TEST(Binds, NamesMatchWithoutRegardToCaseOrColon) {
    server::Binds binds;
    binds.set(":Empresa", Value::integer(7));
    // ASSERT ends the test on null, before the next line dereferences the result.
    ASSERT_NE(binds.find("EMPRESA"), nullptr);
    EXPECT_EQ(binds.find("empresa")->asInteger(), 7);
    binds.set("EMPRESA", Value::integer(8));
    // The second set replaced 7 with 8 instead of adding an entry.
    EXPECT_EQ(binds.all().size(), 1u);
    EXPECT_EQ(binds.find(":empresa")->asInteger(), 8);
}
