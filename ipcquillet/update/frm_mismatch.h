#pragma once
// FrmMismatch: the "Alert" that the program is too old for some device, with
// a link that asks the update client for the latest version and closes the
// dialog. GUI thread.
#include <QDialog>

namespace Ui
{
class FrmMismatchClass;
}

class FrmMismatch : public QDialog
{
    Q_OBJECT

  public:
    explicit FrmMismatch(QWidget *parent = nullptr);
    ~FrmMismatch() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private slots:
    void initForm();

  private:
    Ui::FrmMismatchClass *ui;
};
