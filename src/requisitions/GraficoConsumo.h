#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;

QT_BEGIN_NAMESPACE
class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace requisitions {

// The stock panel's chart of a material's monthly consumption: the quantity issued in each of the
// twelve whole months before the server's current month, as bars, with the stock's minimum and
// maximum as horizontal lines, so that the quantity asked can be weighed against what is used. The
// month under way is left out: half a month would always look low beside whole ones, and the
// panel's "Mês atual" already shows it.
//
// The figures come from one statement (requisitions::consumptionChartStatement), through the same
// issue routine and for the same company as the panel's own consumption, with the limits the panel
// shows as "Mínimo" and "Máximo" (those of the requisition's warehouse).
class GraficoConsumo : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMeses = 12;

    explicit GraficoConsumo(QWidget* parent = nullptr);
    ~GraficoConsumo() override;

    // Reads the chart's figures for the material in the warehouse (0: the material's standard
    // warehouse) and shows them. No material, or a material the database does not hold: the
    // chart is emptied and says so.
    void atualiza(std::optional<double> material, double almoxarifado);

    // The same once the chart has been painted since it was last shown and the event loop is
    // free: a window opens, and its figures are refreshed, without waiting for the chart, which
    // fills in a moment later; several asks before then read once, for the last. A chart never
    // shown reads nothing. No material empties the chart at once. A failed reading leaves the
    // chart empty with a short text instead of interrupting whatever the window is doing.
    void pede(std::optional<double> material, double almoxarifado);

    // Whether a reading asked for has not run yet.
    bool pendente() const;

    // An empty chart with its short text.
    void limpa();

    // Whether the chart shows no material.
    bool vazio() const { return vazio_; }

    // The first of the months shown (invalid when empty).
    QDate primeiroMes() const { return primeiroMes_; }

    // What the tooltip of month `mes` (0 = the oldest) says: the month and its quantity.
    QString dica(int mes) const;

    // The chart's parts, for whoever needs to look at what it draws.
    QChart* grafico() const { return grafico_; }
    QChartView* vista() const { return vista_; }
    QBarSet* barras() const { return barras_; }
    QLineSeries* linhaMinimo() const { return minimo_; }
    QLineSeries* linhaMaximo() const { return maximo_; }
    QBarCategoryAxis* eixoMeses() const { return eixoMeses_; }
    QValueAxis* eixoQuantidade() const { return eixoQuantidade_; }
    QLabel* aviso() const { return aviso_; }

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void nomeiaSeries();
    void mostra(const QDate& primeiroMes, const double (&consumos)[kMeses], std::optional<double> minimo,
                std::optional<double> maximo);
    void mostraLinha(QLineSeries* linha, std::optional<double> valor);
    void passou(bool dentro, int mes);
    void executaPedido();

    QChart* grafico_ = nullptr;
    QChartView* vista_ = nullptr;
    QBarSeries* serie_ = nullptr;
    QBarSet* barras_ = nullptr;
    QLineSeries* minimo_ = nullptr;
    QLineSeries* maximo_ = nullptr;
    QBarCategoryAxis* eixoMeses_ = nullptr;
    QValueAxis* eixoQuantidade_ = nullptr;
    QLabel* aviso_ = nullptr;
    QTimer* pedido_ = nullptr;
    std::optional<double> materialPedido_;
    double almoxarifadoPedido_ = 0;
    bool pintado_ = false;        // painted since last shown
    bool esperaPintura_ = false;  // a reading asked for waits for that paint
    QDate primeiroMes_;
    bool vazio_ = true;
};

}  // namespace requisitions
