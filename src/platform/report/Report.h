#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace report {

class ReportData;

// Report pixels: 96 to the inch, whatever device the report ends on. Positions and sizes of bands
// and elements are given in them; page size and margins are given in millimetres.
inline constexpr double kReportDpi = 96.0;
inline double mmToPixels(double mm) { return mm / 25.4 * kReportDpi; }

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Center, Right };
enum class BandKind { PageHeader, ColumnHeader, Detail, PageFooter };
enum class ElementKind { Label, DataField, Memo, Image, Shape, SystemData };
enum class ShapeKind { HorizontalLine, VerticalLine, Rectangle };
enum class SystemField { Date, Time, DateTime, PageNumber, PageOfPages, Title };

struct MarginsMm {
    double left = 10;
    double top = 10;
    double right = 10;
    double bottom = 10;
};

// One printed thing inside a band, placed by its box relative to the band's top-left corner. A
// plain value: the kind says which of the members below matter.
struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;  // lets the code that built a report find the element again
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool enabled = true;

    // Label: the caption. Memo: the text when no field is named. SystemData: printed before the value.
    QString text;
    // DataField and Memo: the data's field whose text is printed.
    QString field;
    std::optional<QFont> font;  // the band's font when unset
    bool bold = false;
    Align alignment = Align::Left;
    // The box is placed against the band's left edge, centre or right edge by `alignment`,
    // whatever `left` says, so it follows the band when the page turns.
    bool alignToBand = false;
    // Label: the box takes the width of its text.
    bool autoSize = false;
    bool transparent = true;
    QColor color = Qt::white;  // fill of an element that is not transparent
    QColor textColor = Qt::black;

    QImage image;  // Image: stretched to the box; an empty image prints nothing

    ShapeKind shape = ShapeKind::HorizontalLine;
    double penWidth = 1;
    QColor penColor = Qt::black;

    SystemField system = SystemField::Date;
    // SystemData: a QDateTime format for the date and time kinds ("dd/MM/yyyy" and so on), or a
    // pattern with %1 (page) and %2 (page count) for the page kinds. Empty: the usual form.
    QString format;

    QRectF rect() const { return {left, top, width, height}; }
};

// Lines drawn along the edges of a band, over what the band holds.
struct Frame {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    QColor color = Qt::black;
    double width = 1;
    bool any() const { return top || bottom || left || right; }
};

// A horizontal strip as wide as the printable area. Page header and column header open every page,
// the page footer closes it at the bottom, the detail band prints once per record of the data.
class Band {
  public:
    explicit Band(BandKind kind) : kind_(kind) {}
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandKind kind() const { return kind_; }

    QString name;
    double height = 0;  // a detail band grows past it when a memo needs more lines
    bool enabled = true;
    QColor background;          // no fill when invalid
    std::optional<QFont> font;  // of the elements that name none; the report's font when unset
    Frame frame;
    bool printOnFirstPage = true;  // page header and column header
    bool printOnLastPage = true;   // page footer
    // Runs each time the band is about to be laid out (for a detail band: once per record, with the
    // data on that record); it may change the band's elements.
    std::function<void(Band&)> beforePrint;

    Element& addLabel(const QString& text, double left, double top, double width, double elementHeight);
    Element& addDataField(const QString& field, double left, double top, double width, double elementHeight);
    Element& addMemo(const QString& field, double left, double top, double width, double elementHeight);
    Element& addImage(const QImage& image, double left, double top, double width, double elementHeight);
    Element& addShape(ShapeKind shape, double left, double top, double width, double elementHeight);
    Element& addSystemData(SystemField field, double left, double top, double width, double elementHeight);
    Element& add(Element element);

    // Elements in the order they were added (later ones print over earlier ones). References stay
    // valid until the element is removed.
    int elementCount() const { return static_cast<int>(elements_.size()); }
    Element& element(int i) const { return *elements_.at(static_cast<size_t>(i)); }
    Element* find(const QString& elementName) const;
    // False when the element is not one of this band's.
    bool remove(const Element& element);
    void clear() { elements_.clear(); }

  private:
    BandKind kind_;
    std::vector<std::unique_ptr<Element>> elements_;
};

// A banded report: page geometry, four bands and the data that drives the detail band. Laid out by
// layOut() (Layout.h), rendered by the functions of Render.h and shown by PreviewDialog.
class Report {
  public:
    Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QPageSize pageSize = QPageSize(QPageSize::A4);
    Orientation orientation = Orientation::Portrait;
    MarginsMm margins;
    QFont font = QFont(QStringLiteral("Arial"), 10);
    // With data that has no records: false prints nothing, true prints the page frame.
    bool printIfEmpty = false;
    QString title;
    // The emission date and time printed by system data; the moment of layout when invalid.
    QDateTime emission;
    // Runs once at the start of every layout, before anything is placed.
    std::function<void(Report&)> beforePrint;

    // Not owned. Null: the detail band prints once, its data fields empty.
    ReportData* data() const { return data_; }
    void setData(ReportData* data) { data_ = data; }

    Band& band(BandKind kind);
    const Band& band(BandKind kind) const;
    Band& pageHeader() { return band(BandKind::PageHeader); }
    Band& columnHeader() { return band(BandKind::ColumnHeader); }
    Band& detail() { return band(BandKind::Detail); }
    Band& pageFooter() { return band(BandKind::PageFooter); }

    // In report pixels, with the orientation applied. Printable sizes are whole pixels, the width
    // every band has.
    QSizeF pageSizePixels() const;
    double printableWidth() const;
    double printableHeight() const;

  private:
    QSizeF pageSizeMm() const;

    ReportData* data_ = nullptr;
    Band pageHeader_{BandKind::PageHeader};
    Band columnHeader_{BandKind::ColumnHeader};
    Band detail_{BandKind::Detail};
    Band pageFooter_{BandKind::PageFooter};
};

}  // namespace report
