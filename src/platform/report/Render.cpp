#include "platform/report/Render.h"

#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace report {

QPageLayout pageLayout(const Layout& layout) {
    QPageLayout page(
        layout.pageSize,
        layout.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    page.setMode(QPageLayout::FullPageMode);
    return page;
}

void paintPage(QPainter& painter, const Layout& layout, int page, double zoom) {
    if (page < 0 || page >= layout.pageCount()) return;
    const QPaintDevice* device = painter.device();
    const double dpiX = device->logicalDpiX();
    const double dpiY = device->logicalDpiY();
    painter.save();
    painter.scale(dpiX / kReportDpi * zoom, dpiY / kReportDpi * zoom);

    // The painter's scale already turns report pixels into device units; a font given in points
    // would be scaled by the device's resolution a second time, so it shrinks by that much first.
    std::vector<QFont> fonts = layout.fonts;
    for (QFont& f : fonts)
        if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * kReportDpi / dpiY);

    int currentFont = -1;
    QColor textPen;
    bool penIsText = false;
    for (const Item& item : layout.pages[static_cast<size_t>(page)].items) {
        switch (item.kind) {
            case Item::Kind::Text:
                if (item.text.isEmpty()) break;
                if (item.font != currentFont) {
                    painter.setFont(fonts[static_cast<size_t>(item.font)]);
                    currentFont = item.font;
                }
                if (!penIsText || item.color != textPen) {
                    painter.setPen(item.color);
                    textPen = item.color;
                    penIsText = true;
                }
                painter.drawText(item.rect, item.flags, item.text);
                break;
            case Item::Kind::Fill:
                painter.fillRect(item.rect, item.color);
                break;
            case Item::Kind::Line:
            case Item::Kind::Frame:
                painter.setPen(QPen(item.color, item.penWidth));
                penIsText = false;
                if (item.kind == Item::Kind::Line) {
                    painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                } else {
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(item.rect);
                }
                break;
            case Item::Kind::Image:
                painter.drawImage(item.rect, layout.images[static_cast<size_t>(item.image)]);
                break;
        }
    }
    painter.restore();
}

QImage renderPage(const Layout& layout, int page, double dpi) {
    const QSizeF size = layout.pageSizePixels * (dpi / kReportDpi);
    QImage image(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())),
                 QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPage(painter, layout, page);
    return image;
}

int writePdf(const Layout& layout, const QString& path, int resolution) {
    if (layout.pages.empty()) return 0;
    QPdfWriter writer(path);
    writer.setResolution(resolution);
    writer.setTitle(layout.title);
    writer.setPageLayout(pageLayout(layout));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path).toStdString());
    for (int i = 0; i < layout.pageCount(); ++i) {
        if (i > 0) writer.newPage();
        paintPage(painter, layout, i);
    }
    painter.end();
    return layout.pageCount();
}

int writePdf(Report& report, const QString& path, int resolution) {
    return writePdf(layOut(report), path, resolution);
}

int print(const Layout& layout, QPrinter& printer) {
    if (layout.pages.empty()) return 0;
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(layout));
    if (printer.docName().isEmpty()) printer.setDocName(layout.title);
    const QPageRanges ranges = printer.pageRanges();
    std::vector<int> pages;
    for (int i = 0; i < layout.pageCount(); ++i)
        if (ranges.isEmpty() || ranges.contains(i + 1)) pages.push_back(i);
    if (pages.empty()) return 0;
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("Não foi possível iniciar a impressão.");
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) printer.newPage();
        paintPage(painter, layout, pages[i]);
    }
    painter.end();
    return static_cast<int>(pages.size());
}

int print(Report& report, QPrinter& printer) { return print(layOut(report), printer); }

}  // namespace report
