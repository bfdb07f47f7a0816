#pragma once
// FrmAbout: the "About" dialog with the program's version, a link that asks
// the update client for the latest version and a link to the folder of the
// open-source licences. A click on a link closes the dialog at once; the
// answer of the check reaches the main window, not this dialog. GUI thread.
#include <QDialog>

namespace Ui
{
class FrmAboutClass;
}

class FrmAbout : public QDialog
{
    Q_OBJECT

  public:
    explicit FrmAbout(QWidget *parent = nullptr);
    ~FrmAbout() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private slots:
    void initForm();

  private:
    Ui::FrmAboutClass *ui;
};
