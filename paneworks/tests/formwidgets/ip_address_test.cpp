// IPv4 editor: composing, setIP filtering, and the key handling between fields.
#include "ip_address.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Fixture for the focus tests. QApplication::focusWidget() names a field only while the editor's
// window is active, so the constructor shows the editor and waits for activation. The field
// pointers belong to the editor and stay valid only as long as this struct lives.
struct ShownEditor {
    IPAddress editor;
    QLineEdit *field[4];

    ShownEditor()
    {
        // Object names count from 1 while the array counts from 0: field[0] is txtIP1 and field[3]
        // is txtIP4. findChild gives null for a name that does not exist.
        for (int i = 0; i < 4; ++i) {
            field[i] = editor.findChild<QLineEdit *>(QStringLiteral("txtIP%1").arg(i + 1));
        }
        editor.show();
        QApplication::setActiveWindow(&editor);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor. After a timeout the test therefore still runs on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
    }

    // Index 0 to 3 of the field with keyboard focus, or -1 when focus is on another widget or on
    // none.
    int focused() const
    {
        for (int i = 0; i < 4; ++i) {
            if (QApplication::focusWidget() == field[i]) {
                return i;
            }
        }
        return -1;
    }
};

QStringList emitted(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &call : spy) {
        texts << call.at(0).toString();
    }
    return texts;
}

} // namespace

TEST(IPAddress, StartsEmptyAndSetsFieldByField)
{
    IPAddress editor;
    EXPECT_EQ(editor.getIP(), QString());
    QSignalSpy spy(&editor, &IPAddress::sig_textChanged);
    editor.setIP(QStringLiteral("10.0.0.1"));
    // Fields are filled from left to right and each one reports the whole joined text, so the dots
    // of still empty fields are already there: four fields, four signals.
    EXPECT_EQ(emitted(spy), QStringList({QStringLiteral("10..."), QStringLiteral("10.0.."), QStringLiteral("10.0.0."),
                                         QStringLiteral("10.0.0.1")}));
    EXPECT_EQ(editor.getIP(), QStringLiteral("10.0.0.1"));

    spy.clear();
    editor.setIP(QStringLiteral("10.0.0.1"));
    EXPECT_EQ(spy.count(), 0) << "the address already shown emits nothing";
}

TEST(IPAddress, SetIPIgnoresWhatIsNoAddress)
{
    const char *rejected[] = {"256.1.1.1", "1.2.3", "a.b.c.d", "1.2.3.4.5", " 1.2.3.4", "1..2.3", ""};
    for (const char *text : rejected) {
        SCOPED_TRACE(text);
        // A new editor for each row, so that an address accepted by mistake cannot carry over into
        // the next check.
        IPAddress editor;
        QSignalSpy spy(&editor, &IPAddress::sig_textChanged);
        editor.setIP(QString::fromLatin1(text));
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(editor.getIP(), QString());
    }
}

TEST(IPAddress, ValidatorKeepsOctetsInRange)
{
    IPAddress editor;
    auto *field = editor.findChild<QLineEdit *>(QStringLiteral("txtIP1"));
    ASSERT_NE(field, nullptr);
    struct Row {
        const char *typed;
        const char *kept;
    } rows[] = {{"255", "255"}, {"256", "25"},  {"007", "007"}, {"1a2", "12"},
                {"1.2", "12"},  {"3000", "30"}, {"259", "25"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        field->clear();
        // Typed key by key, so the validator judges each character by itself and a refused one is
        // dropped without ending the input. For "3000" the 3 and the first 0 are kept, then 300 is
        // refused twice, which leaves "30".
        QTest::keyClicks(field, QString::fromLatin1(row.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(row.kept));
    }
}

TEST(IPAddress, KeysMoveBetweenFields)
{
    struct Row {
        const char *name;
        int startField;
        const char *prefill; // text of the start field before the keys
        const char *typed;   // keys typed as text ("" = none)
        bool backspace;      // then one Backspace
        int expectFocus;
        const char *expectText; // text of the start field afterwards
    } rows[] = {
        {"digits then dot move on", 0, "", "192.", false, 1, "192"},
        {"dot in last field stays in the editor chain", 3, "", "7", false, 3, "7"},
        {"backspace in empty second field moves back", 1, "", "", true, 0, ""},
        {"backspace in filled field deletes a digit", 1, "12", "", true, 1, "1"},
        {"backspace in empty first field", 0, "", "", true, -1, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ShownEditor shown;
        QLineEdit *start = shown.field[row.startField];
        start->setText(QString::fromLatin1(row.prefill));
        // QLineEdit selects its whole text on tab focus but not for OtherFocusReason. The cursor
        // stays behind the prefilled text, so Backspace turns "12" into "1" instead of emptying
        // the field.
        start->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(shown.focused(), row.startField);
        if (*row.typed) {
            QTest::keyClicks(start, QString::fromLatin1(row.typed));
        }
        if (row.backspace) {
            QTest::keyClick(start, Qt::Key_Backspace);
        }
        if (row.expectFocus >= 0) {
            EXPECT_EQ(shown.focused(), row.expectFocus);
        } else {
            // For -1 the row only demands that focus did not advance to the next field; focus on
            // no field at all passes too.
            EXPECT_NE(shown.focused(), row.startField + 1);
        }
        EXPECT_EQ(start->text(), QString::fromLatin1(row.expectText));
    }
}

TEST(IPAddress, ClearEmptiesAndFocusesFirstField)
{
    ShownEditor shown;
    shown.editor.setIP(QStringLiteral("192.168.1.20"));
    // Focus starts on the third field, so finding it on the first one afterwards shows that
    // clear() moved it.
    shown.field[2]->setFocus(Qt::OtherFocusReason);
    shown.editor.clear();
    // A cleared editor returns the three separators, unlike a newly built one, whose getIP() is an
    // empty string.
    EXPECT_EQ(shown.editor.getIP(), QStringLiteral("..."));
    EXPECT_EQ(shown.focused(), 0);
    QList<QWidget *> tabs = shown.editor.getTabWidgets();
    ASSERT_EQ(tabs.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs.at(i), shown.field[i]);
    }
}
