#pragma once
// Fixture of the setting-page tests: the program-wide parameter template at
// its defaults before each test, and the toolkit's modal boxes answered in
// place of a person, keeping the title and text of each box shown.
// Tests run on the main thread, which is the GUI thread.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "param_template.h"

class PageTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The template record the pages read and write.
    ParamTemplate &stored() { return paramTemplate(); }

    // Clicks the page's OK button; the confirmation box is answered at once.
    void clickOk(QWidget *page);

    // Expects exactly one "Save Success" box titled "Confirm" since the last call.
    void expectSaveSuccessShown();

    template <typename T> T *child(QWidget *page, const char *name)
    {
        T *found = page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QStringList shownBoxes_; // "title|text" of each box, in order
};

// The lock box of a page shows the record's flag, cannot be changed, and OK
// writes the flag back as it was.
template <typename Page> void expectLockBoxFollowsTheRecord(int32_t &lockDefault)
{
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        lockDefault = flag;
        Page page;
        QCheckBox *lock = page.template findChild<QCheckBox *>(QStringLiteral("ckLockDefaultParam"));
        ASSERT_NE(lock, nullptr);
        EXPECT_FALSE(lock->isEnabled());
        EXPECT_EQ(lock->isChecked(), flag == 1);
        EXPECT_EQ(lock->text(), QStringLiteral("Lock As Default Parameter"));
        QAbstractButton *ok = page.template findChild<QAbstractButton *>(QStringLiteral("btnOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_GE(ok->minimumWidth(), 100);
        EXPECT_GE(ok->minimumHeight(), 30);
        lockDefault = 7;
        ok->click();
        EXPECT_EQ(lockDefault, flag);
    }
}
