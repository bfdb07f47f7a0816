#pragma once
// "Other Parameters": the ten setting items with their check boxes on the
// left and the selected item's page on the right. The check boxes decide
// which items the main window's Apply sends (ParamTemplate::checkedItems,
// stored as soon as a tick changes, by mouse or keyboard); each page stores
// its own record at its OK. The dialog never accepts or rejects by itself:
// it ends when its shell closes.
//
// Threads: GUI thread only.
#include <QDialog>
#include <QList>

#include "others_setup_cmd.h"

class QTreeWidgetItem;

namespace Ui
{
class FrmOtherSettingsClass;
}

class FrmOtherSettings : public QDialog
{
    Q_OBJECT

  public:
    // The main window's default size, of which the dialog takes 60 % x 85 %.
    static constexpr int kMainWindowWidth = 1363;
    static constexpr int kMainWindowHeight = 810;

    explicit FrmOtherSettings(QWidget *parent = nullptr);
    ~FrmOtherSettings() override;

    // Whether any of the ten items is checked in ParamTemplate::checkedItems
    // (what enables the main window's Apply for other parameters).
    static bool anyItemChecked();
    // Tree index to item: the identity for the ten items.
    static OthersSetupCmd itemCommand(int index);
    // The tree items in tree order (index = position).
    const QList<QTreeWidgetItem *> &items() const { return items_; }

  public slots:
    void initForm();
    void initTreeWidget();
    void initWidgets();
    void initSignalSlots();
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onItemChanged(QTreeWidgetItem *item, int column);
    void selectFirstCheckedItem();

  private:
    Ui::FrmOtherSettingsClass *ui;
    QList<QTreeWidgetItem *> items_;
};
