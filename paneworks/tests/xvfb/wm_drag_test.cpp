// Presses on the edge bands and title bars of the frameless windows under a
// window manager (a stand-in on Xvfb that records _NET_WM_MOVERESIZE): each
// band asks for the resize of its own edges, the title bar for a move, and
// the window does not follow the pointer itself as well.
#include "ewmh_stand_in.h"
#include "frameless_dialog.h"
#include "frameless_widget.h"
#include "gui_test_environment.h"
#include "kframeless_dialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

namespace
{

guitest::EwmhStandIn *standIn = nullptr;
std::string standInFailure;

// _NET_WM_MOVERESIZE directions.
enum Direction {
    kTopLeft = 0,
    kTop = 1,
    kTopRight = 2,
    kRight = 3,
    kBottomRight = 4,
    kBottom = 5,
    kBottomLeft = 6,
    kLeft = 7,
    kMove = 8,
};

// A press at a point of a 300 x 200 window at (100, 100) whose top 30
// pixels are its title bar, and the direction it must ask for.
struct Press {
    const char *where;
    QPoint local;
    int direction;
};

const Press kPresses[] = {
    {"left band", {1, 100}, kLeft},
    {"right band", {298, 100}, kRight},
    {"top band", {150, 1}, kTop},
    {"bottom band", {150, 198}, kBottom},
    {"top-left corner", {1, 1}, kTopLeft},
    {"top-right corner", {298, 1}, kTopRight},
    {"bottom-left corner", {1, 198}, kBottomLeft},
    {"bottom-right corner", {298, 198}, kBottomRight},
    {"title bar", {150, 15}, kMove},
};

// A frameless window of one kind, shown, and the widget its presses go to.
struct Subject {
    std::unique_ptr<QWidget> window;
    QWidget *title = nullptr;
};

// One kind of frameless window, named for the test's name.
struct Kind {
    const char *name;
    std::function<Subject()> make;
    friend void PrintTo(const Kind &kind, std::ostream *out) { *out << kind.name; }
};

Subject framelessDialog()
{
    auto *dialog = new FramelessDialog;
    Subject s{std::unique_ptr<QWidget>(dialog), new QWidget(dialog)};
    dialog->setTitleBar(s.title);
    return s;
}

Subject kFramelessDialog()
{
    auto *dialog = new KFramelessDialog;
    Subject s{std::unique_ptr<QWidget>(dialog), new QWidget(dialog)};
    dialog->setTitleBar(s.title);
    return s;
}

Subject filteredWidget()
{
    auto *window = new QWidget;
    window->setWindowFlags(Qt::FramelessWindowHint);
    Subject s{std::unique_ptr<QWidget>(window), new QWidget(window)};
    auto *frameless = new FramelessWidget(window);
    frameless->setTitleBar(s.title);
    return s;
}

class WindowManagerDrag : public ::testing::TestWithParam<Kind>
{
  protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        }
        ASSERT_NE(standIn, nullptr) << standInFailure;
    }
};

TEST_P(WindowManagerDrag, EachBandAsksForItsOwnEdgesAndTheTitleForAMove)
{
    for (const Press &press : kPresses) {
        SCOPED_TRACE(press.where);
        Subject subject = GetParam().make();
        subject.window->setGeometry(100, 100, 300, 200);
        subject.window->setMinimumSize(100, 80);
        subject.title->setGeometry(0, 0, 300, 30);
        subject.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(subject.window.get()));
        standIn->clear();

        QWidget *target = press.direction == kMove ? subject.title : subject.window.get();
        const QPoint global = subject.window->mapToGlobal(press.local);
        const QRect before = subject.window->geometry();
        guitest::pressAt(target, global);
        ASSERT_TRUE(QTest::qWaitFor([] { return !standIn->requests().empty(); }, 5000))
            << "the window manager was asked to take the drag over";
        const std::vector<guitest::EwmhStandIn::Request> requests = standIn->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].direction, press.direction);
        EXPECT_EQ(requests[0].window, subject.window->winId());

        // The window manager moves the window from here on: the window does
        // not follow the pointer as well.
        guitest::dragTo(target, global + QPoint(-30, -20));
        guitest::releaseAt(target, global + QPoint(-30, -20));
        QTest::qWait(50);
        EXPECT_EQ(subject.window->geometry(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(FramelessWindows, WindowManagerDrag,
                         ::testing::Values(Kind{"FramelessDialog", framelessDialog},
                                           Kind{"KFramelessDialog", kFramelessDialog},
                                           Kind{"FramelessWidget", filteredWidget}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The stand-in must hold the root window's properties before the
    // application (made by the test environment) reads them.
    guitest::EwmhStandIn manager;
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb")) {
        if (manager.start(&standInFailure)) {
            standIn = &manager;
        }
    }
    const int result = RUN_ALL_TESTS();
    standIn = nullptr;
    manager.stop();
    return result;
}
