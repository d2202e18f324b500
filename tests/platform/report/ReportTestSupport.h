#pragma once

// What the report tests share: a small listing report over rows held in memory, and ways to find
// what the layout put on a page.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/report/ReportData.h"

namespace reporttest {

using report::BandKind;
using report::Item;
using report::Page;

inline std::unique_ptr<report::TableData> numberedRows(int count) {
    std::vector<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QString::number(i), QStringLiteral("Item %1").arg(i), QString::number(i * 10)});
    return std::make_unique<report::TableData>(QStringList{"ID", "NAME", "AMOUNT"}, std::move(rows));
}

// A page frame like a listing's: title and logo on top, column titles on silver, one line per
// record, emission and page number at the bottom under a frame line.
inline void buildListing(report::Report& r) {
    r.title = QStringLiteral("Listagem de teste");
    auto& header = r.pageHeader();
    header.height = 50;
    header.addLabel(QStringLiteral("Listagem de teste"), 0, 5, 300, 24).name = "title";
    auto& title = *header.find("title");
    title.alignToBand = true;
    title.alignment = report::Align::Right;
    auto& columns = r.columnHeader();
    columns.height = 18;
    columns.background = QColor(Qt::lightGray);
    columns.addLabel("Código", 1, 1, 60, 16).bold = true;
    columns.addLabel("Nome", 71, 1, 200, 16).bold = true;
    auto& detail = r.detail();
    detail.height = 14;
    detail.addDataField("ID", 1, 0, 60, 14).alignment = report::Align::Right;
    detail.addDataField("NAME", 71, 0, 200, 14);
    auto& footer = r.pageFooter();
    footer.height = 30;
    footer.frame.top = true;
    footer.addLabel("Página:", 624, 8, 50, 14);
    auto& page = footer.addSystemData(report::SystemField::PageOfPages, 676, 8, 42, 14);
    page.name = "page";
}

inline std::vector<const Item*> itemsOf(const Page& page, BandKind band, Item::Kind kind = Item::Kind::Text) {
    std::vector<const Item*> out;
    for (const Item& item : page.items)
        if (item.band == band && item.kind == kind) out.push_back(&item);
    return out;
}

inline const Item* findText(const Page& page, const QString& text) {
    for (const Item& item : page.items)
        if (item.kind == Item::Kind::Text && item.text == text) return &item;
    return nullptr;
}

// The texts a detail element printed on a page, top to bottom.
inline QStringList detailTexts(const Page& page, int element) {
    QStringList out;
    for (const Item& item : page.items)
        if (item.band == BandKind::Detail && item.element == element && item.kind == Item::Kind::Text)
            out << item.text;
    return out;
}

}  // namespace reporttest
