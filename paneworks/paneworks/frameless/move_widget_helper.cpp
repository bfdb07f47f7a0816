// Dragging a child widget inside its container.
#include "move_widget_helper.h"

#include <QMouseEvent>
#include <QWidget>

MoveWidgetHelper::MoveWidgetHelper(QObject *parent) : QObject(parent) {}

// Widget and container are each kept from the first call that supplies them, so the container may
// follow in a later call. The filter is installed once.
void MoveWidgetHelper::setWidget(QWidget *w, QWidget *c)
{
    if (!widget && w) {
        widget = w;
        widget->installEventFilter(this);
    }
    if (!container) {
        container = c;
    }
}

void MoveWidgetHelper::setWidget(QWidget *w)
{
    if (!widget && w) {
        widget = w;
        widget->installEventFilter(this);
        // The parent is read at this moment; reparenting the widget later does not change the
        // container.
        container = w->parentWidget();
    }
}

void MoveWidgetHelper::setInControl(bool value)
{
    inControl = value;
}

// When false, a press of any button starts a drag.
void MoveWidgetHelper::setLeftButton(bool value)
{
    leftButton = value;
}

bool MoveWidgetHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (!widget || watched != widget) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (leftButton && mouse->button() != Qt::LeftButton) {
            return false;
        }
        if (widget->rect().contains(mouse->pos())) {
            // Stays fixed for the whole drag. Positions are relative to the widget, which moves
            // back under the pointer: with x 40, pressed at 10 and now at 25, it goes to 55 and
            // the pointer reads 10 again.
            lastPoint = mouse->pos();
            pressed = true;
        }
    } else if (event->type() == QEvent::MouseMove && pressed) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        int x = widget->x() + (mouse->pos().x() - lastPoint.x());
        int y = widget->y() + (mouse->pos().y() - lastPoint.y());
        // Without a container (a top-level widget given alone) there is no
        // area to keep it in.
        if (inControl && container) {
            // Keeps the widget inside the container: 100 wide in a container of 300, a wanted x of
            // 250 becomes 200.
            if (x < 0) {
                x = 0;
            } else if (x + widget->width() > container->width()) {
                x = container->width() - widget->width();
            }
            if (y < 0) {
                y = 0;
            } else if (y + widget->height() > container->height()) {
                y = container->height() - widget->height();
            }
        }
        widget->move(x, y);
    } else if (event->type() == QEvent::MouseButtonRelease && pressed) {
        pressed = false;
    }
    // Events are never consumed, so the widget still handles its own press and release.
    return false;
}
