// Sliding, fading notification box.
#include "quitipbox2.h"

#include "popup_instance.h"
#include "quiconfig.h"
#include "quihelper.h"
#include "tipbox_form.h"

#include <QVariant>
#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QTimer>

QUITipBox2::QUITipBox2(QWidget *parent) : QDialog(parent), ui(new TipBoxForm)
{
    ui->setupUi(this, "QUITipBox2Class", QSize(504, 353), "QUITipBox2", "btnMenuClose", 6);
    initForm();
}

QUITipBox2::~QUITipBox2()
{
    delete ui;
}

QUITipBox2 *QUITipBox2::Instance()
{
    return PopupInstance<QUITipBox2>::get();
}

void QUITipBox2::initForm()
{
    posAnimation = initTipBoxForm(this, ui);

    boxSize = QSize(330, 200);

    opacityAnimation = new QPropertyAnimation(this, "windowOpacity", this);
    opacityAnimation->setStartValue(1.0);
    opacityAnimation->setEndValue(0.0);
    // InQuint keeps the box almost opaque for most of the time: halfway through, opacity is still
    // 1 - 0.5^5, about 0.97.
    opacityAnimation->setEasingCurve(QEasingCurve::InQuint);
    connect(opacityAnimation, &QPropertyAnimation::valueChanged, this, [this](const QVariant &value) {
        // Rounding gives 0 as soon as opacity drops below 0.5, at about 87 % of the duration. A 5
        // s tip therefore hides after some 4.35 s.
        if (qRound(value.toDouble()) == 0) {
            hide();
        }
    });
}

QPoint QUITipBox2::restingPlaceIn(const QRect &area, const QSize &box)
{
    // Uses x + width because QRect::right() is one less. For an area at (0, 30) of 1920 x 1050 and
    // a box of 330 x 200 this gives (1590, 880).
    return QPoint(area.x() + area.width() - box.width(), area.y() + area.height() - box.height());
}

QPoint QUITipBox2::restingPlace() const
{
    return restingPlaceIn(QUIHelper::getScreenRect(!fullScreen), size());
}

void QUITipBox2::setTip(const QString &title, const QString &tip, bool full, bool center, int timeout)
{
    closeMs = timeout * 1000;
    fullScreen = full;

    ui->labTitle->setText(title);
    ui->labInfo->setText(tip);
    ui->labInfo->setAlignment(center ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    setWindowTitle(ui->labTitle->text());

    ui->labInfo->repaint();
    // Pending events are handled here, so other slots may run before the box is sized and placed
    // below.
    QCoreApplication::processEvents();

    // Must come before restingPlace(), which reads size().
    setFixedSize(boxSize);
    const QRect r = QUIHelper::getScreenRect(!fullScreen);
    const QPoint rest = restingPlace();
    move(rest);

    posAnimation->stop();
    posAnimation->setStartValue(QPoint(rest.x(), r.y() + r.height()));
    posAnimation->setEndValue(rest);
    posAnimation->start();

    opacityAnimation->setDuration(closeMs);
    opacityAnimation->stop();
    // Starting from the beginning also sets opacity back to 1.0, which undoes what an earlier fade
    // left behind.
    opacityAnimation->start();
}

void QUITipBox2::showEvent(QShowEvent *event)
{
    move(restingPlaceIn(QUIHelper::getScreenRect(true), size()));
    setAttribute(Qt::WA_Mapped);
    QDialog::showEvent(event);
    // A zero-length fade has already ended: shown now, the box would stay at
    // opacity 0, unseen yet on top of everything and taking clicks.
    if (closeMs <= 0) {
        QTimer::singleShot(0, this, &QUITipBox2::hide);
    }
}

void QUITipBox2::enterEvent(QEvent *event)
{
    // Stop and start rewind the fade to full opacity, and pause holds it there. After the pointer
    // leaves, the tip gets its whole duration again.
    opacityAnimation->stop();
    opacityAnimation->start();
    opacityAnimation->pause();
    QDialog::enterEvent(event);
}

void QUITipBox2::leaveEvent(QEvent *event)
{
    // resume() is meant for a paused animation only; the fade may have been stopped or restarted
    // by setTip() since the pointer entered.
    if (opacityAnimation->state() == QAbstractAnimation::Paused) {
        opacityAnimation->resume();
    }
    QDialog::leaveEvent(event);
}

void QUITipBox2::closeEvent(QCloseEvent *event)
{
    // Without this the fade would go on after the close and could hide a box that has been shown
    // again.
    opacityAnimation->stop();
    QDialog::closeEvent(event);
}
