/*
 * Loads the network part of the parameter template into the widgets and writes it back as a whole
 * on OK. The address group is editable for a static plan and for DHCP with list item 0, and those
 * are the two cases in which OK checks the addresses. The slots keep the enabling right while the
 * user switches; initForm sets it for the stored plan.
 */
#include "frm_ip_address.h"

#include "param_template.h"
#include "quihelper.h"
#include "ui_frm_ip_address.h"

FrmIPAddress::FrmIPAddress(QWidget *parent) : QDialog(parent), ui(new Ui::FrmIPAdressClass)
{
    ui->setupUi(this);
    initForm();
}

FrmIPAddress::~FrmIPAddress()
{
    delete ui;
}

void FrmIPAddress::initForm()
{
    const KNetPara &network = paramTemplate().network;
    // setChecked does not emit clicked, so the click slots do not run here and each branch must
    // set the enabling itself. A mode other than 0 or 1 leaves the buttons as the form defines
    // them.
    if (network.mode == 0) {
        ui->rbtnIPAddrMin->setChecked(true);
        ui->gBoxIP->setEnabled(true);
        ui->comboDHCP->setEnabled(false);
    } else if (network.mode == 1) {
        ui->rbtnDHCP->setChecked(true);
        ui->comboDHCP->setEnabled(true);
        // Valid items are 0 to 6; a stored 7 or -1 therefore shows item 4.
        const bool known = network.dhcp >= 0 && network.dhcp < kDhcpItemCount;
        ui->comboDHCP->setCurrentIndex(known ? network.dhcp : kDefaultDhcpItem);
        // Set directly because no index signal comes when the combo box already shows this item.
        ui->gBoxIP->setEnabled(ui->comboDHCP->currentIndex() == 0);
    }

    ui->widgetIPAddr->setIP(QUIHelper::ipv4IntToString(network.ip));
    ui->widgetMask->setIP(QUIHelper::ipv4IntToString(network.netmask));
    ui->widgetGateway->setIP(QUIHelper::ipv4IntToString(network.gateway));
    ui->widgetDNS->setIP(QUIHelper::ipv4IntToString(network.dns));

    ui->ckLockDefaultParam->setChecked(network.lockDefault != 0);

    QList<QWidget *> chain;
    chain << ui->widgetIPAddr->getTabWidgets() << ui->widgetMask->getTabWidgets() << ui->widgetGateway->getTabWidgets()
          << ui->widgetDNS->getTabWidgets();
    // Links each field to the one before it, so Tab runs through address, mask, gateway and DNS
    // without leaving the chain in between.
    for (int i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    }
    ui->widgetIPAddr->setFocus();
}

void FrmIPAddress::on_rbtnIPAddrMin_clicked()
{
    ui->gBoxIP->setEnabled(true);
    ui->comboDHCP->setEnabled(false);
}

void FrmIPAddress::on_rbtnDHCP_clicked()
{
    ui->comboDHCP->setEnabled(true);
    ui->gBoxIP->setEnabled(ui->comboDHCP->currentIndex() == 0);
}

void FrmIPAddress::on_comboDHCP_currentIndexChanged(int index)
{
    // The index can also change while the static plan is chosen; the group must then stay enabled.
    if (ui->rbtnDHCP->isChecked()) {
        ui->gBoxIP->setEnabled(index == 0);
    }
}

QString FrmIPAddress::addressProblem() const
{
    const QString address = ui->widgetIPAddr->getIP();
    const QString gateway = ui->widgetGateway->getIP();
    if (!QUIHelper::isIP(address)) {
        return tr("Invalid IP Address");
    }
    if (!QUIHelper::isIP(ui->widgetMask->getIP())) {
        return tr("Invalid Subnet Mask");
    }
    if (!QUIHelper::isIP(gateway)) {
        return tr("Invalid Gateway");
    }
    if (!QUIHelper::isIP(ui->widgetDNS->getIP())) {
        return tr("Invalid Domain Server");
    }
    // Compares texts, not numbers, and comes last so that both are known to be well-formed
    // addresses.
    if (address == gateway) {
        return tr("IP Address and Gateway Conflict! ");
    }
    return QString();
}

void FrmIPAddress::on_btnOK_clicked()
{
    const int mode = ui->rbtnDHCP->isChecked() ? 1 : 0;
    int dhcp = ui->comboDHCP->currentIndex();
    // Any other DHCP item skips the checks, so the address texts are converted below as they
    // stand.
    if (ui->rbtnIPAddrMin->isChecked() || dhcp == 0) {
        const QString problem = addressProblem();
        if (!problem.isEmpty()) {
            QUIHelper::showMessageBoxWarning(tr("Alert"), problem, 0, true);
            return;
        }
        // A static plan stores kind 0 whatever the disabled list shows: with item 5 selected, 0 is
        // stored.
        dhcp = 0;
    }

    // Filled locally and assigned in one step after the checks, so a refused OK leaves the
    // template untouched.
    KNetPara network;
    network.mode = mode;
    network.dhcp = dhcp;
    network.ip = QUIHelper::ipv4StringToInt(ui->widgetIPAddr->getIP());
    network.netmask = QUIHelper::ipv4StringToInt(ui->widgetMask->getIP());
    network.gateway = QUIHelper::ipv4StringToInt(ui->widgetGateway->getIP());
    network.dns = QUIHelper::ipv4StringToInt(ui->widgetDNS->getIP());
    network.lockDefault = ui->ckLockDefaultParam->isChecked() ? 1 : 0;
    paramTemplate().network = network;
    accept();
}

void FrmIPAddress::on_btnCancel_clicked()
{
    reject();
}
