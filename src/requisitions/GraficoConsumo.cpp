#include "requisitions/GraficoConsumo.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "requisitions/MaterialStatements.h"

namespace requisitions {

namespace {

// What the chart says, in one place for whoever translates the screen.
namespace texto {
const QString titulo = QStringLiteral("Consumo mensal");
const QString semMaterial = QStringLiteral("Nenhum material informado");
const QString indisponivel = QStringLiteral("Consumo indisponível no momento");
const QString minimo = QStringLiteral("Mínimo");
const QString maximo = QStringLiteral("Máximo");
// The months shown, for the chart's tooltip: "Consumo mensal de dez/2025 a nov/2026".
QString periodo(const QString& primeiro, const QString& ultimo) {
    return QStringLiteral("%1 de %2 a %3").arg(titulo, primeiro, ultimo);
}
// A tooltip: "novembro/2026: 1.234,50".
QString dica(const QString& mes, const QString& quantidade) {
    return QStringLiteral("%1: %2").arg(mes, quantidade);
}
}  // namespace texto

// A quantity as the panel's figures show it: thousands separator and two decimals of the
// workstation's number format, never "-0,00".
QString figura(double value) {
    if (std::round(value * 100) == 0) value = 0;
    return QLocale().toString(value, 'f', 2);
}

// A month's name as the workstation writes it, without the point some languages abbreviate with.
QString nomeDoMes(const QDate& dia, QLocale::FormatType formato) {
    QString nome = QLocale().standaloneMonthName(dia.month(), formato);
    if (nome.endsWith(QLatin1Char('.'))) nome.chop(1);
    return nome;
}

QString mesEAno(const QDate& dia) {
    return nomeDoMes(dia, QLocale::ShortFormat) + QLatin1Char('/') + QString::number(dia.year());
}

std::optional<double> valorDe(const db::Field& f) {
    if (f.isNull()) return std::nullopt;
    return f.asFloat();
}

QFont fonteMiuda(const QFont& base, qreal fator) {
    QFont f = base;
    f.setPointSizeF(std::max<qreal>(6, base.pointSizeF() * fator));
    return f;
}

}  // namespace

GraficoConsumo::GraficoConsumo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GraficoConsumo"));
    // It takes the height of the row it is placed in and never asks that row for more.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    setMinimumHeight(100);

    // No title row: the legend names the bars and both lines in one row, leaving the little
    // height there is to the bars.
    grafico_ = new QChart;
    grafico_->setMargins(QMargins(2, 0, 4, 0));
    grafico_->layout()->setContentsMargins(0, 0, 0, 0);
    grafico_->setBackgroundRoundness(0);
    grafico_->setAnimationOptions(QChart::NoAnimation);
    // The axis' figures in the workstation's own number format, like the panel's.
    grafico_->setLocalizeNumbers(true);

    serie_ = new QBarSeries;
    serie_->setBarWidth(0.7);
    barras_ = new QBarSet(ui::translated(texto::titulo));
    serie_->append(barras_);
    grafico_->addSeries(serie_);

    const auto linha = [this](const QString& nome, const QColor& cor) {
        auto* l = new QLineSeries;
        l->setName(nome);
        QPen pen(cor);
        pen.setWidthF(1.5);
        pen.setStyle(Qt::DashLine);
        l->setPen(pen);
        grafico_->addSeries(l);
        return l;
    };
    minimo_ = linha(ui::translated(texto::minimo), QColor(0xd0, 0x80, 0x00));
    maximo_ = linha(ui::translated(texto::maximo), QColor(0xc0, 0x20, 0x20));

    eixoMeses_ = new QBarCategoryAxis;
    eixoMeses_->setLabelsFont(fonteMiuda(font(), 0.7));
    eixoMeses_->setGridLineVisible(false);
    eixoQuantidade_ = new QValueAxis;
    eixoQuantidade_->setLabelsFont(fonteMiuda(font(), 0.75));
    eixoQuantidade_->setLabelFormat(QStringLiteral("%.2f"));
    eixoQuantidade_->setTickCount(3);
    grafico_->addAxis(eixoMeses_, Qt::AlignBottom);
    grafico_->addAxis(eixoQuantidade_, Qt::AlignLeft);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(serie_), static_cast<QAbstractSeries*>(minimo_),
                               static_cast<QAbstractSeries*>(maximo_)}) {
        s->attachAxis(eixoMeses_);
        s->attachAxis(eixoQuantidade_);
    }

    QLegend* legenda = grafico_->legend();
    legenda->setAlignment(Qt::AlignTop);
    legenda->setFont(fonteMiuda(font(), 0.85));
    legenda->setContentsMargins(0, 0, 0, 0);
    for (QLegendMarker* m : legenda->markers(serie_)) {
        QFont f = legenda->font();
        f.setBold(true);
        m->setFont(f);
    }

    vista_ = new QChartView(grafico_, this);
    vista_->setObjectName(QStringLiteral("vistaGraficoConsumo"));
    vista_->setRenderHint(QPainter::Antialiasing);
    vista_->setFrameShape(QFrame::StyledPanel);
    // Something to look at, not a stop of the form: Tab goes from the remarks to the brand, as typists
    // of this window expect.
    vista_->setFocusPolicy(Qt::NoFocus);
    vista_->viewport()->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vista_);

    aviso_ = new QLabel(this);
    aviso_->setObjectName(QStringLiteral("avisoGraficoConsumo"));
    aviso_->setAlignment(Qt::AlignCenter);
    aviso_->setAttribute(Qt::WA_TransparentForMouseEvents);
    aviso_->setWordWrap(true);

    connect(barras_, &QBarSet::hovered, this, &GraficoConsumo::passou);
    pedido_ = new QTimer(this);
    pedido_->setSingleShot(true);
    pedido_->setInterval(0);
    connect(pedido_, &QTimer::timeout, this, &GraficoConsumo::executaPedido);
    vista_->viewport()->installEventFilter(this);
    limpa();
}

GraficoConsumo::~GraficoConsumo() = default;

void GraficoConsumo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    aviso_->setGeometry(rect().adjusted(8, 8, -8, -8));
}

void GraficoConsumo::limpa() {
    vazio_ = true;
    primeiroMes_ = QDate();
    vista_->setToolTip(QString());
    barras_->remove(0, barras_->count());
    eixoMeses_->clear();
    mostraLinha(minimo_, std::nullopt);
    mostraLinha(maximo_, std::nullopt);
    for (QAbstractAxis* eixo : grafico_->axes()) eixo->setVisible(false);
    aviso_->setText(texto::semMaterial);
    aviso_->show();
    aviso_->raise();
}

// The legend is drawn, not a widget: the language walker cannot switch its names.
void GraficoConsumo::nomeiaSeries() {
    barras_->setLabel(ui::translated(texto::titulo));
    minimo_->setName(ui::translated(texto::minimo));
    maximo_->setName(ui::translated(texto::maximo));
}

bool GraficoConsumo::event(QEvent* event) {
    if (event->type() == ui::languageSwitchedEvent()) nomeiaSeries();
    return QWidget::event(event);
}

void GraficoConsumo::atualiza(std::optional<double> material, double almoxarifado) {
    nomeiaSeries();
    if (!material) return limpa();
    db::Query q;
    q.setSql(consumptionChartStatement());
    const auto numerico = [&q](const char* nome, double valor) {
        db::Param& p = q.paramByName(QLatin1String(nome));
        p.setDataType(db::FieldType::Float);
        p.setAsFloat(valor);
    };
    numerico("codigo_almoxarifado", almoxarifado);
    numerico("codigo_material", *material);
    q.open();
    if (q.isEmpty()) return limpa();
    double consumos[kMeses];
    for (int i = 0; i < kMeses; ++i) consumos[i] = q.field(3 + i).asFloat();
    mostra(q.field(0).asDateTime().date(), consumos, valorDe(q.field(1)), valorDe(q.field(2)));
}

void GraficoConsumo::pede(std::optional<double> material, double almoxarifado) {
    if (!material) {
        pedido_->stop();
        esperaPintura_ = false;
        return limpa();
    }
    materialPedido_ = material;
    almoxarifadoPedido_ = almoxarifado;
    if (pintado_)
        pedido_->start();
    else
        esperaPintura_ = true;
}

bool GraficoConsumo::pendente() const { return esperaPintura_ || pedido_->isActive(); }

void GraficoConsumo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    pintado_ = false;
}

void GraficoConsumo::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pintado_ = false;
}

// The first paint after the chart is shown lets a reading waiting for it go ahead.
bool GraficoConsumo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vista_->viewport() && event->type() == QEvent::Paint) {
        pintado_ = true;
        if (esperaPintura_) {
            esperaPintura_ = false;
            pedido_->start();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GraficoConsumo::executaPedido() {
    try {
        atualiza(materialPedido_, almoxarifadoPedido_);
    } catch (const std::exception&) {
        // The figures above it already tell what went wrong, if anything did for them too.
        limpa();
        aviso_->setText(texto::indisponivel);
    }
}

void GraficoConsumo::mostra(const QDate& primeiroMes, const double (&consumos)[kMeses],
                            std::optional<double> minimo, std::optional<double> maximo) {
    vazio_ = false;
    primeiroMes_ = primeiroMes;
    aviso_->hide();
    if (grafico_->locale() != QLocale()) grafico_->setLocale(QLocale());
    vista_->setToolTip(texto::periodo(mesEAno(primeiroMes), mesEAno(primeiroMes.addMonths(kMeses - 1))));

    // Twelve consecutive months have twelve different names: the short name is enough under a
    // bar, the year is in the tooltips.
    // A chart lays itself out again at every change: the months are set only when they change,
    // and the bars' values are replaced in place.
    QStringList meses;
    for (int i = 0; i < kMeses; ++i) meses << nomeDoMes(primeiroMes.addMonths(i), QLocale::ShortFormat);
    if (eixoMeses_->categories() != meses) eixoMeses_->setCategories(meses);

    double topo = 0;
    if (barras_->count() != kMeses) {
        barras_->remove(0, barras_->count());
        barras_->append(QList<qreal>(std::begin(consumos), std::end(consumos)));
    } else {
        for (int i = 0; i < kMeses; ++i)
            if (barras_->at(i) != consumos[i]) barras_->replace(i, consumos[i]);
    }
    for (double c : consumos) topo = std::max(topo, c);
    mostraLinha(minimo_, minimo);
    mostraLinha(maximo_, maximo);
    for (const std::optional<double>& limite : {minimo, maximo})
        if (limite) topo = std::max(topo, *limite);
    eixoQuantidade_->setRange(0, topo > 0 ? topo * 1.05 : 1);
    eixoQuantidade_->applyNiceNumbers();

    for (QAbstractAxis* eixo : grafico_->axes())
        if (!eixo->isVisible()) eixo->setVisible(true);
}

// A limit drawn across every bar; no line where there is no limit.
void GraficoConsumo::mostraLinha(QLineSeries* linha, std::optional<double> valor) {
    const QList<QPointF> pontos =
        valor ? QList<QPointF>{QPointF(-0.5, *valor), QPointF(kMeses - 0.5, *valor)} : QList<QPointF>();
    if (linha->points() != pontos) linha->replace(pontos);
    // A hidden series takes its legend entry with it.
    if (linha->isVisible() != valor.has_value()) linha->setVisible(valor.has_value());
}

QString GraficoConsumo::dica(int mes) const {
    if (vazio_ || mes < 0 || mes >= barras_->count()) return {};
    const QDate dia = primeiroMes_.addMonths(mes);
    return texto::dica(nomeDoMes(dia, QLocale::LongFormat) + QLatin1Char('/') + QString::number(dia.year()),
                       figura(barras_->at(mes)));
}

void GraficoConsumo::passou(bool dentro, int mes) {
    if (dentro)
        QToolTip::showText(QCursor::pos(), dica(mes), vista_);
    else
        QToolTip::hideText();
}

}  // namespace requisitions
