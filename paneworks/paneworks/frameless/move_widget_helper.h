#pragma once
// MoveWidgetHelper: lets the user drag a child widget with the mouse,
// optionally kept inside its container. Without a container nothing clamps
// the widget. GUI thread only.
#include "paneworks_global.h"

#include <QObject>
#include <QPoint>

class QWidget;

class PANEWORKS_EXPORT MoveWidgetHelper : public QObject
{
    Q_OBJECT
  public:
    explicit MoveWidgetHelper(QObject *parent = nullptr);

    void setWidget(QWidget *widget, QWidget *container);
    void setWidget(QWidget *widget);
    void setInControl(bool inControl);
    void setLeftButton(bool leftButton);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool pressed = false;
    bool leftButton = true;
    bool inControl = true;
    QWidget *widget = nullptr;
    QWidget *container = nullptr;
    QPoint lastPoint;
};
