#pragma once
// QUISplash: a half-transparent information box (by default a request to
// wait) with an optional countdown after which it closes. Driven by
// QUIHelper's showSplashInfo and hideSplashInfo. Its 70 % opacity shows only
// under a compositing window manager on X11. GUI thread only.
#include "paneworks_global.h"

#include <QDialog>
#include <QSize>

class QLabel;
class QVBoxLayout;

class PANEWORKS_EXPORT QUISplash : public QDialog
{
    Q_OBJECT
  public:
    explicit QUISplash(QWidget *parent = nullptr);
    ~QUISplash() override;

    static QUISplash *Instance();

    void setInfo(const QString &info, int fontSizeMain, int fontSizeSub, int timeout = 0, bool showCountDown = false);

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private slots:
    void initForm();
    void countDown(bool show);
    void countDown();

  private:
    QVBoxLayout *verticalLayout;
    QWidget *widgetMain;
    QVBoxLayout *verticalLayout_2;
    QLabel *labInfo;
    QLabel *labCountDown;
    int closeSec = 0;
    int currentSec = 0;
    QSize dialogSize;
};
