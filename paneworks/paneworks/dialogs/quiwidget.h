#pragma once
// QUIWidget: the shell in which the program shows its dialogs: a frameless
// dialog with a title row of its own drawing (icon, title, menu, minimise,
// maximise and close buttons) above a body holding one form, the main widget.
// Parts are named for the application's style sheet. GUI thread only.
#include "kframeless_dialog.h"
#include "quiwidget_data.h"

#include <QRect>

struct QUIWidgetForm;
class QLabel;
class QPushButton;
class QToolButton;

class PANEWORKS_EXPORT QUIWidget : public KFramelessDialog
{
    Q_OBJECT
  public:
    explicit QUIWidget(QWidget *parent = nullptr);
    ~QUIWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QUIWidgetData getWidgetData() const { return widgetData; }
    QWidget *getMainWidget() const { return mainWidget; }
    bool isMax() const { return max; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  public slots:
    void initForm();
    void setWidgetData(const QUIWidgetData &data);
    void setMainWidget(QWidget *mainWidget);

    void on_btnMenu_Min_clicked();
    void on_btnMenu_Max_clicked();
    void on_btnMenu_Close_clicked();

    void showFullScreen();
    void showNormal();
    void changeStyle();
    void setQssChecked(const QString &qss);

  signals:
    void closing();
    void changeStyle(const QString &qssFile);

  private:
    QUIWidgetForm *ui;
    bool max = false;
    QRect location;
    QWidget *mainWidget = nullptr;
    QUIWidgetData widgetData;
};
