#pragma once
// QUIMessageBox: the toolkit's frameless message dialog (icon by kind,
// word-wrapped text, OK and for questions Cancel, optional countdown after
// which it closes itself). Raised through QUIHelper's showMessageBox*
// functions. GUI thread only; Instance() may be called first from any place
// on that thread.
#include "paneworks_global.h"

#include <QDialog>
#include <QSize>

struct QUIMessageBoxForm;

class PANEWORKS_EXPORT QUIMessageBox : public QDialog
{
    Q_OBJECT
  public:
    explicit QUIMessageBox(QWidget *parent = nullptr);
    ~QUIMessageBox() override;

    static QUIMessageBox *Instance();

    void setTitleIcon(const QString &file);

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  public slots:
    void setMessage(const QString &title, const QString &msg, int type, int timeout = 0);
    void setIconMsg(const QString &png);
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

  private slots:
    void countDown();
    void initForm();

  private:
    QUIMessageBoxForm *ui;
    int closeSec = 0;
    int currentSec = 0;
    QSize dialogSize{280, 150};
};
