// The OSD page: the three switches and the controls they enable, the channel
// name's character and GBK byte bounds, and the stored text field (zeroed,
// NUL-terminated, cut at a character boundary when its UTF-8 form is longer
// than the field).
#include "page_test_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QTextCodec>

#include <cstring>

#include "frm_osd.h"

namespace
{

using OsdPage = PageTest;

const char *const kTimeControls[] = {"ckShowWeek",       "labDateFormat",   "comBoxDateFormat",  "labTimeFormat",
                                     "comBoxTimeFormat", "labTimePosition", "comBoxTimePosition"};
const char *const kChannelControls[] = {"labChannelName", "ledChannelName", "labChannelNamePosition",
                                        "comBoxChannelNamePosition"};

template <std::size_t N> void expectEnabled(QWidget *page, const char *const (&names)[N], bool enabled)
{
    for (const char *name : names) {
        QWidget *widget = page->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->isEnabled(), enabled) << name;
    }
}

// Types text key by key, as a keyboard or an input method delivers it
// (characters of the basic plane only).
void typeText(QLineEdit *edit, const QString &text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(edit, &release);
    }
}

QString chineseCharacters(int count)
{
    return QString(count, QChar(0x4E2D)); // 中: 2 bytes in GBK, 3 in UTF-8
}

TEST_F(OsdPage, DefaultRecordIsShown)
{
    FrmOSD page;
    EXPECT_TRUE(child<QCheckBox>(&page, "ckEnable")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&page, "ckTimeEnable")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&page, "ckChannelEnable")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&page, "ckShowWeek")->isChecked());
    QComboBox *dates = child<QComboBox>(&page, "comBoxDateFormat");
    const QStringList formats{"YYYY-MM-DD", "YYYY/MM/DD", "MM-DD-YYYY", "MM/DD/YYYY", "DD-MM-YYYY", "DD/MM/YYYY"};
    ASSERT_EQ(dates->count(), formats.size());
    for (int i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(dates->itemText(i), formats.at(i));
    }
    EXPECT_EQ(dates->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(&page, "comBoxTimeFormat")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(&page, "comBoxTimePosition")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(&page, "comBoxChannelNamePosition")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(&page, "comBoxChannelNamePosition")->itemText(3), QStringLiteral("Right Bottom"));
    EXPECT_EQ(child<QLineEdit>(&page, "ledChannelName")->text(), QStringLiteral("KIPC"));
    EXPECT_EQ(child<QLineEdit>(&page, "ledChannelName")->maxLength(), 40);
}

TEST_F(OsdPage, EachSwitchEnablesItsOwnControls)
{
    stored().osd.enable = 0;
    stored().osd.timeEnable = 0;
    stored().osd.textEnable = 1;
    FrmOSD page;
    QWidget *timeGroup = child<QWidget>(&page, "grBoxDateTime");
    QWidget *channelGroup = child<QWidget>(&page, "grBoxChannelName");
    EXPECT_FALSE(timeGroup->isEnabled());
    EXPECT_FALSE(channelGroup->isEnabled());

    child<QCheckBox>(&page, "ckEnable")->click();
    EXPECT_TRUE(timeGroup->isEnabled());
    EXPECT_TRUE(channelGroup->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&page, "ckTimeEnable")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&page, "ckTimeEnable")->isEnabled());
    expectEnabled(&page, kTimeControls, false);
    expectEnabled(&page, kChannelControls, true);

    child<QCheckBox>(&page, "ckTimeEnable")->click();
    expectEnabled(&page, kTimeControls, true);
    child<QCheckBox>(&page, "ckChannelEnable")->click();
    expectEnabled(&page, kChannelControls, false);

    // Master off and on again: each group keeps what its own switch says.
    child<QCheckBox>(&page, "ckEnable")->click();
    expectEnabled(&page, kTimeControls, false);
    child<QCheckBox>(&page, "ckEnable")->click();
    expectEnabled(&page, kTimeControls, true);
    expectEnabled(&page, kChannelControls, false);
}

TEST_F(OsdPage, TimeTitleOffStoresTheTimeChoicesStillShown)
{
    FrmOSD page;
    child<QComboBox>(&page, "comBoxDateFormat")->setCurrentIndex(5);
    child<QComboBox>(&page, "comBoxTimeFormat")->setCurrentIndex(0);
    child<QComboBox>(&page, "comBoxTimePosition")->setCurrentIndex(3);
    child<QComboBox>(&page, "comBoxChannelNamePosition")->setCurrentIndex(2);
    child<QCheckBox>(&page, "ckShowWeek")->setChecked(false);
    child<QCheckBox>(&page, "ckTimeEnable")->click();
    clickOk(&page);
    expectSaveSuccessShown();
    const KOSDPara &osd = stored().osd;
    EXPECT_EQ(osd.enable, 1);
    EXPECT_EQ(osd.timeEnable, 0);
    EXPECT_EQ(osd.dateFormat, 5);
    EXPECT_EQ(osd.timeFormat, 0);
    EXPECT_EQ(osd.timePosition, 3);
    EXPECT_EQ(osd.showWeek, 0);
    EXPECT_EQ(osd.textEnable, 1);
    EXPECT_EQ(osd.textPosition, 2);
    EXPECT_STREQ(osd.text, "KIPC");
}

TEST_F(OsdPage, ChannelNameIsBoundedInGbkBytesAndCharacters)
{
    ASSERT_NE(QTextCodec::codecForName("GBK"), nullptr) << "the GBK codec must be available";
    FrmOSD page;
    QLineEdit *name = child<QLineEdit>(&page, "ledChannelName");
    name->setFocus();

    // Twenty Chinese characters are 40 GBK bytes: accepted; a twenty-first is refused.
    name->clear();
    typeText(name, chineseCharacters(20));
    EXPECT_EQ(name->text(), chineseCharacters(20));
    typeText(name, chineseCharacters(1));
    EXPECT_EQ(name->text(), chineseCharacters(20));

    // Forty ASCII letters are accepted; a forty-first is cut by the length limit.
    name->clear();
    typeText(name, QString(41, QLatin1Char('a')));
    EXPECT_EQ(name->text(), QString(40, QLatin1Char('a')));

    // Pasting 25 Chinese characters (50 GBK bytes) is refused as a whole.
    name->clear();
    name->insert(chineseCharacters(25));
    EXPECT_TRUE(name->text().isEmpty());
}

TEST_F(OsdPage, TwentyChineseCharactersAreStoredAsSixtyUtf8Bytes)
{
    FrmOSD page;
    QLineEdit *name = child<QLineEdit>(&page, "ledChannelName");
    name->clear();
    name->insert(chineseCharacters(20));
    clickOk(&page);
    const QByteArray expected = chineseCharacters(20).toUtf8();
    ASSERT_EQ(expected.size(), 60);
    EXPECT_EQ(std::memcmp(stored().osd.text, expected.constData(), 60), 0);
    for (int i = 60; i < 64; ++i) {
        EXPECT_EQ(stored().osd.text[i], '\0') << i;
    }
}

TEST_F(OsdPage, EmptyChannelNameIsStoredAsAllNul)
{
    std::memset(stored().osd.text, 'x', sizeof stored().osd.text);
    FrmOSD page;
    child<QLineEdit>(&page, "ledChannelName")->clear();
    clickOk(&page);
    for (char byte : stored().osd.text) {
        EXPECT_EQ(byte, '\0');
    }
}

TEST_F(OsdPage, NameWithoutGbkFormIsCutAtACharacterBoundaryToFitTheField)
{
    // Thai letters have no GBK form (one replacement byte each) but take three UTF-8 bytes:
    // forty of them pass both bounds and are 120 UTF-8 bytes, beyond the 63 the field holds.
    const QString thai(40, QChar(0x0E01));
    FrmOSD page;
    QLineEdit *name = child<QLineEdit>(&page, "ledChannelName");
    name->clear();
    name->insert(thai);
    ASSERT_EQ(name->text(), thai);
    clickOk(&page);
    expectSaveSuccessShown();
    const QByteArray kept = QString(21, QChar(0x0E01)).toUtf8(); // 63 bytes: 21 whole letters
    ASSERT_EQ(kept.size(), 63);
    EXPECT_EQ(std::memcmp(stored().osd.text, kept.constData(), 63), 0);
    EXPECT_EQ(stored().osd.text[63], '\0');

    // Four-byte characters: 20 of them are 40 characters for the line edit and 80 UTF-8
    // bytes; the field keeps the 15 that fit whole (60 bytes) and zeroes the rest.
    const QString face = QString::fromUcs4(U"\U0001F600");
    QString faces;
    for (int i = 0; i < 20; ++i) {
        faces += face;
    }
    name->clear();
    name->insert(faces);
    ASSERT_EQ(name->text(), faces);
    clickOk(&page);
    EXPECT_EQ(QString::fromUtf8(stored().osd.text), faces.left(30));
    for (int i = 60; i < 64; ++i) {
        EXPECT_EQ(stored().osd.text[i], '\0') << i;
    }
}

TEST_F(OsdPage, StoredTextLongerThanTheLimitIsShownCutToFortyCharacters)
{
    std::memset(stored().osd.text, 'b', 63);
    stored().osd.text[63] = '\0';
    FrmOSD page;
    EXPECT_EQ(child<QLineEdit>(&page, "ledChannelName")->text(), QString(40, QLatin1Char('b')));
}

TEST_F(OsdPage, LockBoxShowsTheFlagDisabled)
{
    expectLockBoxFollowsTheRecord<FrmOSD>(stored().osd.lockDefault);
}
} // namespace
