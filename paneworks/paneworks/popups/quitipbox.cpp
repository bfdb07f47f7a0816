// Countdown notification box.
#include "quitipbox.h"

#include "popup_instance.h"
#include "quiconfig.h"
#include "quihelper.h"
#include "tipbox_form.h"

#include <QVariant>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QTimer>

QUITipBox::QUITipBox(QWidget *parent) : QDialog(parent), ui(new TipBoxForm)
{
    ui->setupUi(this, "QUITipBox", QSize(400, 300), "Dialog", "btnMenu_Close", -1);
    initForm();
}

QUITipBox::~QUITipBox()
{
    // This frees only the struct of pointers. The widgets are children of the dialog, which
    // deletes them itself.
    delete ui;
}

QUITipBox *QUITipBox::Instance()
{
    return PopupInstance<QUITipBox>::get();
}

void QUITipBox::initForm()
{
    posAnimation = initTipBoxForm(this, ui);

    closeSec = 0;
    currentSec = 0;
    dialogSize = QSize(280, 150);

    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &QUITipBox::countDown);
    timer->start();
}

void QUITipBox::setTitleIcon(const QString &file)
{
    QUIHelper::setSvgIcon(ui->labIco, file, QSize(QUIConfig::IconWidth + 2, QUIConfig::IconHeight + 2));
}

void QUITipBox::countDown()
{
    if (closeSec == 0) {
        return;
    }
    // setTip() already takes one step, so with a timeout of 3 the count stands at 1 and the third
    // tick closes the box.
    if (currentSec >= closeSec) {
        close();
    } else {
        currentSec++;
    }
}

void QUITipBox::setTip(const QString &title, const QString &tip, bool full, bool center, int timeout)
{
    closeSec = timeout;
    currentSec = 0;
    ui->labCountDown->clear();
    countDown();

    fullScreen = full;
    ui->labTitle->setText(title);
    ui->labInfo->setText(tip);
    ui->labInfo->setAlignment(center ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    setWindowTitle(ui->labTitle->text());

    QSize size = QSize(20, 20) + sizeHint();
    size.setWidth(qMax(size.width(), 280));
    size.setHeight(qMax(size.height(), 150));
    // Forces a real resize when the size repeats. dialogSize starts at the minimum, so a first
    // short tip comes out 281 wide, not 280.
    if (size == dialogSize) {
        size.setWidth(size.width() + 1);
    }
    dialogSize = size;
    setFixedSize(size);

    // Counted from the top of the area, which may sit below a top panel.
    const QRect r = QUIHelper::getScreenRect(!fullScreen);
    // Read after setFixedSize(), so width() and height() are those of the new text.
    const int x = r.x() + r.width() - width();
    const int restY = r.y() + r.height() - height();
    move(x, restY);
    // start() does nothing on a running animation, so an unfinished slide is stopped first. With
    // an area from y 30, 1050 high, and a box of 150, it runs from 1080 to 930.
    posAnimation->stop();
    posAnimation->setStartValue(QPoint(x, r.y() + r.height()));
    posAnimation->setEndValue(QPoint(x, restY));
    posAnimation->start();
}

// Hides QWidget::hide(), which is not virtual: a call through a QWidget pointer gets Qt's version
// and no slide.
void QUITipBox::hide()
{
    const QRect r = QUIHelper::getScreenRect(!fullScreen);
    const QRect screen = QUIHelper::getScreenRect(false);
    const int x = r.x() + r.width() - width();
    posAnimation->stop();
    posAnimation->setStartValue(QPoint(x, r.y() + r.height() - height()));
    // The end is the bottom of the whole screen, not of the area the box rested in, so the box
    // also passes a bottom panel.
    posAnimation->setEndValue(QPoint(x, screen.y() + screen.height()));
    posAnimation->start();
}

void QUITipBox::closeEvent(QCloseEvent *event)
{
    closeSec = 0;
    currentSec = 0;
    QDialog::closeEvent(event);
}
