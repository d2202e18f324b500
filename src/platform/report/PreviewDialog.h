#pragma once

#include <QDialog>
#include <exception>
#include <functional>

#include "platform/report/Layout.h"

class QAction;
class QLabel;
class QScrollArea;

namespace report {

class PageView;

// The report preview: one page at a time on a grey desk, zoomed to fit the page by default, with
// page navigation, zoom, print and save as PDF. Opens maximised.
class PreviewDialog : public QDialog {
  public:
    enum class Action {
        FirstPage,
        PreviousPage,
        NextPage,
        LastPage,
        ZoomToFit,
        ZoomIn,
        ZoomOut,
        Print,
        SavePdf,
        Close
    };

    explicit PreviewDialog(Layout layout, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    const Layout& layout() const { return layout_; }
    int pageCount() const { return layout_.pageCount(); }
    int currentPage() const { return page_; }  // 0-based; 0 without pages
    void setCurrentPage(int page);

    double zoom() const { return zoom_; }  // 1 shows the page at its size on the screen
    void setZoom(double zoom);             // leaves fitting mode
    void zoomToFit();                      // and keeps fitting as the window is resized
    bool fitting() const { return fitting_; }

    QAction* action(Action which) const;
    // The page area's widget, the size of the zoomed page plus the desk around it.
    QWidget* pageView() const;
    QScrollArea* scrollArea() const { return scroll_; }

    // What Print and Save as PDF do. By default Print asks for a printer with the system's print
    // dialog and Save asks for a file name; callers that own the user's interaction replace them.
    void setPrintHandler(std::function<void(const Layout&)> handler) { printHandler_ = std::move(handler); }
    void setSaveHandler(std::function<void(const Layout&)> handler) { saveHandler_ = std::move(handler); }
    // Where a failed print or save goes (by default a message box): nothing may leave a slot.
    void setErrorHandler(std::function<void(const std::exception&)> handler) {
        errorHandler_ = std::move(handler);
    }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateView();
    void run(const std::function<void(const Layout&)>& handler);
    void defaultPrint(const Layout& layout);
    void defaultSave(const Layout& layout);

    Layout layout_;
    int page_ = 0;
    double zoom_ = 1;
    bool fitting_ = true;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    std::vector<QAction*> actions_;
    std::function<void(const Layout&)> printHandler_;
    std::function<void(const Layout&)> saveHandler_;
    std::function<void(const std::exception&)> errorHandler_;
};

// Lays the report out and shows it in a modal preview; returns when the user closes it.
int preview(Report& report, QWidget* parent = nullptr);

}  // namespace report
