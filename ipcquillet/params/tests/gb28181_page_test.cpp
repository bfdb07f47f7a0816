// The GB28181 page: loading, batch mode, the field checks of OK (only the
// current mode's fields, each bad one marked red, nothing stored) and what a
// good OK stores in each mode.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "frm_gb28181.h"
#include "gb28181_excel_helper.h"
#include "modal_recorder.h"
#include "param_page.h"
#include "param_template_defaults.h"
#include "test_input.h"

namespace
{
const char *const kNumberFields[] = {"lineEditLocalSipPort",      "lineEditSipServerPort",
                                     "lineEditRegExpire",         "lineEditRegInterval",
                                     "lineEditKeepaliveInterval", "lineEditMaxKeepaliveTimeout"};
// The fields that describe a single device. They are editable and required outside batch mode; in
// batch mode they are disabled, not checked and not stored.
const char *const kIdentityFields[] = {"lineEditSipUsername", "lineEditSipUserID", "lineEditPassword",
                                       "lineEditVideoChEncodecID"};

// The page is held by pointer and built by open(), not in SetUp, so that a test can first put
// values into the template for the page to load.
class Gb28181Page : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetParamTemplate();
        // OK refuses an empty server address, so one is set here and a test that expects a save
        // need not fill it in.
        paramTemplate().gb28181.sipServerAddr = QStringLiteral("sip.example.test");
    }
    void TearDown() override
    {
        resetParamTemplate();
        // The address and the workbook path are cleared by hand in addition to the reset, so the
        // values set by these tests do not stay in the shared template.
        paramTemplate().gb28181.sipServerAddr.clear();
        paramTemplate().gb28181Excel.clear();
    }

    QLineEdit *field(const char *name)
    {
        auto *found = page_->findChild<QLineEdit *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool marked(const char *name) { return field(name)->styleSheet() == ParamPage::invalidMarkStyle(); }
    // Looks at every line edit of the page, so a mark on an unexpected field is found too. The
    // names are sorted, so the result does not depend on the order of the children, and expected
    // lists must be written in sorted order.
    QStringList markedFields()
    {
        QStringList names;
        for (QLineEdit *edit : page_->findChildren<QLineEdit *>()) {
            if (edit->styleSheet() == ParamPage::invalidMarkStyle()) {
                names << edit->objectName();
            }
        }
        names.sort();
        return names;
    }
    void pressOk() { QTest::mouseClick(page_->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton); }
    void setBatch(bool on) { page_->findChild<QCheckBox *>(QStringLiteral("cbBatchConfig"))->setChecked(on); }
    // The new page is built before the old one is deleted, so both exist for a moment when a test
    // opens the page again. The new page takes its values from the template, not from the old
    // page.
    void open() { page_.reset(new FrmGB28181); }

    std::unique_ptr<FrmGB28181> page_;
};
} // namespace

TEST_F(Gb28181Page, LoadsTheStoredValuesAndLimits)
{
    // Set before open(), because the page reads the record while it is being built.
    paramTemplate().gb28181.enable = 1;
    paramTemplate().gb28181.transProtocol = 1;
    open();
    EXPECT_TRUE(page_->findChild<QCheckBox *>(QStringLiteral("cbEnable"))->isChecked());
    EXPECT_EQ(field("lineEditLocalSipPort")->text(), QStringLiteral("5060"));
    EXPECT_EQ(field("lineEditRegExpire")->text(), QStringLiteral("3600"));
    EXPECT_EQ(field("lineEditSipServerAddr")->text(), QStringLiteral("sip.example.test"));
    EXPECT_EQ(page_->findChild<QComboBox *>(QStringLiteral("comboTransProto"))->currentIndex(), 1);
    EXPECT_EQ(field("lineEditSipServerID")->maxLength(), 32);
    EXPECT_EQ(field("lineEditSipServerDomain")->maxLength(), 64);
    EXPECT_EQ(field("lineEditSipServerAddr")->maxLength(), 128);
    EXPECT_EQ(field("lineEditPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field("lineEditPassword")->maxLength(), 32);
    EXPECT_FALSE(field("lineEditPassword")->testAttribute(Qt::WA_InputMethodEnabled));
    // Batch mode is off here, so the workbook field, the action inside it and the example button
    // are disabled while the identity fields can be edited.
    EXPECT_FALSE(field("lineEditExcel")->isEnabled());
    EXPECT_FALSE(page_->findChild<QPushButton *>(QStringLiteral("btnExcelExample"))->isEnabled());
    EXPECT_EQ(field("lineEditExcel")->actions().size(), 1);
    EXPECT_FALSE(field("lineEditExcel")->actions().at(0)->isEnabled());
    for (const char *name : kIdentityFields) {
        EXPECT_TRUE(field(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(FrmGB28181::exampleWorkbookPath().endsWith(QStringLiteral("/gb28181/Example.xlsx")));
}

// Covers what typing can enter. Values that are well formed but out of range are left to the
// checks of OK.
TEST_F(Gb28181Page, NumericAndIdFieldsRefuseWhatTheyCannotHold)
{
    open();
    QLineEdit *port = field("lineEditLocalSipPort");
    port->clear();
    typeText(port, QStringLiteral("8a0b"));
    // The letters are dropped and the digits stay. 80 can be typed although OK refuses it as a
    // port, as the next test shows.
    EXPECT_EQ(port->text(), QStringLiteral("80"));

    QLineEdit *id = field("lineEditVideoChEncodecID");
    id->clear();
    typeText(id, QStringLiteral("12x") + QString(40, QLatin1Char('9')));
    // The "x" is dropped, and of the 40 nines only 30 fit after "12", which makes 32 digits.
    EXPECT_EQ(id->text(), QStringLiteral("12") + QString(30, QLatin1Char('9')));

    QLineEdit *serverId = field("lineEditSipServerID");
    serverId->clear();
    typeText(serverId, QString(17, QChar(0x4E2D)));
    // Only 16 of the 17 characters stay although maxLength() is 32, so the limit is not a plain
    // count of characters: 16 of these at two units each make 32.
    EXPECT_EQ(serverId->text(), QString(16, QChar(0x4E2D)));
}

// Each case spoils one field of an otherwise valid page and expects exactly that field to be
// marked.
TEST_F(Gb28181Page, BadNumbersAreMarkedAndNothingIsStored)
{
    struct Case {
        const char *name;
        QString text;
    };
    // Several numbers lie one step past a limit: 3599 fails while the default 3600 passes in the
    // other rows, and 601 fails while the batch test below saves 600. The empty texts show that a
    // missing value is refused like a wrong one.
    const Case cases[] = {
        {"lineEditLocalSipPort", QString()},
        {"lineEditLocalSipPort", QStringLiteral("70000")},
        {"lineEditLocalSipPort", QStringLiteral("80")},
        {"lineEditSipServerPort", QStringLiteral("1023")},
        {"lineEditRegExpire", QStringLiteral("3599")},
        {"lineEditRegExpire", QStringLiteral("604801")},
        {"lineEditRegInterval", QStringLiteral("29")},
        {"lineEditRegInterval", QStringLiteral("601")},
        {"lineEditKeepaliveInterval", QStringLiteral("4")},
        {"lineEditKeepaliveInterval", QStringLiteral("301")},
        {"lineEditMaxKeepaliveTimeout", QStringLiteral("2")},
        {"lineEditMaxKeepaliveTimeout", QStringLiteral("11")},
        {"lineEditSipServerID", QString()},
        {"lineEditSipServerDomain", QString()},
        {"lineEditSipServerAddr", QString()},
        {"lineEditSipUsername", QString()},
        {"lineEditSipUserID", QString()},
        {"lineEditPassword", QString()},
        {"lineEditVideoChEncodecID", QString()},
    };
    for (const Case &c : cases) {
        // Every round starts from a valid record and a new page, so a mark or value from the round
        // before cannot affect the result.
        resetParamTemplate();
        paramTemplate().gb28181.sipServerAddr = QStringLiteral("sip.example.test");
        // The stored switch is 0 while the page's box is then ticked. It serves as a witness: if
        // OK stored anything from the page in spite of the bad field, the switch would read 1.
        paramTemplate().gb28181.enable = 0;
        open();
        page_->findChild<QCheckBox *>(QStringLiteral("cbEnable"))->setChecked(true);
        field(c.name)->setText(c.text); // set by the program: the validator does not stop it
        ModalRecorder boxes;
        pressOk();
        ASSERT_EQ(boxes.boxes.size(), 1) << c.name;
        EXPECT_EQ(boxes.boxes.at(0).title, QStringLiteral("Alert"));
        EXPECT_EQ(boxes.boxes.at(0).text, QStringLiteral("Invalid parameter!"));
        // Comparing the whole list also proves that no other field was marked.
        EXPECT_EQ(markedFields(), QStringList(QString::fromLatin1(c.name))) << c.name << " " << c.text.toStdString();
        EXPECT_EQ(paramTemplate().gb28181.enable, 0) << c.name;
    }
}

// The identity fields are emptied, which OK would refuse outside batch mode. Here the only mark
// must be on the workbook path, which is still empty.
TEST_F(Gb28181Page, BatchModeChecksOnlyTheWorkbookPath)
{
    open();
    setBatch(true);
    EXPECT_TRUE(field("lineEditExcel")->isEnabled());
    EXPECT_TRUE(field("lineEditExcel")->actions().at(0)->isEnabled());
    for (const char *name : kIdentityFields) {
        EXPECT_FALSE(field(name)->isEnabled()) << name;
        field(name)->clear();
    }
    ModalRecorder boxes;
    pressOk();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.at(0).text, QStringLiteral("Invalid parameter!"));
    EXPECT_EQ(markedFields(), QStringList(QStringLiteral("lineEditExcel")));
    // The refused OK leaves the batch flag off as well, although the box on the page is ticked.
    EXPECT_FALSE(paramTemplate().batchGB28181);
}

// OK does not stop at the first bad field: both are marked in one pass. Changing the text of a
// field then removes its own mark at once, without another OK.
TEST_F(Gb28181Page, TwoBadFieldsAreBothMarkedAndEditingClearsOnlyItsOwn)
{
    open();
    field("lineEditLocalSipPort")->setText(QStringLiteral("80"));
    field("lineEditSipUsername")->clear();
    ModalRecorder boxes;
    pressOk();
    EXPECT_EQ(markedFields(),
              (QStringList{QStringLiteral("lineEditLocalSipPort"), QStringLiteral("lineEditSipUsername")}));
    field("lineEditLocalSipPort")->setText(QStringLiteral("5070"));
    EXPECT_EQ(markedFields(), QStringList(QStringLiteral("lineEditSipUsername")));
    field("lineEditSipUsername")->setText(QStringLiteral("u"));
    EXPECT_TRUE(markedFields().isEmpty());
}

TEST_F(Gb28181Page, SavingInBatchModeKeepsTheIdentity)
{
    open();
    setBatch(true);
    field("lineEditExcel")->setText(QStringLiteral("/data/cameras.xlsx"));
    // setText also works on a disabled field. The text is put there to show that a save in batch
    // mode leaves it out.
    field("lineEditSipUsername")->setText(QStringLiteral("ignored"));
    // 600 is the highest interval that is accepted; 601 is refused in the test of bad numbers.
    field("lineEditRegInterval")->setText(QStringLiteral("600"));
    page_->findChild<QComboBox *>(QStringLiteral("comboTransStream"))->setCurrentIndex(1);
    ModalRecorder boxes;
    pressOk();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.at(0).title, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes.boxes.at(0).text, QStringLiteral("Save Success"));
    const ParamTemplate &stored = paramTemplate();
    EXPECT_TRUE(stored.batchGB28181);
    EXPECT_EQ(stored.gb28181Excel, QStringLiteral("/data/cameras.xlsx"));
    // Still the default user name and not "ignored", while the interval and the stream below,
    // which both modes share, are stored.
    EXPECT_EQ(stored.gb28181.sipUserName, QStringLiteral("34020000001110000001"));
    EXPECT_EQ(stored.gb28181.registerInterval, 600);
    EXPECT_EQ(stored.gb28181.transStream, 1);
    EXPECT_EQ(stored.gb28181.lockDefault, 1);
    EXPECT_TRUE(isGB28181ParamValid());
}

// The reverse of the batch test: the identity is stored, and the workbook path in the record stays
// as it was.
TEST_F(Gb28181Page, SavingOutsideBatchModeKeepsTheWorkbookPath)
{
    paramTemplate().gb28181Excel = QStringLiteral("/data/old.xlsx");
    paramTemplate().batchGB28181 = true;
    open();
    // The page opened in batch mode because the record says so; this change enables the identity
    // fields again and selects their checks.
    setBatch(false);
    // An empty path is neither refused nor stored outside batch mode, so the old path has to
    // remain in the record.
    field("lineEditExcel")->clear();
    field("lineEditSipUsername")->setText(QStringLiteral("cam-7"));
    field("lineEditPassword")->setText(QStringLiteral("sip-secret"));
    field("lineEditVideoChEncodecID")->setText(QStringLiteral("34020000001310000007"));
    ModalRecorder boxes;
    pressOk();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.at(0).text, QStringLiteral("Save Success"));
    const ParamTemplate &stored = paramTemplate();
    EXPECT_FALSE(stored.batchGB28181);
    EXPECT_EQ(stored.gb28181Excel, QStringLiteral("/data/old.xlsx"));
    EXPECT_EQ(stored.gb28181.sipUserName, QStringLiteral("cam-7"));
    EXPECT_EQ(stored.gb28181.sipUserPwd, QStringLiteral("sip-secret"));
    EXPECT_EQ(stored.gb28181.videoChn1Id, QStringLiteral("34020000001310000007"));
}

TEST_F(Gb28181Page, UnconfirmedEditsAreLostWithThePage)
{
    open();
    field("lineEditLocalSipPort")->setText(QStringLiteral("6000"));
    // Destroys the page without OK, which must not write the edited port.
    page_.reset();
    EXPECT_EQ(paramTemplate().gb28181.sipLocalPort, 5060);
    open();
    // The second page loads the record again and shows 5060, so the typed 6000 lived only in the
    // first page.
    EXPECT_EQ(field("lineEditLocalSipPort")->text(), QStringLiteral("5060"));
}

// Needs no page and therefore does not use the fixture; it reads the example workbook through the
// same helper class that the program has for such files.
TEST(Gb28181ExampleWorkbook, HasTheLayoutTheProgramReads)
{
    GB28181ExcelHelper *helper = GB28181ExcelHelper::Instance();
    ASSERT_TRUE(helper->open(QStringLiteral(GB28181_EXAMPLE_WORKBOOK)));
    // The row is passed in and changed by the call: -1 goes in, and 0 comes back with the first
    // record.
    int row = -1;
    QString user, id, password, channel;
    ASSERT_TRUE(helper->getData(row, user, id, password, channel));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(user, QStringLiteral("34020000001110000001"));
    EXPECT_EQ(channel, QStringLiteral("34020000001310000001"));
    // The helper is a shared instance that outlives this test, so the workbook is closed here.
    helper->close();
}

// Neither 5 nor -2 is a position in its list, so nothing is selected. OK then leaves the stored
// numbers alone instead of writing -1, which is what the Full Netcom and Image pages do in the
// same situation.
TEST_F(Gb28181Page, AStoredListIndexOutsideTheListIsKeptByOk)
{
    paramTemplate().gb28181.transStream = 5;
    paramTemplate().gb28181.transProtocol = -2;
    open();
    EXPECT_EQ(page_->findChild<QComboBox *>(QStringLiteral("comboTransStream"))->currentIndex(), -1);
    ModalRecorder boxes;
    pressOk();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.at(0).text, QStringLiteral("Save Success"));
    EXPECT_EQ(paramTemplate().gb28181.transStream, 5);
    EXPECT_EQ(paramTemplate().gb28181.transProtocol, -2);
}
