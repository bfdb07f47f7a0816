/*
 * Resets the shared parameter template before and after each test and installs an answerer that
 * accepts the dialogs the seam passes to it, so an OK click returns without a person. Every
 * answered dialog is recorded as "title|text", and a label that is not found counts as empty text.
 */
#include "page_test_fixture.h"

#include <QDialog>
#include <QLabel>

#include "param_template_defaults.h"
#include "quimodal_seam.h"

void PageTest::SetUp()
{
    resetParamTemplate();
    shownBoxes_.clear();
    QUIModalSeam::setAnswerer([this](QDialog *dialog) {
        const QLabel *title = dialog->findChild<QLabel *>(QStringLiteral("QUILabTitle"));
        const QLabel *info = dialog->findChild<QLabel *>(QStringLiteral("QUILabInfo"));
        shownBoxes_ << (title ? title->text() : QString()) + QLatin1Char('|') + (info ? info->text() : QString());
        return int(QDialog::Accepted);
    });
}

void PageTest::TearDown()
{
    // The answerer captures this fixture, so it must be gone before the fixture is destroyed.
    QUIModalSeam::setAnswerer({});
    resetParamTemplate();
}

void PageTest::clickOk(QWidget *page)
{
    QAbstractButton *ok = child<QAbstractButton>(page, "btnOK");
    ASSERT_NE(ok, nullptr);
    ok->click();
}

void PageTest::expectSaveSuccessShown()
{
    EXPECT_EQ(shownBoxes_, QStringList{QStringLiteral("Confirm|Save Success")});
    shownBoxes_.clear();
}
