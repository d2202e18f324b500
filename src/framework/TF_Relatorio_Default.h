#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/report/Layout.h"
#include "platform/report/Report.h"

class QWidget;

namespace db {
class Query;
}
namespace report {
class QueryData;
}

namespace framework {

// The page frame every listing prints on: A4, 10 mm margins, the company's logo and the report's
// title at the top of each page, the system's name, the moment of emission and the page number at
// the bottom. Bands and elements keep the names the printed layouts have always had, so that code
// which adjusts a frame can find them again.
class TF_Relatorio_Default {
  public:
    TF_Relatorio_Default();
    virtual ~TF_Relatorio_Default();
    TF_Relatorio_Default(const TF_Relatorio_Default&) = delete;
    TF_Relatorio_Default& operator=(const TF_Relatorio_Default&) = delete;

    report::Report& report() { return report_; }
    const report::Report& report() const { return report_; }

    // Elements of the frame, by their names. A name the frame does not have raises std::logic_error.
    report::Element& element(const QString& name);
    report::Element& QRImage1() { return element(QStringLiteral("QRImage1")); }
    report::Element& QRLabel1() { return element(QStringLiteral("QRLabel1")); }

    // The title printed at the top of every page; also the preview's caption, unless the frame
    // carries a caption of its own (setPreviewCaption).
    void setTitulo(const QString& title);
    QString title() const;

    // The records the detail band walks; null leaves the report without data. Not owned.
    void setDataSet(db::Query* query);
    db::Query* dataSet() const { return dataSet_; }

    // Where the logo comes from; the company's logo by default. Tests give their own.
    void setFonteLogotipo(std::function<std::optional<QImage>()> source) { logoSource_ = std::move(source); }
    bool logotipoCarregado() const { return logoLoaded_; }

    report::Layout layOut() { return report::layOut(report_); }
    // Modal preview; returns when the user closes it.
    int preview(QWidget* parent = nullptr);
    int writePdf(const QString& path);

    // The footer items that follow the right margin when the page turns.
    static const QStringList& movableFooterItems();

  protected:
    // Places one printed column after the ones already placed: its title in the column-title band,
    // its field in the detail band. Turns the page when the column passes the portrait width and
    // leaves the column out when it passes even the landscape width. False when left out.
    bool addColumn(const QString& title, int width, const QString& field, report::Align titleAlign,
                   report::Align dataAlign);
    // Just before printing: the logo, once per report.
    void loadLogo();
    // The listings' page frame: the footer items "Emissão:", emission date and time, "Página:" and
    // page number at their left positions (the two data boxes with their widths), and the
    // column-title band (silver) and detail band (white, Arial 9) at their heights.
    void placeFooter(int emissao, int data, int larguraData, int pagina, int numero, int larguraNumero);
    void createColumnBands(int alturaTitulos, int alturaDetalhe);
    // A preview caption that stays whatever title the pages print.
    void setPreviewCaption(const QString& caption);

    report::Report report_;

  private:
    db::Query* dataSet_ = nullptr;
    std::unique_ptr<report::QueryData> data_;
    std::function<std::optional<QImage>()> logoSource_;
    bool logoLoaded_ = false;
    bool legendaPropria_ = false;
};

}  // namespace framework
