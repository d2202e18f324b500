#include "platform/report/PreviewDialog.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/report/Render.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/Teardown.h"

namespace report {

namespace {

constexpr int kDesk = 12;  // grey space around the page, in screen pixels
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;

}  // namespace

class PageView : public QWidget {
  public:
    PageView(const Layout& layout, QWidget* parent) : QWidget(parent), layout_(layout) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void display(int page, double zoom) {
        page_ = page;
        zoom_ = zoom;
        const QSizeF paper = paperSize();
        setFixedSize(static_cast<int>(std::ceil(paper.width())) + 2 * kDesk,
                     static_cast<int>(std::ceil(paper.height())) + 2 * kDesk);
        update();
    }

    // The page on this screen at zoom 1, in screen pixels.
    QSizeF naturalSize() const { return layout_.pageSizePixels * (logicalDpiX() / kReportDpi); }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        const QSizeF paper = paperSize();
        const QRectF sheet(kDesk, kDesk, paper.width(), paper.height());
        painter.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(sheet, Qt::white);
        if (layout_.pages.empty()) return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(sheet.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), paper));
        paintPage(painter, layout_, page_, zoom_);
    }

  private:
    QSizeF paperSize() const { return naturalSize() * zoom_; }

    const Layout& layout_;
    int page_ = 0;
    double zoom_ = 1;
};

PreviewDialog::PreviewDialog(Layout layout, QWidget* parent) : QDialog(parent), layout_(std::move(layout)) {
    ui::followLanguage(this);
    setWindowTitle(layout_.title.isEmpty() ? QStringLiteral("Visualização") : layout_.title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(900, 700);

    auto* toolBar = new QToolBar(this);
    // Navigation and zoom as icons (their names in tool tips) so the bar fits a small screen;
    // the three actions that end the preview's job keep their words.
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setMovable(false);
    auto addAction = [&](Action which, QStyle::StandardPixmap icon, const QString& text,
                         const QKeySequence& key, auto slot) {
        QAction* a = toolBar->addAction(style()->standardIcon(icon), text);
        a->setShortcut(key);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, slot);
        actions_.resize(std::max(actions_.size(), static_cast<size_t>(which) + 1));
        actions_[static_cast<size_t>(which)] = a;
    };
    addAction(Action::ZoomToFit, QStyle::SP_TitleBarMaxButton, QStringLiteral("Página inteira"),
              QKeySequence(), [this] { zoomToFit(); });
    addAction(Action::ZoomIn, QStyle::SP_ArrowUp, QStringLiteral("Ampliar"), QKeySequence::ZoomIn,
              [this] { setZoom(zoom_ * 1.25); });
    addAction(Action::ZoomOut, QStyle::SP_ArrowDown, QStringLiteral("Reduzir"), QKeySequence::ZoomOut,
              [this] { setZoom(zoom_ / 1.25); });
    zoomLabel_ = new QLabel(toolBar);
    zoomLabel_->setMinimumWidth(48);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    toolBar->addWidget(zoomLabel_);
    toolBar->addSeparator();
    addAction(Action::FirstPage, QStyle::SP_MediaSkipBackward, QStringLiteral("Primeira"),
              QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { setCurrentPage(0); });
    addAction(Action::PreviousPage, QStyle::SP_ArrowLeft, QStringLiteral("Anterior"),
              QKeySequence(Qt::Key_PageUp), [this] { setCurrentPage(page_ - 1); });
    pageLabel_ = new QLabel(toolBar);
    pageLabel_->setMinimumWidth(110);
    pageLabel_->setAlignment(Qt::AlignCenter);
    toolBar->addWidget(pageLabel_);
    addAction(Action::NextPage, QStyle::SP_ArrowRight, QStringLiteral("Próxima"),
              QKeySequence(Qt::Key_PageDown), [this] { setCurrentPage(page_ + 1); });
    addAction(Action::LastPage, QStyle::SP_MediaSkipForward, QStringLiteral("Última"),
              QKeySequence(Qt::CTRL | Qt::Key_End), [this] { setCurrentPage(pageCount() - 1); });
    toolBar->addSeparator();
    addAction(Action::Print, QStyle::SP_FileDialogDetailedView, QStringLiteral("Imprimir"),
              QKeySequence::Print, [this] { run(printHandler_); });
    addAction(Action::SavePdf, QStyle::SP_DialogSaveButton, QStringLiteral("Salvar PDF"), QKeySequence::Save,
              [this] { run(saveHandler_); });
    toolBar->addSeparator();
    addAction(Action::Close, QStyle::SP_DialogCloseButton, QStringLiteral("Fechar"), QKeySequence(),
              [this] { reject(); });

    for (Action which : {Action::Print, Action::SavePdf, Action::Close})
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action(which))))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(layout_, scroll_);
    scroll_->setWidget(view_);
    scroll_->viewport()->installEventFilter(this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(toolBar);
    box->addWidget(scroll_, 1);

    printHandler_ = [this](const Layout& l) { defaultPrint(l); };
    saveHandler_ = [this](const Layout& l) { defaultSave(l); };
    errorHandler_ = [this](const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
    };

    setWindowState(windowState() | Qt::WindowMaximized);
    updateView();
}

PreviewDialog::~PreviewDialog() { ui::releaseChildren(this); }

QAction* PreviewDialog::action(Action which) const { return actions_.at(static_cast<size_t>(which)); }

QWidget* PreviewDialog::pageView() const { return view_; }

void PreviewDialog::setCurrentPage(int page) {
    const int clamped = std::clamp(page, 0, std::max(pageCount() - 1, 0));
    if (clamped == page_) return;
    page_ = clamped;
    updateView();
    scroll_->verticalScrollBar()->setValue(0);
}

void PreviewDialog::setZoom(double zoom) {
    fitting_ = false;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateView();
}

void PreviewDialog::zoomToFit() {
    fitting_ = true;
    const QSize room = scroll_->viewport()->size() - QSize(2 * kDesk, 2 * kDesk);
    const QSizeF paper = view_->naturalSize();
    if (room.width() > 0 && room.height() > 0 && paper.width() > 0 && paper.height() > 0)
        zoom_ = std::clamp(std::min(room.width() / paper.width(), room.height() / paper.height()), kMinZoom,
                           kMaxZoom);
    updateView();
}

void PreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (fitting_) zoomToFit();
}

bool PreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fitting_) zoomToFit();
    return QDialog::eventFilter(watched, event);
}

void PreviewDialog::updateView() {
    view_->display(page_, zoom_);
    pageLabel_->setText(
        QStringLiteral("Página %1 de %2").arg(pageCount() == 0 ? 0 : page_ + 1).arg(pageCount()));
    zoomLabel_->setText(QStringLiteral("%1%").arg(std::lround(zoom_ * 100)));
    action(Action::FirstPage)->setEnabled(page_ > 0);
    action(Action::PreviousPage)->setEnabled(page_ > 0);
    action(Action::NextPage)->setEnabled(page_ + 1 < pageCount());
    action(Action::LastPage)->setEnabled(page_ + 1 < pageCount());
    action(Action::Print)->setEnabled(pageCount() > 0);
    action(Action::SavePdf)->setEnabled(pageCount() > 0);
}

void PreviewDialog::run(const std::function<void(const Layout&)>& handler) {
    if (!handler) return;
    try {
        handler(layout_);
    } catch (const std::exception& e) {
        if (errorHandler_) errorHandler_(e);
    }
}

void PreviewDialog::defaultPrint(const Layout& layout) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(layout.title);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, layout.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted) return;
    print(layout, printer);
}

void PreviewDialog::defaultSave(const Layout& layout) {
    const QString suggested = (layout.title.isEmpty() ? QStringLiteral("relatorio") : layout.title) + ".pdf";
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como PDF"), suggested,
                                                QStringLiteral("Arquivos PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    writePdf(layout, path);
}

int preview(Report& report, QWidget* parent) {
    PreviewDialog dialog(layOut(report), parent);
    return dialog.exec();
}

}  // namespace report
