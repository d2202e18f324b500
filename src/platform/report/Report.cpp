#include "platform/report/Report.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

Element make(ElementKind kind, double left, double top, double width, double height) {
    Element e;
    e.kind = kind;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    return e;
}

}  // namespace

Element& Band::add(Element element) {
    elements_.push_back(std::make_unique<Element>(std::move(element)));
    return *elements_.back();
}

Element& Band::addLabel(const QString& text, double left, double top, double width, double elementHeight) {
    Element e = make(ElementKind::Label, left, top, width, elementHeight);
    e.text = text;
    return add(std::move(e));
}

Element& Band::addDataField(const QString& field, double left, double top, double width,
                            double elementHeight) {
    Element e = make(ElementKind::DataField, left, top, width, elementHeight);
    e.field = field;
    return add(std::move(e));
}

Element& Band::addMemo(const QString& field, double left, double top, double width, double elementHeight) {
    Element e = make(ElementKind::Memo, left, top, width, elementHeight);
    e.field = field;
    return add(std::move(e));
}

Element& Band::addImage(const QImage& image, double left, double top, double width, double elementHeight) {
    Element e = make(ElementKind::Image, left, top, width, elementHeight);
    e.image = image;
    return add(std::move(e));
}

Element& Band::addShape(ShapeKind shape, double left, double top, double width, double elementHeight) {
    Element e = make(ElementKind::Shape, left, top, width, elementHeight);
    e.shape = shape;
    return add(std::move(e));
}

Element& Band::addSystemData(SystemField field, double left, double top, double width, double elementHeight) {
    Element e = make(ElementKind::SystemData, left, top, width, elementHeight);
    e.system = field;
    return add(std::move(e));
}

Element* Band::find(const QString& elementName) const {
    for (const auto& e : elements_)
        if (e->name == elementName) return e.get();
    return nullptr;
}

bool Band::remove(const Element& element) {
    auto it =
        std::find_if(elements_.begin(), elements_.end(), [&](const auto& e) { return e.get() == &element; });
    if (it == elements_.end()) return false;
    elements_.erase(it);
    return true;
}

Report::Report() = default;

Band& Report::band(BandKind kind) { return const_cast<Band&>(static_cast<const Report*>(this)->band(kind)); }

const Band& Report::band(BandKind kind) const {
    switch (kind) {
        case BandKind::PageHeader:
            return pageHeader_;
        case BandKind::ColumnHeader:
            return columnHeader_;
        case BandKind::Detail:
            return detail_;
        case BandKind::PageFooter:
            break;
    }
    return pageFooter_;
}

QSizeF Report::pageSizeMm() const {
    QSizeF mm = pageSize.size(QPageSize::Millimeter);
    if (orientation == Orientation::Landscape) mm.transpose();
    return mm;
}

QSizeF Report::pageSizePixels() const {
    const QSizeF mm = pageSizeMm();
    return {mmToPixels(mm.width()), mmToPixels(mm.height())};
}

double Report::printableWidth() const {
    return std::round(mmToPixels(pageSizeMm().width() - margins.left - margins.right));
}

double Report::printableHeight() const {
    return std::round(mmToPixels(pageSizeMm().height() - margins.top - margins.bottom));
}

}  // namespace report
