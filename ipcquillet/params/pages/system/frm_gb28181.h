#pragma once
// The "GB28181" page of Other Parameters: the SIP registration every checked
// camera gets (ParamTemplate::gb28181) and the camera's own identity, typed
// here or, in batch mode, taken per camera from a GB28181 workbook
// (ParamTemplate::batchGB28181, ParamTemplate::gb28181Excel). OK checks the
// fields of the current mode, marks every bad one red and stores nothing
// while one is bad.
//
// Threads: GUI thread only.
#include <QList>

#include "param_page.h"

class QAction;
class QLineEdit;

namespace Ui
{
class FrmGB28181Class;
}

class FrmGB28181 : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmGB28181(QWidget *parent = nullptr);
    ~FrmGB28181() override;

    // The example workbook that ships with the program.
    static QString exampleWorkbookPath();
    // The fields OK would refuse now, in check order.
    QList<QLineEdit *> invalidFields() const;

  public slots:
    void initForm();
    void initSignalSlots();
    void onOpenExcelFile();

  private slots:
    void on_btnExcelExample_clicked();
    void on_btnOK_clicked();
    void on_cbBatchConfig_stateChanged(int state);
    void on_lineEditLocalSipPort_textChanged(const QString &text);
    void on_lineEditSipServerID_textChanged(const QString &text);
    void on_lineEditSipServerDomain_textChanged(const QString &text);
    void on_lineEditSipServerAddr_textChanged(const QString &text);
    void on_lineEditSipServerPort_textChanged(const QString &text);
    void on_lineEditRegExpire_textChanged(const QString &text);
    void on_lineEditRegInterval_textChanged(const QString &text);
    void on_lineEditKeepaliveInterval_textChanged(const QString &text);
    void on_lineEditMaxKeepaliveTimeout_textChanged(const QString &text);
    void on_lineEditExcel_textChanged(const QString &text);

  private:
    void applyBatchState(bool batch);

    Ui::FrmGB28181Class *ui;
    QAction *openExcelAction_ = nullptr;
};
