#include "platform/ui/GridHeader.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

namespace ui {

namespace {

// The titles' height is one line of the title font. Qt's own header measures every title whenever
// the columns change (each reset, each added column), and on a list of fifty columns that was a
// tenth of the cost of opening it; titles are a single line, so one measure per font and style does.
class GridHeader : public QHeaderView {
  public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override {
        if (height_ < 0) {
            ensurePolished();
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.section = 0;
            option.text = QStringLiteral("Wg");
            // Qt measures titles in bold, so a highlighted title keeps its height.
            QFont bold = font();
            bold.setBold(true);
            option.fontMetrics = QFontMetrics(bold);
            if (isSortIndicatorShown()) option.sortIndicator = QStyleOptionHeader::SortDown;
            height_ = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).height();
        }
        return {length(), height_};
    }

  protected:
    // A new font or style reaches the titles' viewport before the header itself, and Qt's header
    // tells the view from there, which asks the height at once: both forget it first.
    bool event(QEvent* event) override {
        forgetHeight(event);
        return QHeaderView::event(event);
    }
    bool viewportEvent(QEvent* event) override {
        forgetHeight(event);
        return QHeaderView::viewportEvent(event);
    }

  private:
    void forgetHeight(const QEvent* event) const {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) height_ = -1;
    }

    mutable int height_ = -1;
};

}  // namespace

QHeaderView* createGridHeader(QWidget* parent) { return new GridHeader(parent); }

}  // namespace ui
