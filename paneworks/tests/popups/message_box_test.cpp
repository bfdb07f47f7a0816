// Message box: sizes, kinds, countdown, icons, results through the modal
// seam (answered by a timer-driven click), the shared instance and the
// Chinese translation.
#include "quihelper.h"
#include "quimessagebox.h"
#include "quimodal_seam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

namespace
{

// Searches the whole widget tree below the box, and gives null when no QLabel has that object
// name. The tests use the result directly, so the names they pass must match the object names set
// inside the box.
QLabel *label(QWidget *box, const char *name)
{
    return box->findChild<QLabel *>(QString::fromLatin1(name));
}

// Takes a plain QWidget, so the modal tests can pass the QDialog they get from the seam as well as
// a QUIMessageBox.
QPushButton *button(QWidget *box, const char *name)
{
    return box->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Runs one countdown step by slot name, so no test has to wait for real seconds. Box and test
// share a thread, so the slot has finished when this returns. The ASSERT ends just this helper;
// the calling test goes on after a failure.
void tick(QUIMessageBox *box)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(box, "countDown"));
}

// Removes the seam's answerer when a test ends, whatever happened.
struct SeamGuard {
    // The answerer is held by the seam and outlives the test that set it. Some answerers here
    // point at locals such as title and asked, so one left installed could write to a dead
    // variable when a later test opens a box.
    ~SeamGuard() { QUIModalSeam::setAnswerer(nullptr); }
};

// Answers the next modal box by clicking the named button once its loop runs.
void answerWith(const char *buttonName, QString *titleSeen = nullptr)
{
    // Both pointers are copied into the lambda, so the name and the title string must live until
    // the box has been answered; string literals and test locals do. A second call to answerWith
    // replaces the first answer, which lets one test go through several buttons.
    QUIModalSeam::setAnswerer([buttonName, titleSeen](QDialog *dialog) {
        if (titleSeen) {
            *titleSeen = dialog->windowTitle();
        }
        // The click waits for the dialog's event loop: the answerer runs before that loop, when
        // the dialog has not been shown yet. With the dialog as context, the timer's call is
        // dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, buttonName] {
            EXPECT_TRUE(dialog->isVisible());
            button(dialog, buttonName)->click();
        });
        // Asks the seam to run the real dialog. An answerer may instead return a button value, as
        // the modal info test does with Yes, and then no click is needed.
        return QUIModalSeam::kRunDialog;
    });
}

TEST(QUIMessageBox, ShortTextGivesTheMinimumSizeAndRepeatsGrowByOne)
{
    // A new box remembers 280 x 150 as its last size, so its first short
    // message is one pixel wider; after that the widths alternate, which
    // makes the window system see a new size each time.
    QUIMessageBox box;
    // The same text is set three times, so a change in size can come just from the size the box
    // remembers, not from its content.
    box.setMessage(QStringLiteral("T"), QStringLiteral("ok"), 0);
    EXPECT_EQ(box.size(), QSize(281, 150));
    box.setMessage(QStringLiteral("T"), QStringLiteral("ok"), 0);
    EXPECT_EQ(box.size(), QSize(280, 150));
    box.setMessage(QStringLiteral("T"), QStringLiteral("ok"), 0);
    EXPECT_EQ(box.size(), QSize(281, 150));
}

TEST(QUIMessageBox, KindsSetIconAndButtons)
{
    const struct {
        int type;
        const char *icon;
        bool cancelShown;
    } cases[] = {
        {0, ":/paneworks/primary/info-sign.svg", false},
        {1, ":/paneworks/primary/question-sign.svg", true},
        {2, ":/paneworks/primary/warning-sign.svg", false},
        {3, ":/paneworks/primary/error-sign.svg", false},
    };
    // A fresh box for each kind keeps an icon or a hidden button left by one kind from passing the
    // check of the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        QUIMessageBox box;
        box.setMessage(QStringLiteral("T"), QStringLiteral("text"), c.type);
        EXPECT_EQ(label(&box, "QUILabIconMain")->property("iconFile").toString(), QString::fromLatin1(c.icon));
        // The property holds just the path; a filled pixmap shows that the resource really loaded.
        EXPECT_FALSE(label(&box, "QUILabIconMain")->pixmap(Qt::ReturnByValue).isNull());
        // The box is never shown here, so isVisible() would be false for all its children.
        // isHidden() still tells which buttons were hidden on purpose.
        EXPECT_EQ(!button(&box, "btnCancel")->isHidden(), c.cancelShown);
        EXPECT_FALSE(button(&box, "btnOk")->isHidden());
        EXPECT_TRUE(button(&box, "btnMenu_Close")->isHidden());
        EXPECT_EQ(label(&box, "QUILabInfo")->text(), QStringLiteral("text"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("T"));
    }
    QUIMessageBox other;
    // Kind 7 is outside the table's 0 to 3. It sets no icon, so the property stays an invalid
    // QVariant, and Cancel keeps the state it was built with.
    other.setMessage(QStringLiteral("T"), QStringLiteral("x"), 7);
    EXPECT_TRUE(label(&other, "QUILabIconMain")->property("iconFile").isNull());
    EXPECT_FALSE(button(&other, "btnCancel")->isHidden()) << "an unknown kind changes no button";
}

TEST(QUIMessageBox, FormNamesAndFramelessTags)
{
    QUIMessageBox box;
    EXPECT_EQ(box.objectName(), QStringLiteral("QUIMessageBox"));
    EXPECT_TRUE(box.property("form").toBool());
    EXPECT_EQ(box.findChild<QWidget *>(QStringLiteral("QUIWidgetTitle"))->property("form").toString(),
              QStringLiteral("title"));
    EXPECT_EQ(box.findChild<QWidget *>(QStringLiteral("QUIWidgetTitle"))->height(), 30);
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Window types share bits, so the whole masked value is compared. testFlag(Qt::Tool) would
    // also accept Qt::SplashScreen, which contains the bits of Qt::Tool.
    EXPECT_EQ(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(label(&box, "QUILabIconMain")->size(), QSize(30, 30));
    EXPECT_EQ(button(&box, "btnOk")->property("class").toString(), QStringLiteral("important"));
    EXPECT_EQ(button(&box, "btnOk")->text(), QStringLiteral("OK"));
    EXPECT_EQ(button(&box, "btnCancel")->text(), QStringLiteral("CANCEL"));
}

TEST(QUIMessageBox, CountdownShowsItsValueAndClosesTheBox)
{
    QUIMessageBox box;
    // A count of 3 takes three ticks: the text goes from 3 to 2 to 1, and the tick after 1 closes
    // the box without showing 0.
    box.setMessage(QStringLiteral("T"), QStringLiteral("closing"), 0, 3);
    box.show();
    QLabel *countDown = label(&box, "QUILabCountDown");
    EXPECT_EQ(countDown->text(), QStringLiteral("Shutdown countdown 3 s"));
    tick(&box);
    EXPECT_EQ(countDown->text(), QStringLiteral("Shutdown countdown 2 s"));
    tick(&box);
    EXPECT_EQ(countDown->text(), QStringLiteral("Shutdown countdown 1 s"));
    EXPECT_TRUE(box.isVisible());
    tick(&box);
    EXPECT_FALSE(box.isVisible());
}

TEST(QUIMessageBox, NoCountdownWithZeroAndOkStopsOne)
{
    QUIMessageBox box;
    // With a count of 0 the ticks must do nothing. A step that went below zero or took 0 as
    // finished would close the box within these five.
    box.setMessage(QStringLiteral("T"), QStringLiteral("stays"), 0, 0);
    box.show();
    for (int i = 0; i < 5; ++i) {
        tick(&box);
    }
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(label(&box, "QUILabCountDown")->text().isEmpty());

    // The second half starts a real count of 3 on the open box and presses OK before any tick has
    // run.
    box.setMessage(QStringLiteral("T"), QStringLiteral("closing"), 0, 3);
    button(&box, "btnOk")->click();
    EXPECT_FALSE(box.isVisible());
    // Shown again without a new setMessage, so a count of 3 that survived the click would close
    // the box at the third of the five ticks.
    box.show();
    for (int i = 0; i < 5; ++i) {
        tick(&box);
    }
    EXPECT_TRUE(box.isVisible()) << "closing by OK stopped the countdown";
}

TEST(QUIMessageBox, IconThatDoesNotLoadKeepsThePreviousOne)
{
    QUIMessageBox box;
    box.setMessage(QStringLiteral("T"), QStringLiteral("x"), 2);
    // Kind 2 has set the warning icon. After a failed load, iconFile must go on naming the icon
    // that is still displayed, not the path that was asked for.
    box.setIconMsg(QStringLiteral("/no/such/icon.svg"));
    EXPECT_EQ(label(&box, "QUILabIconMain")->property("iconFile").toString(),
              QStringLiteral(":/paneworks/primary/warning-sign.svg"));
}

TEST(QUIMessageBox, ShowingClearsTheBaseFormAndCentres)
{
    QWidget base;
    // The base form's centre is near (50, 50), so a box centred on it instead of the screen would
    // sit far from the expected place.
    base.setGeometry(0, 0, 100, 100);
    QUIHelper::centerBaseForm = &base;
    QUIMessageBox box;
    box.setMessage(QStringLiteral("T"), QStringLiteral("x"), 0);
    box.show();
    // The base is a local of this test; a pointer kept after showing would dangle once the test
    // ends.
    EXPECT_EQ(QUIHelper::centerBaseForm, nullptr);
    const QRect screen = QUIHelper::getScreenRect(true);
    // The halves are taken separately because integer division rounds. For a screen 1920 wide and
    // a box 281 wide this gives 960 - 140 = 820, while (1920 - 281) / 2 would give 819.
    EXPECT_EQ(box.pos(), QPoint(screen.x() + screen.width() / 2 - box.width() / 2,
                                screen.y() + screen.height() / 2 - box.height() / 2));
}

TEST(QUIHelperPopups, QuestionAnsweredByClicks)
{
    SeamGuard guard;
    QString title;
    answerWith("btnOk", &title);
    // The call blocks in the dialog's loop until the queued click ends it, so title is filled by
    // the time it returns.
    EXPECT_EQ(QUIHelper::showMessageBoxQuestion(QStringLiteral("Delete?"), QStringLiteral("Sure?")), QMessageBox::Yes);
    EXPECT_EQ(title, QStringLiteral("Delete?"));
    answerWith("btnCancel");
    EXPECT_EQ(QUIHelper::showMessageBoxQuestion(QStringLiteral("Delete?"), QStringLiteral("Sure?")), QMessageBox::No);
    answerWith("btnMenu_Close");
    EXPECT_EQ(QUIHelper::showMessageBoxQuestion(QStringLiteral("Delete?"), QStringLiteral("Sure?")), QMessageBox::No)
        << "the title row's close button cancels";
}

TEST(QUIHelperPopups, QuestionEndedByEscapeGivesZero)
{
    SeamGuard guard;
    QUIModalSeam::setAnswerer([](QDialog *dialog) {
        QTimer::singleShot(0, dialog, [dialog] {
            // sendEvent delivers before it returns, so the event can live on the stack; postEvent
            // would need one on the heap.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &escape);
        });
        return QUIModalSeam::kRunDialog;
    });
    // Escape goes through QDialog's reject, whose result is 0. That is neither Yes nor No, so a
    // caller that tests for No does not catch it.
    EXPECT_EQ(QUIHelper::showMessageBoxQuestion(QStringLiteral("Q"), QStringLiteral("?")), 0);
}

TEST(QUIHelperPopups, ModalInfoRunsANewBoxAndSeamCanAnswerDirectly)
{
    SeamGuard guard;
    int asked = 0;
    QUIModalSeam::setAnswerer([&asked](QDialog *dialog) {
        ++asked;
        // A modal call must use a box of its own, so that it does not overwrite a message still
        // open in the shared one.
        EXPECT_NE(dialog, QUIMessageBox::Instance());
        EXPECT_TRUE(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->isHidden());
        // Any value other than the run request is the answer itself: the dialog's loop is skipped
        // and nothing needs a click.
        return int(QMessageBox::Yes);
    });
    QUIHelper::showMessageBoxInfo(QStringLiteral("I"), QStringLiteral("info"), 0, true);
    QUIHelper::showMessageBoxWarning(QStringLiteral("W"), QStringLiteral("warn"), 0, true);
    QUIHelper::showMessageBoxError(QStringLiteral("E"), QStringLiteral("err"), 0, true);
    EXPECT_EQ(asked, 3);
}

TEST(QUIHelperPopups, SharedBoxReturnsAtOnceAndTakesTheNextMessage)
{
    // Without the modal argument the call returns while the box is still open, which is why its
    // visibility can be checked straight after.
    QUIHelper::showMessageBoxInfo(QStringLiteral("First"), QStringLiteral("one"));
    QUIMessageBox *shared = QUIMessageBox::Instance();
    EXPECT_TRUE(shared->isVisible());
    QUIHelper::showMessageBoxError(QStringLiteral("Second"), QStringLiteral("two"));
    EXPECT_EQ(shared, QUIMessageBox::Instance());
    EXPECT_EQ(shared->windowTitle(), QStringLiteral("Second"));
    EXPECT_EQ(label(shared, "QUILabInfo")->text(), QStringLiteral("two"));
    // The shared box outlives this test, so it is closed here and does not stay open over later
    // ones.
    shared->close();
}

TEST(QUIMessageBox, ChineseTranslationFromTheToolkitResources)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/qm/paneworks_zh_CN.qm")));
    // Installed before the box is built, so the button texts set during construction are already
    // looked up in Chinese.
    QCoreApplication::installTranslator(&translator);
    {
        QUIMessageBox box;
        EXPECT_EQ(button(&box, "btnOk")->text(), QStringLiteral("确认"));
        EXPECT_EQ(button(&box, "btnCancel")->text(), QStringLiteral("取消"));
        box.setMessage(QStringLiteral("T"), QStringLiteral("x"), 0, 4);
        EXPECT_EQ(label(&box, "QUILabCountDown")->text(), QStringLiteral("关闭倒计时4秒"));
    }
    // Other tests expect the English texts, such as OK and CANCEL. The box has gone with the inner
    // block by now, so no open box is affected by the removal.
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
