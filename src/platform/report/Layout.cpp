#include "platform/report/Layout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/report/ReportData.h"
#include "platform/ui/Catalogue.h"

namespace report {

namespace {

constexpr double kEpsilon = 1e-6;

// Text is measured as a device of 96 dots per inch would lay it out: one report pixel per dot.
const QImage& measuringDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = static_cast<int>(std::lround(kReportDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

int alignmentFlags(Align a) {
    switch (a) {
        case Align::Center:
            return Qt::AlignHCenter | Qt::AlignTop;
        case Align::Right:
            return Qt::AlignRight | Qt::AlignTop;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// QTextLayout breaks lines only at its own separator; the data's line ends become that separator.
QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

// A band laid out on its own, with positions relative to the band's top-left corner.
struct Row {
    std::vector<Item> items;
    double height = 0;
    struct PageText {
        int item;
        QString prefix;
        QString pattern;
    };
    std::vector<PageText> pageTexts;

    void clear() {
        items.clear();
        pageTexts.clear();
        height = 0;
    }
};

class Builder {
  public:
    explicit Builder(Report& report) : report_(report) {}

    Layout run();

  private:
    struct FontEntry {
        double lineSpacing;
        QFontMetricsF metrics;
    };
    struct PendingText {
        int page;
        int item;
        QString prefix;
        QString pattern;
    };

    void runHook(Band& band) {
        if (!band.beforePrint) return;
        band.beforePrint(band);
        ++generation_;
    }
    int fontIndex(const QFont& font);
    int imageIndex(const QImage& image);
    const std::vector<int>& bandFonts(const Band& band);

    void build(const Band& band, Row& row);
    void addText(Row& row, const Element& e, int index, BandKind band, int font, double x, double width,
                 QString text);
    QString systemText(const Element& e) const;

    void startPage();
    void finishPage(bool last);
    void placeStatic(Band& band, double y);
    void placeDetail(const Band& band, Row& row);
    void putRow(const Band& band, Row& row, double y, bool firstPiece, bool lastPiece);

    Report& report_;
    Layout out_;
    std::vector<FontEntry> fontEntries_;
    std::array<std::vector<int>, 4> bandFonts_;
    std::array<int, 4> bandFontsGeneration_{{-1, -1, -1, -1}};
    int generation_ = 0;
    std::vector<PendingText> pending_;
    QDateTime emission_;
    double left_ = 0;
    double top_ = 0;
    double width_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    double footerTop_ = 0;
    bool pageHasDetail_ = false;
    Row scratch_;
};

int Builder::fontIndex(const QFont& font) {
    for (size_t i = 0; i < out_.fonts.size(); ++i)
        if (out_.fonts[i] == font) return static_cast<int>(i);
    out_.fonts.push_back(font);
    QFontMetricsF metrics(font, &measuringDevice());
    fontEntries_.push_back({metrics.lineSpacing(), metrics});
    return static_cast<int>(out_.fonts.size() - 1);
}

int Builder::imageIndex(const QImage& image) {
    for (size_t i = 0; i < out_.images.size(); ++i)
        if (out_.images[i].cacheKey() == image.cacheKey()) return static_cast<int>(i);
    out_.images.push_back(image);
    return static_cast<int>(out_.images.size() - 1);
}

// Resolving an element's font is a search in the font table; a detail band asks once per layout
// unless some before-print handler ran since and may have changed the elements.
const std::vector<int>& Builder::bandFonts(const Band& band) {
    const auto k = static_cast<size_t>(band.kind());
    if (bandFontsGeneration_[k] == generation_ &&
        bandFonts_[k].size() == static_cast<size_t>(band.elementCount()))
        return bandFonts_[k];
    auto& fonts = bandFonts_[k];
    fonts.clear();
    for (int i = 0; i < band.elementCount(); ++i) {
        const Element& e = band.element(i);
        QFont font = e.font ? *e.font : band.font.value_or(report_.font);
        if (e.bold) font.setBold(true);
        // Hinted glyph advances change with the resolution; unhinted ones scale, so the text
        // measured here is the text the PDF, the printer and the preview draw.
        font.setHintingPreference(QFont::PreferNoHinting);
        fonts.push_back(fontIndex(font));
    }
    bandFontsGeneration_[k] = generation_;
    return fonts;
}

QString Builder::systemText(const Element& e) const {
    switch (e.system) {
        case SystemField::Date:
            return emission_.toString(e.format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : e.format);
        case SystemField::Time:
            return emission_.toString(e.format.isEmpty() ? QStringLiteral("HH:mm:ss") : e.format);
        case SystemField::DateTime:
            return emission_.toString(e.format.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : e.format);
        case SystemField::Title:
            return report_.title;
        case SystemField::PageNumber:
        case SystemField::PageOfPages:
            break;
    }
    return {};
}

void Builder::addText(Row& row, const Element& e, int index, BandKind band, int font, double x, double width,
                      QString text) {
    if (!e.transparent) {
        Item fill;
        fill.kind = Item::Kind::Fill;
        fill.rect = QRectF(x, e.top, width, e.height);
        fill.color = e.color;
        fill.band = band;
        fill.element = index;
        row.items.push_back(std::move(fill));
    }
    Item item;
    item.kind = Item::Kind::Text;
    item.font = font;
    item.flags = alignmentFlags(e.alignment);
    // Never shorter than a line of its font: a box a little too low for its font must not cut the
    // letters' descenders off.
    item.rect =
        QRectF(x, e.top, width, std::max(e.height, fontEntries_[static_cast<size_t>(font)].lineSpacing));
    item.color = e.textColor;
    item.text = std::move(text);
    item.band = band;
    item.element = index;
    row.items.push_back(std::move(item));
}

void Builder::build(const Band& band, Row& row) {
    row.clear();
    row.height = band.height;
    const std::vector<int>& fonts = bandFonts(band);
    ReportData* data = report_.data();
    double growth = 0;
    for (int i = 0; i < band.elementCount(); ++i) {
        const Element& e = band.element(i);
        if (!e.enabled) continue;
        const int font = fonts[static_cast<size_t>(i)];
        double width = e.width;
        // A report's fixed captions print in the person's language, as the windows show them.
        const QString caption = ui::translated(e.text);
        if (e.autoSize && e.kind == ElementKind::Label)
            width = std::ceil(fontEntries_[static_cast<size_t>(font)].metrics.horizontalAdvance(caption));
        double x = e.left;
        if (e.alignToBand) {
            x = e.alignment == Align::Right    ? width_ - width
                : e.alignment == Align::Center ? (width_ - width) / 2
                                               : 0;
        }
        switch (e.kind) {
            case ElementKind::Label:
                addText(row, e, i, band.kind(), font, x, width, caption);
                break;
            case ElementKind::DataField:
                addText(row, e, i, band.kind(), font, x, width, data ? data->value(e.field) : QString());
                break;
            case ElementKind::SystemData:
                if (e.system == SystemField::PageNumber || e.system == SystemField::PageOfPages) {
                    addText(row, e, i, band.kind(), font, x, width, QString());
                    QString pattern = e.format;
                    if (pattern.isEmpty())
                        pattern = e.system == SystemField::PageNumber ? QStringLiteral("%1")
                                                                      : QStringLiteral("%1 de %2");
                    row.pageTexts.push_back(
                        {static_cast<int>(row.items.size()) - 1, caption, ui::translated(pattern)});
                } else {
                    addText(row, e, i, band.kind(), font, x, width, caption + systemText(e));
                }
                break;
            case ElementKind::Memo: {
                const QString text = e.field.isEmpty() ? e.text : (data ? data->value(e.field) : QString());
                const FontEntry& fe = fontEntries_[static_cast<size_t>(font)];
                std::vector<QString> lines;
                if (!text.isEmpty()) {
                    const QString prepared = withLineSeparators(text);
                    QTextLayout layout(prepared, out_.fonts[static_cast<size_t>(font)], &measuringDevice());
                    QTextOption option;
                    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                        line.setLineWidth(std::max(width, 1.0));
                        QString part = prepared.mid(line.textStart(), line.textLength());
                        while (!part.isEmpty() &&
                               (part.back().isSpace() || part.back() == QChar::LineSeparator))
                            part.chop(1);
                        lines.push_back(std::move(part));
                    }
                    layout.endLayout();
                }
                const double needed = static_cast<double>(lines.size()) * fe.lineSpacing;
                const double height = std::max(e.height, needed);
                growth = std::max(growth, height - e.height);
                if (!e.transparent) {
                    Item fill;
                    fill.kind = Item::Kind::Fill;
                    fill.rect = QRectF(x, e.top, width, height);
                    fill.color = e.color;
                    fill.band = band.kind();
                    fill.element = i;
                    row.items.push_back(std::move(fill));
                }
                for (size_t l = 0; l < lines.size(); ++l) {
                    Item item;
                    item.kind = Item::Kind::Text;
                    item.font = font;
                    item.flags = alignmentFlags(e.alignment) | Qt::TextSingleLine;
                    item.rect =
                        QRectF(x, e.top + static_cast<double>(l) * fe.lineSpacing, width, fe.lineSpacing);
                    item.color = e.textColor;
                    item.text = std::move(lines[l]);
                    item.band = band.kind();
                    item.element = i;
                    row.items.push_back(std::move(item));
                }
                break;
            }
            case ElementKind::Image:
                if (!e.image.isNull() && width > 0 && e.height > 0) {
                    Item item;
                    item.kind = Item::Kind::Image;
                    item.image = imageIndex(e.image);
                    item.rect = QRectF(x, e.top, width, e.height);
                    item.band = band.kind();
                    item.element = i;
                    row.items.push_back(std::move(item));
                }
                break;
            case ElementKind::Shape: {
                Item item;
                item.band = band.kind();
                item.element = i;
                item.color = e.penColor;
                item.penWidth = e.penWidth;
                const QRectF box(x, e.top, width, e.height);
                if (e.shape == ShapeKind::HorizontalLine) {
                    item.kind = Item::Kind::Line;
                    item.rect =
                        QRectF(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
                } else if (e.shape == ShapeKind::VerticalLine) {
                    item.kind = Item::Kind::Line;
                    item.rect =
                        QRectF(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
                } else {
                    if (!e.transparent) {
                        Item fill;
                        fill.kind = Item::Kind::Fill;
                        fill.rect = box;
                        fill.color = e.color;
                        fill.band = band.kind();
                        fill.element = i;
                        row.items.push_back(std::move(fill));
                    }
                    item.kind = Item::Kind::Frame;
                    item.rect = box;
                }
                row.items.push_back(std::move(item));
                break;
            }
        }
    }
    row.height += growth;
}

// Puts a laid-out band (or the piece of it that fits) on the current page at y, between its fill
// and its frame, and moves the row's items out.
void Builder::putRow(const Band& band, Row& row, double y, bool firstPiece, bool lastPiece) {
    Page& page = out_.pages.back();
    const int pageIndex = out_.pageCount() - 1;
    const double height = row.height;
    // Paper is white: filling with white would only cost time on every page of a long listing.
    if (band.background.isValid() && band.background != QColor(Qt::white) && band.background.alpha() > 0) {
        Item fill;
        fill.kind = Item::Kind::Fill;
        fill.rect = QRectF(left_, y, width_, height);
        fill.color = band.background;
        fill.band = band.kind();
        page.items.push_back(std::move(fill));
    }
    const int base = static_cast<int>(page.items.size());
    for (Item& item : row.items) {
        item.rect.translate(left_, y);
        page.items.push_back(std::move(item));
    }
    for (auto& t : row.pageTexts) {
        page.items[static_cast<size_t>(base + t.item)].text =
            t.prefix + QString(t.pattern).replace(QStringLiteral("%1"), QString::number(pageIndex + 1));
        if (t.pattern.contains(QStringLiteral("%2")))
            pending_.push_back({pageIndex, base + t.item, std::move(t.prefix), std::move(t.pattern)});
    }
    const Frame& f = band.frame;
    if (f.any()) {
        const QRectF r(left_, y, width_, height);
        auto line = [&](QPointF a, QPointF b) {
            Item item;
            item.kind = Item::Kind::Line;
            item.rect = QRectF(a, b);
            item.color = f.color;
            item.penWidth = f.width;
            item.band = band.kind();
            page.items.push_back(std::move(item));
        };
        if (f.top && firstPiece) line(r.topLeft(), r.topRight());
        if (f.bottom && lastPiece) line(r.bottomLeft(), r.bottomRight());
        if (f.left) line(r.topLeft(), r.bottomLeft());
        if (f.right) line(r.topRight(), r.bottomRight());
    }
    row.items.clear();
    row.pageTexts.clear();
}

void Builder::placeStatic(Band& band, double y) {
    runHook(band);
    build(band, scratch_);
    putRow(band, scratch_, y, true, true);
}

void Builder::startPage() {
    out_.pages.emplace_back();
    const bool first = out_.pages.size() == 1;
    y_ = top_;
    for (BandKind kind : {BandKind::PageHeader, BandKind::ColumnHeader}) {
        Band& band = report_.band(kind);
        if (!band.enabled || (first && !band.printOnFirstPage)) continue;
        placeStatic(band, y_);
        y_ += band.height;
    }
    const Band& footer = report_.pageFooter();
    footerTop_ = bottom_ - (footer.enabled ? footer.height : 0);
    pageHasDetail_ = false;
}

void Builder::finishPage(bool last) {
    Band& footer = report_.pageFooter();
    if (!footer.enabled || (last && !footer.printOnLastPage)) return;
    placeStatic(footer, footerTop_);
}

void Builder::placeDetail(const Band& band, Row& row) {
    bool firstPiece = true;
    for (;;) {
        const double available = footerTop_ - y_;
        if (row.height <= available + kEpsilon) {
            putRow(band, row, y_, firstPiece, true);
            y_ += row.height;
            pageHasDetail_ = true;
            return;
        }
        if (pageHasDetail_) {
            finishPage(false);
            startPage();
            continue;
        }
        if (available < 1) {
            // Headers and footer leave no room on any page: printing over the footer beats an
            // endless run of pages.
            putRow(band, row, y_, firstPiece, true);
            y_ += row.height;
            pageHasDetail_ = true;
            return;
        }
        // Alone on a page and still too tall: print what fits and carry the rest over. The cut goes
        // between lines; it moves up above any item it would cross, fills excepted, which are split.
        double cut = available;
        for (bool moved = true; moved;) {
            moved = false;
            for (const Item& item : row.items) {
                if (item.kind == Item::Kind::Fill) continue;
                if (item.rect.top() < cut - kEpsilon && item.rect.bottom() > cut + kEpsilon &&
                    item.rect.top() > kEpsilon) {
                    cut = item.rect.top();
                    moved = true;
                }
            }
        }
        if (cut <= kEpsilon) cut = available;  // one item taller than a page: it overflows
        Row rest;
        Row piece;
        piece.height = cut;
        for (size_t i = 0; i < row.items.size(); ++i) {
            Item& item = row.items[i];
            const auto pageText =
                std::find_if(row.pageTexts.begin(), row.pageTexts.end(),
                             [&](const Row::PageText& t) { return t.item == static_cast<int>(i); });
            Row& target = item.rect.top() < cut - kEpsilon ? piece : rest;
            if (item.kind == Item::Kind::Fill && item.rect.top() < cut - kEpsilon &&
                item.rect.bottom() > cut + kEpsilon) {
                Item below = item;
                below.rect.setTop(0);
                below.rect.setHeight(item.rect.bottom() - cut);
                item.rect.setBottom(cut);
                rest.items.push_back(std::move(below));
            } else if (&target == &rest) {
                item.rect.translate(0, -cut);
            }
            if (pageText != row.pageTexts.end())
                target.pageTexts.push_back(
                    {static_cast<int>(target.items.size()), pageText->prefix, pageText->pattern});
            target.items.push_back(std::move(item));
        }
        putRow(band, piece, y_, firstPiece, false);
        rest.height = row.height - cut;
        row = std::move(rest);
        firstPiece = false;
        pageHasDetail_ = true;
    }
}

Layout Builder::run() {
    if (report_.beforePrint) {
        report_.beforePrint(report_);
        ++generation_;
    }
    out_.pageSize = report_.pageSize;
    out_.orientation = report_.orientation;
    out_.pageSizePixels = report_.pageSizePixels();
    out_.title = report_.title;
    emission_ = report_.emission.isValid() ? report_.emission : QDateTime::currentDateTime();
    left_ = mmToPixels(report_.margins.left);
    top_ = mmToPixels(report_.margins.top);
    width_ = report_.printableWidth();
    bottom_ = top_ + report_.printableHeight();

    ReportData* data = report_.data();
    if (data) {
        data->first();
        if (data->eof() && !report_.printIfEmpty) return std::move(out_);
    }
    startPage();
    Band& detail = report_.detail();
    if (detail.enabled) {
        Row row;
        if (!data) {
            runHook(detail);
            build(detail, row);
            placeDetail(detail, row);
        } else {
            for (; !data->eof(); data->next()) {
                runHook(detail);
                build(detail, row);
                placeDetail(detail, row);
            }
        }
    }
    finishPage(true);

    const QString total = QString::number(out_.pageCount());
    for (PendingText& p : pending_) {
        QString text = p.pattern.replace(QStringLiteral("%1"), QString::number(p.page + 1));
        out_.pages[static_cast<size_t>(p.page)].items[static_cast<size_t>(p.item)].text =
            p.prefix + text.replace(QStringLiteral("%2"), total);
    }
    return std::move(out_);
}

}  // namespace

Layout layOut(Report& report) { return Builder(report).run(); }

}  // namespace report
