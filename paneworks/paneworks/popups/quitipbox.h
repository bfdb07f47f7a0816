#pragma once
// QUITipBox: the earlier form of the notification box: its size follows its
// text, it slides up into the bottom-right corner of the available area and
// closes by a countdown; hide() slides it out of view. Driven by QUIHelper's
// showTipBox and hideTipBox. GUI thread only.
#include "paneworks_global.h"

#include <QDialog>
#include <QSize>

class QPropertyAnimation;
struct TipBoxForm;

class PANEWORKS_EXPORT QUITipBox : public QDialog
{
    Q_OBJECT
  public:
    explicit QUITipBox(QWidget *parent = nullptr);
    ~QUITipBox() override;

    static QUITipBox *Instance();

    void setTitleIcon(const QString &file);

  protected:
    void closeEvent(QCloseEvent *event) override;

  public slots:
    void setTip(const QString &title, const QString &tip, bool fullScreen = false, bool center = true, int timeout = 0);
    // Slides the box down out of view; it stays open until its countdown ends.
    void hide();

  private slots:
    void initForm();
    void countDown();

  private:
    TipBoxForm *ui;
    int closeSec = 0;
    int currentSec = 0;
    QSize dialogSize;
    bool fullScreen = false;
    QPropertyAnimation *posAnimation = nullptr;
};
