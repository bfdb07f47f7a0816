#pragma once
// "IP Address": the address plan that the main window's IP Address Apply
// sends to the checked cameras (ParamTemplate::network): a static plan whose
// start address is counted up per camera, or a DHCP choice every camera gets
// alike. Checks the addresses before storing and stores only on a good OK.
//
// Threads: GUI thread only.
#include <QDialog>

namespace Ui
{
class FrmIPAdressClass;
}

class FrmIPAddress : public QDialog
{
    Q_OBJECT

  public:
    // The DHCP list's item shown for a stored kind outside the list.
    static constexpr int kDefaultDhcpItem = 4;
    static constexpr int kDhcpItemCount = 7;

    explicit FrmIPAddress(QWidget *parent = nullptr);
    ~FrmIPAddress() override;

  public slots:
    void initForm();

  private slots:
    void on_rbtnIPAddrMin_clicked();
    void on_rbtnDHCP_clicked();
    void on_comboDHCP_currentIndexChanged(int index);
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

  private:
    // The first failed address check's text, or empty when all pass.
    QString addressProblem() const;

    Ui::FrmIPAdressClass *ui;
};
