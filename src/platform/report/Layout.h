#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/report/Report.h"

namespace report {

// One drawing operation of a laid-out page, in report pixels from the paper's top-left corner.
struct Item {
    enum class Kind : std::uint8_t {
        Text,   // text in rect, with Qt alignment flags, font and colour
        Fill,   // rect filled with colour
        Line,   // from rect.topLeft() to rect.bottomRight(), pen of colour and penWidth
        Frame,  // outline of rect, pen of colour and penWidth
        Image,  // images[image] stretched to rect
    };
    Kind kind = Kind::Text;
    int font = -1;   // Text: index into Layout::fonts
    int flags = 0;   // Text: Qt::AlignmentFlag and Qt::TextFlag values
    int image = -1;  // Image: index into Layout::images
    QRectF rect;
    QColor color;
    double penWidth = 0;
    QString text;
    // What printed it: the band, and the element's index in the band (-1 for the band's own fill
    // and frame). Lets the code that built a report, and its tests, find an element on the page.
    BandKind band = BandKind::Detail;
    int element = -1;
};

struct Page {
    std::vector<Item> items;
};

// A report laid out page by page, ready to render on any device.
struct Layout {
    QPageSize pageSize;
    Orientation orientation = Orientation::Portrait;
    QSizeF pageSizePixels;
    QString title;
    // Fonts as they print on a 96 dots-per-inch device; the renderer adapts them to the device.
    std::vector<QFont> fonts;
    std::vector<QImage> images;
    std::vector<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
};

// Runs the report's before-print handler, walks its data from the first record and places every
// band on pages: page header and column header at the top of every page, one detail band per record
// (taller when a memo needs more lines), the page footer at the bottom of every page. A record whose
// band does not fit below the ones already on a page opens the next page; one taller than a whole
// page is split between lines. Data without records gives no page unless the report prints when empty.
Layout layOut(Report& report);

}  // namespace report
