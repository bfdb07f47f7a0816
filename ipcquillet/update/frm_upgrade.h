#pragma once
// FrmUpgrade: downloads and installs a newer version through the update
// client. Showing it starts the download; the bar follows the client's
// progress; once the whole package has arrived it asks the client, once, to
// install it and, when that succeeds, asks the program to end. Closing it in
// any way stops the download. GUI thread.
#include <QDialog>

class FramelessWidget;
class ToolOTA;

namespace Ui
{
class FrmUpgradeClass;
}

class FrmUpgrade : public QDialog
{
    Q_OBJECT

  public:
    // `client` defaults to ToolOTA::Instance() (tests give their own).
    explicit FrmUpgrade(QWidget *parent = nullptr, ToolOTA *client = nullptr);
    ~FrmUpgrade() override;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private slots:
    void initForm();
    void initSignalSlots();
    void on_btnMenuClose_clicked();
    void downloadProgress(double dltotal, double dlnow);
    void onAbortUpgrade();

  private:
    Ui::FrmUpgradeClass *ui;
    bool installStarted = false;
    FramelessWidget *framelessHelper = nullptr;
    ToolOTA *client_;
};
