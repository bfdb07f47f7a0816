// The windows and dialogs at their default sizes, in English and in Chinese:
// nothing cut, squeezed or covered, every page of Other Parameters laid out
// alike, and the device table's key column on screen.
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "device_registry.h"
#include "device_table_view.h"
#include "fake_net_device.h"
#include "frm_class.h"
#include "frm_ipc_ptz.h"
#include "frm_ipc_ptz_form.h"
#include "frm_ipc_quillet.h"
#include "frm_other_settings.h"
#include "frm_sys_settings.h"
#include "ipc_event.h"
#include "look_fixture.h"
#include "param_template_defaults.h"
#include "printer_dialog.h"
#include "printer_dialog_form.h"
#include "search_worker_calls.h"
#include "setup_config.h"
#include "standard_table_model.h"

namespace
{

// Runs each test once per language; the parameter is true for Chinese and false for English.
class WindowLayout : public LookTest, public ::testing::WithParamInterface<bool>
{
  protected:
    void SetUp() override
    {
        LookTest::SetUp();
        // Has to follow the base SetUp, which switches to English itself and would undo the
        // choice.
        useChinese(GetParam());
    }
};

// Position of a widget's top-left corner in the coordinates of an ancestor, so that widgets with
// different direct parents can be compared. `ancestor` must really be a parent, at some level, of
// `widget`.
QPoint topLeftIn(const QWidget *widget, const QWidget *ancestor)
{
    return widget->mapTo(ancestor, QPoint(0, 0));
}

TEST_P(WindowLayout, SystemSettingsRowsAreEvenAndTheButtonsClearOfTheEdge)
{
    FrmClass<FrmSysSettings> shell(nullptr);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    FrmSysSettings *form = shell.form;

    // Vertical centres of the captions, in the order in which the rows are expected from top to
    // bottom. Centres are used because captions of different heights can still sit on evenly
    // spaced rows.
    QList<int> centres;
    for (const char *name : {"label_2", "label_8", "label_4", "label", "label_13", "label_6"}) {
        auto *caption = form->findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(caption, nullptr) << name;
        EXPECT_GE(caption->height(), caption->sizeHint().height()) << name << " is squeezed";
        centres << topLeftIn(caption, form).y() + caption->height() / 2;
    }
    // Start values that the first gap replaces.
    int smallest = INT_MAX;
    int largest = 0;
    for (int i = 1; i < centres.size(); ++i) {
        smallest = std::min(smallest, centres[i] - centres[i - 1]);
        largest = std::max(largest, centres[i] - centres[i - 1]);
    }
    // Centres at 40, 80, 121 and 160 give gaps of 40, 41 and 39, a spread of 2, which passes.
    EXPECT_LE(largest - smallest, 3) << "rows " << smallest << " to " << largest << " pixels apart";

    for (const char *name : {"btnOK", "btnCancel"}) {
        auto *button = form->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr);
        // What is left under the button: in a form 300 high, a button at y 250 that is 30 high
        // leaves 20.
        const int below = form->height() - (topLeftIn(button, form).y() + button->height());
        EXPECT_GE(below, 16) << name << " is " << below << " pixels from the bottom edge";
        EXPECT_GE(button->width(), 100);
        EXPECT_GE(button->height(), 30);
    }
}

// The sizes are compared exactly, since a layout short of room would shrink these small buttons.
// The positions come from geometry(), which counts from the direct parent, so comparisons like
// those below hold only between widgets that share one.
TEST_P(WindowLayout, PtzButtonsKeepTheirSizeAndLeaveThePresetListAlone)
{
    FrmIpcPtz panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    FrmIpcPtzForm *form = panel.form();
    for (QPushButton *button : {form->btnPtzZoomIn, form->btnPtzZoomOut, form->btnPtzFocusIn, form->btnPtzFocusOut})
        EXPECT_EQ(button->size(), QSize(28, 28)) << qPrintable(button->objectName());
    for (QPushButton *button :
         {form->btnPtzFocusLock, form->btnAddPresetPos, form->btnDelPresetPos, form->btnCallPresetPos})
        EXPECT_EQ(button->size(), QSize(26, 26)) << qPrintable(button->objectName());

    // QRect::right() is the last column inside the rectangle (left + width - 1), so a button that
    // starts right after the list has a greater left and passes.
    const QRect list = form->comboPresetPos->geometry();
    EXPECT_GT(form->btnAddPresetPos->geometry().left(), list.right())
        << "the add button covers the preset list from x " << form->btnAddPresetPos->geometry().left()
        << ", the list ends at " << list.right();
    EXPECT_LE(form->btnCallPresetPos->geometry().right(), form->groupBox->contentsRect().right());
}

// A button must be at least as wide as its size hint, in whichever language is on.
TEST_P(WindowLayout, LabelDesignerButtonsShowTheirWholeText)
{
    PrinterDialog designer;
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    const PrinterDialogForm &form = designer.form();
    for (QPushButton *button : {form.pushButton_preview, form.pushButton_previewPrint, form.pushButton_load,
                                form.pushButton_save, form.pushButton_saveAs}) {
        EXPECT_GE(button->width(), button->sizeHint().width())
            << qPrintable(button->text()) << " is cut: " << button->width() << " of " << button->sizeHint().width();
        // The upper limit holds only for texts that fit into it: a hint of 70 allows widths from
        // 70 to 100, while a hint of 130 needs at least 130 and has no limit here.
        if (button->sizeHint().width() <= 100) {
            EXPECT_LE(button->width(), 100) << qPrintable(button->text());
        }
    }
}

// Goes through the pages of the stack and holds each to the same margins, button style and corner
// positions, so a page added later is checked without a change here.
TEST_P(WindowLayout, OtherParametersPagesLookAlike)
{
    resetParamTemplate();
    FrmOtherSettings dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    ASSERT_NE(stack, nullptr);
    for (int index = 0; index < stack->count(); ++index) {
        // The page is made current and pending events are run before anything is measured, so that
        // its layout has been carried out and the positions are not stale.
        stack->setCurrentIndex(index);
        QWidget *page = stack->widget(index);
        QCoreApplication::processEvents();
        // The pages use the same object names, so the searches start at the page and not at the
        // dialog, which would give the first match of any page.
        auto *container = page->findChild<QWidget *>(QStringLiteral("widget"));
        auto *lock = page->findChild<QWidget *>(QStringLiteral("ckLockDefaultParam"));
        auto *ok = page->findChild<QPushButton *>(QStringLiteral("btnOK"));
        // The pointers are used right below, hence an assertion that ends the test and names the
        // page.
        ASSERT_TRUE(container != nullptr && lock != nullptr && ok != nullptr) << index;
        ASSERT_NE(container->layout(), nullptr) << index;
        EXPECT_EQ(container->layout()->contentsMargins(), QMargins(30, 30, 30, 30)) << "page " << index;
        EXPECT_EQ(ok->property("class").toString(), QStringLiteral("important")) << "page " << index;
        EXPECT_GE(ok->width(), 100);
        EXPECT_GE(ok->height(), 30);
        // The lock box under the fields on the left, OK on the right.
        EXPECT_EQ(topLeftIn(lock, container).x(), 30) << "page " << index;
        // The distance from OK to the right edge equals the layout margin: in a container 600
        // wide, a button 100 wide has to start at 470.
        EXPECT_EQ(container->width() - (topLeftIn(ok, container).x() + ok->width()), 30) << "page " << index;
        // Compares the top edges: OK must start lower than the lock box, not beside it.
        EXPECT_GT(topLeftIn(ok, container).y(), topLeftIn(lock, container).y()) << "page " << index;
        // The fields sit in a frame.
        EXPECT_FALSE(page->findChildren<QGroupBox *>().isEmpty()) << "page " << index;
    }
}

// Prepares the main window for a run without network or system services: defaults in the settings,
// no automatic search, and 40 fake cameras in the registry, so the rows do not depend on the
// machine.
class MainWindowLayout : public WindowLayout
{
  protected:
    void SetUp() override
    {
        WindowLayout::SetUp();
        // Points the D-Bus system bus at a socket that does not exist, so that the window cannot
        // reach the machine's own bus. It must be set before anything connects.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ipcquillet-test-bus");
        IPCEvent::registerMetaTypes();
        SetupConfig::resetToDefaults();
        // Set after the reset, which could otherwise put a default back over it.
        SetupConfig::autoSearch = 0;
        // searchOnce() gives access to the function behind a search; with an empty one in its
        // place, a search started by the window does nothing.
        SearchWorkerCalls::searchOnce() = [] {};
        DeviceRegistry::clearForTest();
        // Enough cameras for the table's vertical scroll bar.
        for (int i = 0; i < 40; ++i) {
            auto fake = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 1, 1);
            KDevSrchUserData record = fake->getUserData();
            // 10000 + i keeps the serial numbers distinct and equally long, Q0A230518010000 to
            // Q0A230518010039. The named array also keeps the bytes alive for constData below.
            const QByteArray sn = QStringLiteral("Q0A2305180%1").arg(10000 + i).toLatin1();
            camwire::setFieldText(record.SerialNo, sn.constData());
            camwire::setFieldText(record.Address, QStringLiteral("198.18.100.%1").arg(100 + i).toLatin1().constData());
            camwire::setFieldText(record.DeviceModel, "IPC-B4F40-WL");
            camwire::setFieldText(record.SoftwareVersion, "V2.4.13.230518");
            camwire::setFieldText(record.MAC, "3C:E3:6B:12:34:56");
            record.LampType = 2;
            record.DayNightSwitch = 1;
            record.IPAdaptive = 1;
            fake->setUserData(record);
            // Registered under the serial number that the record holds, one entry per camera,
            // which gives the 40 rows the test asserts.
            DeviceRegistry::insert(QString::fromLatin1(sn), FakeNetDevice::makeHandle(fake));
        }
    }
    void TearDown() override
    {
        // The reverse of SetUp: the cameras go first, then the language and the style sheet.
        DeviceRegistry::clearForTest();
        WindowLayout::TearDown();
    }
};

// Measures the table at a fixed window size with the vertical scroll bar showing, the narrower
// case for the columns, because the bar takes its width from the viewport.
TEST_P(MainWindowLayout, SerialNumbersAreOnScreenAtTheDefaultSize)
{
    FrmIpcQuillet window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The test screen may be smaller than the window's default size.
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The limits are lifted just before, so this size holds even where the window had been
    // restricted to a smaller screen. The events are then run to let the layouts follow.
    window.resize(1363, 810);
    QCoreApplication::processEvents();
    DeviceTableView *table = window.deviceTable();
    ASSERT_EQ(table->model()->rowCount(), 40);
    ASSERT_TRUE(table->verticalScrollBar()->isVisible());
    // First column past the serial numbers, in viewport coordinates: a position of 900 and a width
    // of 130 give 1030, which fits a viewport at least 1030 wide.
    const int right = table->columnViewportPosition(ColumnSerialNumber) + table->columnWidth(ColumnSerialNumber);
    EXPECT_LE(right, table->viewport()->width())
        << "the serial numbers end " << right - table->viewport()->width() << " pixels off screen";
    // Narrow columns still show their headings and values.
    const QFontMetrics cell(table->font());
    const QFontMetrics heading(table->horizontalHeader()->font());
    // Covers the columns from address to serial number by their enumerator values. Heading and
    // cell are measured with their own fonts, and 8 pixels are added: a text 92 wide needs a
    // column of 100.
    for (int column = ColumnIpAddress; column <= ColumnSerialNumber; ++column) {
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_LE(heading.horizontalAdvance(title) + 8, table->columnWidth(column)) << qPrintable(title);
        if (column == ColumnStatus || column == ColumnIpAdaptive)
            continue; // texts of any length; the common ones are checked below
        const QString text = table->model()->index(0, column).data().toString();
        EXPECT_LE(cell.horizontalAdvance(text) + 8, table->columnWidth(column)) << qPrintable(text);
    }
    // No setup command runs in this test, so the text of a row after a successful address change
    // is put together here from the current status and the translated result.
    const QString status = table->model()->index(0, ColumnStatus).data().toString() + QStringLiteral(" | ") +
                           QCoreApplication::translate("QObject", "SetIPSuccess");
    EXPECT_LE(cell.horizontalAdvance(status) + 8, table->columnWidth(ColumnStatus)) << qPrintable(status);
    const QString adaptive = StandardTableModel::ipAdaptiveText(1);
    EXPECT_LE(cell.horizontalAdvance(adaptive) + 8, table->columnWidth(ColumnIpAdaptive)) << qPrintable(adaptive);
    window.close();
}

// The generator makes the test names end in English or Chinese; the default names would end in the
// parameter's index, 0 or 1.
INSTANTIATE_TEST_SUITE_P(Languages, WindowLayout, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Chinese") : std::string("English");
                         });
// Tests belong to the fixture they are written for, so this suite needs its own instantiation. It
// runs the main window test only and does not repeat those of WindowLayout.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowLayout, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Chinese") : std::string("English");
                         });

} // namespace
