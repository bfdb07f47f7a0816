// Dialog shell: defaults, settings record, main widget, title buttons,
// maximise by geometry, and the drag filter a user installs.
#include "gui_test_environment.h"
#include "quihelper.h"
#include "quiwidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace
{

// Searches all descendants by object name and gives null when nothing matches. The tests use the
// result unchecked, so the names passed here must stay equal to the object names the shell sets.
QPushButton *button(QUIWidget &shell, const char *name)
{
    return shell.findChild<QPushButton *>(QString::fromLatin1(name));
}

// The same search for any kind of widget, for parts that are not push buttons, such as the title
// bar and the icon label.
QWidget *part(QUIWidget &shell, const char *name)
{
    return shell.findChild<QWidget *>(QString::fromLatin1(name));
}

TEST(QUIWidget, DefaultShellShowsOnlyCloseAndIsApplicationModal)
{
    QUIWidget shell;
    EXPECT_EQ(shell.objectName(), QStringLiteral("QUIWidget"));
    EXPECT_EQ(shell.windowTitle(), QStringLiteral("自定义窗体"));
    EXPECT_EQ(shell.findChild<QLabel *>(QStringLiteral("QUILabTitle"))->text(), QStringLiteral("自定义窗体"));
    EXPECT_EQ(part(shell, "QUIWidgetTitle")->height(), 28);
    EXPECT_EQ(shell.windowModality(), Qt::ApplicationModal);
    // isHidden is used because the shell is never shown here: isVisible would be false for every
    // child, whereas isHidden is true only for those hidden explicitly.
    EXPECT_TRUE(button(shell, "btnMenu_Min")->isHidden());
    EXPECT_TRUE(button(shell, "btnMenu_Max")->isHidden());
    // Looked up directly, since a QToolButton is not a QPushButton and button() would not find it.
    EXPECT_TRUE(shell.findChild<QToolButton *>(QStringLiteral("btnMenu"))->isHidden());
    EXPECT_FALSE(button(shell, "btnMenu_Close")->isHidden());
    EXPECT_TRUE(part(shell, "QUILabIco")->isHidden());
    EXPECT_FALSE(shell.isResizeable());
    EXPECT_EQ(part(shell, "QUIWidgetTitle")->property("form").toString(), QStringLiteral("titleBar"));
    EXPECT_EQ(button(shell, "btnMenu_Close")->property("class").toString(), QStringLiteral("close"));
    EXPECT_FALSE(button(shell, "btnMenu_Close")->icon().isNull()) << "close icon from the toolkit's resources";
    EXPECT_EQ(shell.sizeHint(), QSize(600, 450));
    EXPECT_EQ(shell.minimumSizeHint(), QSize(200, 150));
    for (const char *name :
         {"gridLayout_2", "widget", "gridLayout", "horizontalLayout_2", "QUIWidgetMain", "verticalLayout_2"}) {
        // Searched as QObject because layouts are among the names, and a search for widgets would
        // miss them.
        EXPECT_NE(shell.findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    }
}

TEST(QUIWidget, SettingsRecordIsApplied)
{
    QUIWidget shell;
    QUIWidgetData data;
    data.title = QStringLiteral("Devices");
    data.titleHeight = 40;
    data.buttonWidth = 44;
    data.minVisible = true;
    data.maxVisible = true;
    data.menuVisible = true;
    data.closeVisible = false;
    data.modal = false;
    data.stayOnTop = true;
    // The record takes effect as a whole at this call. Changing data afterwards does nothing until
    // it is passed in again.
    shell.setWidgetData(data);
    EXPECT_EQ(shell.windowTitle(), QStringLiteral("Devices"));
    EXPECT_EQ(part(shell, "QUIWidgetTitle")->height(), 40);
    EXPECT_EQ(button(shell, "btnMenu_Min")->width(), 44);
    EXPECT_FALSE(button(shell, "btnMenu_Min")->isHidden());
    EXPECT_FALSE(button(shell, "btnMenu_Max")->isHidden());
    EXPECT_TRUE(button(shell, "btnMenu_Close")->isHidden());
    EXPECT_EQ(shell.windowModality(), Qt::NonModal);
    EXPECT_TRUE(shell.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(shell.getWidgetData().title, QStringLiteral("Devices"));
}

TEST(QUIWidget, MainWidgetSizesTheShellOnceAndIsCentred)
{
    // A static shared by all shells. Clearing it makes the screen the reference for centring,
    // whatever an earlier test left there.
    QUIHelper::centerBaseForm = nullptr;
    QUIWidget shell;
    auto *form = new QWidget;
    form->resize(400, 300);
    shell.setMainWidget(form);
    // The form's 300 pixels plus the default title height of 28 give 328. Half of 400 x 328 is the
    // 200 and 164 subtracted from the screen's centre below.
    EXPECT_EQ(shell.size(), QSize(400, 328));
    const QRect screen = QUIHelper::getScreenRect(true);
    EXPECT_EQ(shell.pos(), QPoint(screen.x() + screen.width() / 2 - 200, screen.y() + screen.height() / 2 - 164));
    EXPECT_EQ(shell.getMainWidget(), form);

    QWidget other;
    other.resize(100, 100);
    shell.setMainWidget(&other);
    EXPECT_EQ(shell.getMainWidget(), form) << "a second form is ignored";
    EXPECT_EQ(shell.size(), QSize(400, 328));
    // Null clears only the shell's record of its main widget. The form keeps its parent, so it is
    // still deleted together with the shell.
    shell.setMainWidget(nullptr);
    EXPECT_EQ(shell.getMainWidget(), nullptr);
    EXPECT_EQ(form->parentWidget(), part(shell, "QUIWidgetMain")) << "forgotten, not removed";
}

TEST(QUIWidget, CloseButtonClosesOnlyWhenCloseAll)
{
    // The closing signal comes once in both cases, and closeAll decides only whether the shell
    // itself goes away. With closeAll off, the signal is what tells a listener about the click.
    for (bool closeAll : {true, false}) {
        SCOPED_TRACE(closeAll);
        QUIWidget shell;
        QUIWidgetData data;
        data.closeAll = closeAll;
        data.modal = false;
        shell.setWidgetData(data);
        auto *form = new QWidget;
        shell.setMainWidget(form);
        shell.show();
        QSignalSpy closing(&shell, &QUIWidget::closing);
        button(shell, "btnMenu_Close")->click();
        EXPECT_EQ(closing.count(), 1);
        EXPECT_EQ(shell.isVisible(), !closeAll);
    }
}

TEST(QUIWidget, MinimiseHidesWhenMinHide)
{
    QUIWidget shell;
    QUIWidgetData data;
    data.minHide = true;
    data.minVisible = true;
    data.modal = false;
    shell.setWidgetData(data);
    shell.show();
    button(shell, "btnMenu_Min")->click();
    // Qt counts a minimised window as visible, so a false result shows that the shell was really
    // hidden.
    EXPECT_FALSE(shell.isVisible());
}

TEST(QUIWidget, MaximiseTwiceRestoresGeometryAndSwapsIcon)
{
    QUIWidget shell;
    QUIWidgetData data;
    data.maxVisible = true;
    data.modal = false;
    shell.setWidgetData(data);
    shell.setGeometry(120, 90, 400, 300);
    shell.show();
    // Read back after show instead of repeating the numbers, so the restore is compared with the
    // geometry the shell really had.
    const QRect before = shell.geometry();
    shell.on_btnMenu_Max_clicked();
    EXPECT_TRUE(shell.isMax());
    EXPECT_EQ(shell.geometry(), QUIHelper::getScreenRect(true));
    EXPECT_EQ(button(shell, "btnMenu_Max")->property("iconFile").toString(),
              QStringLiteral(":/paneworks/primary/mw_normal.svg"));
    // A maximised shell must not be dragged, so canMove goes off here and comes back with the old
    // geometry.
    EXPECT_FALSE(shell.property("canMove").toBool());
    shell.on_btnMenu_Max_clicked();
    EXPECT_FALSE(shell.isMax());
    EXPECT_EQ(shell.geometry(), before);
    EXPECT_EQ(button(shell, "btnMenu_Max")->property("iconFile").toString(),
              QStringLiteral(":/paneworks/primary/mw_maximize.svg"));
    EXPECT_TRUE(shell.property("canMove").toBool());
    EXPECT_EQ(button(shell, "btnMenu_Max")->iconSize(), QSize(15, 15));
}

TEST(QUIWidget, TitleDoubleClickMaximisesOnlyWithMaxButtonAndFilter)
{
    QUIWidget shell;
    QWidget *title = part(shell, "QUIWidgetTitle");
    auto doubleClick = [&] {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(title, &event);
    };
    QUIWidgetData data;
    data.maxVisible = true;
    data.modal = false;
    shell.setWidgetData(data);
    // The shell does not watch its own title bar. Until a user installs the filter, a double click
    // does nothing even though the maximise button is available.
    doubleClick();
    EXPECT_FALSE(shell.isMax()) << "no filter installed";
    title->installEventFilter(&shell);
    doubleClick();
    EXPECT_TRUE(shell.isMax());
    data.maxVisible = false;
    shell.setWidgetData(data);
    // If this double click were handled it would toggle the shell back to normal. Staying
    // maximised shows that it was ignored, and also that applying the record again does not end
    // the maximised state.
    doubleClick();
    EXPECT_TRUE(shell.isMax()) << "maximise button hidden: nothing";
}

TEST(QUIWidget, InstalledFilterDragsTheShellAndFollowsTheMainWidget)
{
    QUIWidget shell;
    QUIWidgetData data;
    data.modal = false;
    shell.setWidgetData(data);
    shell.setGeometry(100, 100, 300, 200);
    auto *form = new QWidget;
    shell.setMainWidget(form);
    // setMainWidget has resized and centred the shell, so it has to be put back at (100, 100) for
    // the expected positions to hold.
    shell.move(100, 100);
    shell.show();
    // The filter does two jobs: on the shell it turns the mouse events into a drag, and on the
    // form it lets the shell follow the form's hide and close.
    shell.installEventFilter(&shell);
    form->installEventFilter(&shell);

    const QPoint start = shell.mapToGlobal(QPoint(150, 150));
    guitest::pressAt(&shell, start);
    guitest::dragTo(&shell, start + QPoint(30, -20));
    guitest::releaseAt(&shell, start + QPoint(30, -20));
    // The offset (30, -20) from (100, 100) gives (130, 80), though the press was in the body and
    // not on the title bar.
    EXPECT_EQ(shell.pos(), QPoint(130, 80));

    form->hide();
    EXPECT_FALSE(shell.isVisible()) << "hiding the main widget hides the shell";
    shell.show();
    // The form was hidden explicitly, so showing the shell does not bring it back. It needs its
    // own show before close is tried.
    form->show();
    form->close();
    EXPECT_FALSE(shell.isVisible()) << "closing the main widget closes the shell";
}

} // namespace
