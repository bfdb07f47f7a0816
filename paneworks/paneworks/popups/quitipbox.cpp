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
    delete ui;
}

QUITipBox *QUITipBox::Instance()
{
    return PopupInstance<QUITipBox>::get();
}

void QUITipBox::initForm()
{
    ui->widgetTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->labTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->widgetMain->setProperty("form", QStringLiteral("context"));
    ui->labInfo->setProperty("form", QStringLiteral("context"));
    ui->labIco->setVisible(false);

    QUIHelper::setFramelessForm(this, ui->widgetTitle, ui->labIco, ui->btnClose, true, true, false, true);
    ui->btnClose->setProperty("btnMenuClose", true);
    QUIHelper::setSvgIcon(ui->btnClose, QStringLiteral(":/primary/mw_close.svg"), QUIConfig::IconWidth,
                          QUIConfig::IconHeight, QUIConfig::IconSize);
    connect(ui->btnClose, &QPushButton::clicked, this, &QUITipBox::close);
    setWindowTitle(ui->labTitle->text());

    QFont font;
    font.setPixelSize(QUIConfig::FontSize + 3);
    font.setWeight(75);
    ui->labInfo->setFont(font);

    posAnimation = new QPropertyAnimation(this, "pos", this);
    posAnimation->setDuration(500);
    posAnimation->setEasingCurve(QEasingCurve::InOutQuad);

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
    if (size == dialogSize) {
        size.setWidth(size.width() + 1);
    }
    dialogSize = size;
    setFixedSize(size);

    // Counted from the top of the area, which may sit below a top panel.
    const QRect r = QUIHelper::getScreenRect(!fullScreen);
    const int x = r.x() + r.width() - width();
    const int restY = r.y() + r.height() - height();
    move(x, restY);
    posAnimation->stop();
    posAnimation->setStartValue(QPoint(x, r.y() + r.height()));
    posAnimation->setEndValue(QPoint(x, restY));
    posAnimation->start();
}

void QUITipBox::hide()
{
    const QRect r = QUIHelper::getScreenRect(!fullScreen);
    const QRect screen = QUIHelper::getScreenRect(false);
    const int x = r.x() + r.width() - width();
    posAnimation->stop();
    posAnimation->setStartValue(QPoint(x, r.y() + r.height() - height()));
    posAnimation->setEndValue(QPoint(x, screen.y() + screen.height()));
    posAnimation->start();
}

void QUITipBox::closeEvent(QCloseEvent *event)
{
    closeSec = 0;
    currentSec = 0;
    QDialog::closeEvent(event);
}
