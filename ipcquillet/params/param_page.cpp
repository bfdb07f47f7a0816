/*
 * Gives the pages shared helpers that keep no state: they mark a refused field, show and read the
 * lock box and report a save. A mark is the field's whole style sheet, so marking replaces and
 * clearing empties whatever was set there.
 */
#include "param_page.h"

#include <QCheckBox>
#include <QVariant>

#include "quihelper.h"

ParamPage::ParamPage(QWidget *parent) : QWidget(parent) {}

QString ParamPage::invalidMarkStyle()
{
    return QStringLiteral("border:1px solid red;");
}

void ParamPage::markInvalid(QWidget *field)
{
    field->setStyleSheet(invalidMarkStyle());
}

void ParamPage::clearInvalidMark(QWidget *field)
{
    field->setStyleSheet(QString());
}

void ParamPage::setContextForm(QWidget *container)
{
    container->setProperty("form", QStringLiteral("context"));
}

void ParamPage::showLockDefault(QCheckBox *box, int lockDefault)
{
    // Any non-zero flag ticks the box, so a 7 loaded here is written back as 1.
    box->setChecked(lockDefault != 0);
    box->setEnabled(false);
}

int ParamPage::lockDefaultOf(const QCheckBox *box)
{
    return box->isChecked() ? 1 : 0;
}

void ParamPage::showSaveSuccess()
{
    QUIHelper::showMessageBoxInfo(tr("Confirm"), tr("Save Success"), 0, true);
}
