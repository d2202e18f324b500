#include "framework/TF_Relatorio_Default.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "frame/RotinasBanco.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/QueryData.h"
#include "platform/report/Render.h"

using report::Band;
using report::Element;

namespace framework {

namespace {

// What the page gains in width when it turns: 277 mm against 190 mm of printable width.
constexpr double kGanhoPaisagem = 328;

Element* findIn(report::Report& r, const QString& name) {
    for (auto kind : {report::BandKind::PageHeader, report::BandKind::ColumnHeader, report::BandKind::Detail,
                      report::BandKind::PageFooter})
        if (Element* e = r.band(kind).find(name)) return e;
    return nullptr;
}

}  // namespace

TF_Relatorio_Default::TF_Relatorio_Default() : logoSource_([] { return CarregaLogotipo(); }) {
    report_.pageSize = QPageSize(QPageSize::A4);
    report_.orientation = report::Orientation::Portrait;
    report_.margins = {10, 10, 10, 10};
    report_.font = QFont(QStringLiteral("Arial"), 10);
    report_.printIfEmpty = false;

    Band& header = report_.pageHeader();
    header.name = QStringLiteral("QRBand2");
    header.height = 50;
    header.printOnFirstPage = true;
    Element& logo = header.addImage(QImage(), 0, 1, 146, 47);
    logo.name = QStringLiteral("QRImage1");
    Element& title = header.addLabel(QStringLiteral("Título do Relatório"), 300, 12, 418, 24);
    title.name = QStringLiteral("QRLabel1");
    title.font = QFont(QStringLiteral("Tahoma"), 14);
    title.alignment = report::Align::Right;
    title.alignToBand = true;
    Element& line = header.addShape(report::ShapeKind::HorizontalLine, 0, 49, 718, 1);
    line.name = QStringLiteral("QRShape1");

    Band& footer = report_.pageFooter();
    footer.name = QStringLiteral("QRBand4");
    footer.height = 20;
    footer.printOnLastPage = true;
    Element& footerLine = footer.addShape(report::ShapeKind::HorizontalLine, 0, 0, 718, 1);
    footerLine.name = QStringLiteral("QRShape2");
    Element& system = footer.addLabel(QStringLiteral("DUDEV - Sistemas Corporativos"), 0, 4, 300, 14);
    system.name = QStringLiteral("QRLabel4");
    Element& emissao = footer.addLabel(QStringLiteral("Emissão:"), 435, 4, 58, 14);
    emissao.name = QStringLiteral("QRLabel5");
    Element& quando = footer.addSystemData(report::SystemField::DateTime, 496, 4, 120, 14);
    quando.name = QStringLiteral("QRSysData1");
    quando.format = QStringLiteral("dd/MM/yyyy hh:mm");  // fits the 120 of the box
    Element& pagina = footer.addLabel(QStringLiteral("Página:"), 624, 4, 50, 14);
    pagina.name = QStringLiteral("QRLabel6");
    Element& numero = footer.addSystemData(report::SystemField::PageNumber, 676, 4, 42, 14);
    numero.name = QStringLiteral("QRSysData2");

    // The column bands stay empty and switched off until a listing fills them.
    report_.columnHeader().height = 0;
    report_.detail().height = 0;

    report_.beforePrint = [this](report::Report&) { loadLogo(); };
}

TF_Relatorio_Default::~TF_Relatorio_Default() {
    // The report outlives nothing it points at: detach before the data goes.
    report_.setData(nullptr);
}

Element& TF_Relatorio_Default::element(const QString& name) {
    if (Element* e = findIn(report_, name)) return *e;
    throw std::logic_error("report element not found: " + name.toStdString());
}

void TF_Relatorio_Default::setTitulo(const QString& title) {
    QRLabel1().text = title;
    if (!legendaPropria_) report_.title = title;
}

void TF_Relatorio_Default::setPreviewCaption(const QString& caption) {
    legendaPropria_ = true;
    report_.title = caption;
}

QString TF_Relatorio_Default::title() const {
    return const_cast<TF_Relatorio_Default*>(this)->QRLabel1().text;
}

void TF_Relatorio_Default::setDataSet(db::Query* query) {
    report_.setData(nullptr);
    data_.reset();
    dataSet_ = query;
    if (query) {
        data_ = std::make_unique<report::QueryData>(*query);
        report_.setData(data_.get());
    }
}

int TF_Relatorio_Default::preview(QWidget* parent) { return report::preview(report_, parent); }

int TF_Relatorio_Default::writePdf(const QString& path) { return report::writePdf(report_, path); }

const QStringList& TF_Relatorio_Default::movableFooterItems() {
    static const QStringList names{QStringLiteral("QRLabel5"), QStringLiteral("QRSysData1"),
                                   QStringLiteral("QRLabel6"), QStringLiteral("QRSysData2")};
    return names;
}

void TF_Relatorio_Default::loadLogo() {
    Element* logo = findIn(report_, QStringLiteral("QRImage1"));
    if (!logo || !logo->enabled || logoLoaded_) return;
    logoLoaded_ = true;
    logo->image = QImage();
    try {
        if (logoSource_) {
            if (auto image = logoSource_()) logo->image = *image;
        }
    } catch (...) {
        // A report without its logo still serves; the logo box stays empty.
        logo->image = QImage();
    }
}

bool TF_Relatorio_Default::addColumn(const QString& title, int width, const QString& field,
                                     report::Align titleAlign, report::Align dataAlign) {
    Band& titles = report_.columnHeader();
    Band& detail = report_.detail();

    double left = 1;
    bool any = false;
    double rightmost = 0;
    for (int i = 0; i < titles.elementCount(); ++i) {
        const Element& e = titles.element(i);
        if (e.kind != report::ElementKind::Label) continue;
        rightmost = any ? std::max(rightmost, e.left + e.width) : e.left + e.width;
        any = true;
    }
    if (any) left = rightmost + 10;

    Element& label = titles.addLabel(title, left, 2, width, std::max(0.0, titles.height - 4));
    label.bold = true;
    label.transparent = true;
    label.alignment = titleAlign;

    Element& data = detail.addDataField(field, left, 1, width, std::max(0.0, detail.height - 2));
    data.alignment = dataAlign;

    const double right = data.left + data.width;
    if (report_.printableWidth() < right && report_.orientation == report::Orientation::Portrait) {
        report_.orientation = report::Orientation::Landscape;
        for (const QString& name : movableFooterItems())
            if (Element* e = report_.pageFooter().find(name)) e->left += kGanhoPaisagem;
    }
    if (report_.printableWidth() < right) {
        detail.remove(data);
        titles.remove(label);
        return false;
    }
    return true;
}

void TF_Relatorio_Default::placeFooter(int emissao, int data, int larguraData, int pagina, int numero,
                                       int larguraNumero) {
    element(QStringLiteral("QRLabel5")).left = emissao;
    report::Element& quando = element(QStringLiteral("QRSysData1"));
    quando.left = data;
    quando.width = larguraData;
    element(QStringLiteral("QRLabel6")).left = pagina;
    report::Element& pag = element(QStringLiteral("QRSysData2"));
    pag.left = numero;
    pag.width = larguraNumero;
}

void TF_Relatorio_Default::createColumnBands(int alturaTitulos, int alturaDetalhe) {
    report::Band& titles = report_.columnHeader();
    titles.name = QStringLiteral("ColumnHeaderBand1");
    titles.height = alturaTitulos;
    titles.background = QColor(0xC0, 0xC0, 0xC0);  // silver

    report::Band& detail = report_.detail();
    detail.name = QStringLiteral("DetailBand1");
    detail.height = alturaDetalhe;
    detail.background = Qt::white;
    detail.font = QFont(QStringLiteral("Arial"), 9);
}

}  // namespace framework
