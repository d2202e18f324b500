// A window's children go while the window is still whole: nothing they send on their way out reaches
// a window whose own part is already destroyed.

#include "platform/ui/Teardown.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <vector>

namespace {

// A child that still sends a signal while it is being deleted, as a grid's header reports its
// geometry or a scroll bar its range.
class NoisyChild : public QWidget {
  public:
    using QWidget::QWidget;
    ~NoisyChild() override { setObjectName(QStringLiteral("going")); }
};

// A window whose handler needs its own members, and that records what it saw while it went.
class Window : public QWidget {
  public:
    explicit Window(std::vector<int>* handled) : handled_(handled) {
        auto* panel = new QWidget(this);
        child = new NoisyChild(panel);
        connect(child, &QObject::objectNameChanged, this, [this] { handled_->push_back(members_.at(0)); });
    }
    ~Window() override {
        ui::releaseChildren(this);
        childrenLeftInDestructor = static_cast<int>(children().size());
    }

    NoisyChild* child = nullptr;
    static inline int childrenLeftInDestructor = -1;

  private:
    std::vector<int>* handled_;
    std::vector<int> members_{7};
};

TEST(TeardownTest, ChildrenGoSilentlyBeforeTheWindowsOwnPartAndTheirWatchersStillHear) {
    std::vector<int> handled;
    QPointer<NoisyChild> child;
    bool destroyedHeard = false;
    {
        Window window(&handled);
        child = window.child;
        QObject::connect(window.child, &QObject::destroyed, [&] { destroyedHeard = true; });
        // While the window lives its handler runs as usual.
        window.child->setObjectName(QStringLiteral("shown"));
        ASSERT_EQ(handled, std::vector<int>{7});
    }
    // Released in the window's own destructor: gone before its following statements ran, without
    // running the window's handler, while code outside the window still learnt of it.
    EXPECT_EQ(Window::childrenLeftInDestructor, 0);
    EXPECT_EQ(handled, std::vector<int>{7});
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(destroyedHeard);
}

TEST(TeardownTest, ReleasingTwiceFindsNothingLeft) {
    std::vector<int> handled;
    Window window(&handled);
    ui::releaseChildren(&window);
    EXPECT_TRUE(window.children().isEmpty());
    ui::releaseChildren(&window);
    EXPECT_TRUE(window.children().isEmpty());
    EXPECT_TRUE(handled.empty());
}

}  // namespace
