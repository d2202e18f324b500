#include <gtest/gtest.h>

#include "DbFixture.h"
#include "ReportTestSupport.h"
#include "platform/report/QueryData.h"

using namespace reporttest;

namespace {

class ReportQueryData : public dbtest::DatabaseTest {};

TEST_F(ReportQueryData, WalksTheQueryPrintingFieldsAsTheQueryShowsThem) {
    db::Query query;
    query.setSql(dbtest::lines({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                                "  from dudev_fis.inconsistencia_contabilizacao i", "order by i.data,",
                                "         i.especie"}));
    report::QueryData data(query);  // the report opens the query itself
    report::Report r;
    r.detail().height = 14;
    r.detail().addDataField("CODIGO_EMPRESA", 0, 0, 40, 14);
    r.detail().addDataField("especie", 50, 0, 60, 14);  // field names in any case
    r.detail().addMemo("DESCRICAO_ERRO", 120, 0, 400, 14);
    r.detail().addDataField("NO_SUCH_FIELD", 600, 0, 60, 14);
    r.setData(&data);
    const report::Layout layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 1);
    const Page& page = layout.pages[0];

    QStringList companies, species, descriptions;
    for (query.first(); !query.eof(); query.next()) {
        companies << query.fieldByName("CODIGO_EMPRESA").asString();
        species << query.fieldByName("ESPECIE").asString();
        descriptions << query.fieldByName("DESCRICAO_ERRO").asString();
    }
    ASSERT_EQ(companies.size(), 3);
    EXPECT_EQ(species, (QStringList{"REQ", "AD", "NF"}));
    EXPECT_EQ(detailTexts(page, 0), companies);
    EXPECT_EQ(detailTexts(page, 1), species);
    // The memo prints the whole text, past the 250 characters a grid column would show.
    EXPECT_EQ(descriptions[2].size(), 300);
    EXPECT_EQ(detailTexts(page, 2).join("").remove(' '), descriptions.join("").remove(' '));
    EXPECT_EQ(detailTexts(page, 3), (QStringList{"", "", ""}));

    query.close();
    query.setSql(dbtest::lines({"select * from dudev_fis.inconsistencia_contabilizacao where 1 = 0"}));
    EXPECT_EQ(report::layOut(r).pageCount(), 0);
}

}  // namespace
