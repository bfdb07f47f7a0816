/*
 * Builds the dialog around one index: tree row, stacked page and OthersSetupCmd value are the same
 * number, so the tree texts must keep the enum's order. The constructor fills the tree and the
 * pages before it connects the signals, so filling stores nothing. After that a changed tick goes
 * straight into the parameter template, and a click also brings up the item's page.
 */
#include "frm_other_settings.h"

#include <QTimer>
#include <QTreeWidgetItem>
#include <QVariant>

#include "others_page_list.h"
#include "param_page.h"
#include "param_template.h"
#include "ui_frm_other_settings.h"

namespace
{
bool isCheckedItem(OthersSetupCmd item)
{
    // operator[] adds a missing entry as unchecked, as reading is meant to.
    return paramTemplate().checkedItems[item];
}

void storeItemCheck(OthersSetupCmd command, const QTreeWidgetItem *item)
{
    paramTemplate().checkedItems[command] = item->checkState(0) == Qt::Checked;
}
} // namespace

FrmOtherSettings::FrmOtherSettings(QWidget *parent) : QDialog(parent), ui(new Ui::FrmOtherSettingsClass)
{
    ui->setupUi(this);
    initForm();
    initTreeWidget();
    initWidgets();
    initSignalSlots();
    // Runs from the event loop, once the constructor has returned.
    QTimer::singleShot(0, this, &FrmOtherSettings::selectFirstCheckedItem);
}

FrmOtherSettings::~FrmOtherSettings()
{
    delete ui;
}

bool FrmOtherSettings::anyItemChecked()
{
    for (int index = 0; index < kOthersSetupCmdCount; ++index) {
        if (paramTemplate().isChecked(itemCommand(index))) {
            return true;
        }
    }
    return false;
}

OthersSetupCmd FrmOtherSettings::itemCommand(int index)
{
    return static_cast<OthersSetupCmd>(index);
}

void FrmOtherSettings::initForm()
{
    ui->treeWidget->setProperty("form", QStringLiteral("toolBar"));
    resize(static_cast<int>(kMainWindowWidth * 0.6), static_cast<int>(kMainWindowHeight * 0.85));
}

void FrmOtherSettings::initTreeWidget()
{
    ui->treeWidget->clear();
    // Clearing the tree deleted its items; the pointers kept here would dangle.
    items_.clear();
    ui->treeWidget->setAnimated(false);
    ui->treeWidget->setHeaderHidden(true);

    const QStringList texts = {tr("Full Netcom"),
                               tr("Audio"),
                               tr("Video"),
                               tr("OSD"),
                               tr("Image"),
                               tr("Lamp"),
                               tr("System Information"),
                               tr("System Maintenance"),
                               tr("GB28181"),
                               tr("User")};
    for (int index = 0; index < texts.size(); ++index) {
        auto *item = new QTreeWidgetItem(ui->treeWidget, QStringList(texts.at(index)));
        item->setCheckState(0, isCheckedItem(itemCommand(index)) ? Qt::Checked : Qt::Unchecked);
        items_.append(item);
    }
}

void FrmOtherSettings::initWidgets()
{
    for (int index = 0; index < kOthersSetupCmdCount; ++index) {
        QWidget *page = createOthersPage(itemCommand(index));
        // An empty page keeps the place. Without it the following pages would move up and no
        // longer match their tree rows.
        if (!page) {
            page = new QWidget;
        }
        page->setProperty("form", QStringLiteral("context"));
        ui->stackedWidget->insertWidget(index, page);
    }
}

void FrmOtherSettings::initSignalSlots()
{
    connect(ui->treeWidget, &QTreeWidget::itemClicked, this, &FrmOtherSettings::onItemClicked, Qt::UniqueConnection);
    // A tick given with Space reaches no click: the change itself is stored.
    connect(ui->treeWidget, &QTreeWidget::itemChanged, this, &FrmOtherSettings::onItemChanged, Qt::UniqueConnection);
}

void FrmOtherSettings::onItemClicked(QTreeWidgetItem *item, int column)
{
    if (column != 0) {
        return;
    }
    const int index = items_.indexOf(item);
    if (index < 0) {
        return;
    }
    ui->stackedWidget->setCurrentIndex(index);
    // A click that moved the tick finds it already stored by onItemChanged and writes the same
    // value again; a click on the text stores the unchanged state.
    storeItemCheck(itemCommand(index), item);
}

void FrmOtherSettings::onItemChanged(QTreeWidgetItem *item, int column)
{
    const int index = items_.indexOf(item);
    if (column != 0 || index < 0) {
        return;
    }
    storeItemCheck(itemCommand(index), item);
}

// The lowest checked index wins: with OSD (3) and User (9) ticked, OSD opens. With nothing ticked,
// first stays 0 and Full Netcom opens.
void FrmOtherSettings::selectFirstCheckedItem()
{
    int first = 0;
    for (int index = 0; index < kOthersSetupCmdCount; ++index) {
        if (isCheckedItem(itemCommand(index))) {
            first = index;
            break;
        }
    }
    if (first < items_.size()) {
        ui->treeWidget->setCurrentItem(items_.at(first));
        items_.at(first)->setSelected(true);
    }
    // Selecting a tree item in code emits no itemClicked, so the page has to be switched here as
    // well.
    ui->stackedWidget->setCurrentIndex(first);
}
