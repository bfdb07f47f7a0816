// Information box with optional countdown.
#include "quisplash.h"

#include "popup_instance.h"
#include "quiconfig.h"
#include "quihelper.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

QUISplash::QUISplash(QWidget *parent) : QDialog(parent)
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("QUISplash"));
    }
    // The widgets are built before initForm() runs, because initForm() ends in setInfo(), which
    // writes to both labels and measures the layout.
    resize(520, 120);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    widgetMain = new QWidget(this);
    widgetMain->setObjectName(QStringLiteral("QUIWidgetMain"));
    verticalLayout_2 = new QVBoxLayout(widgetMain);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    labInfo = new QLabel(widgetMain);
    labInfo->setObjectName(QStringLiteral("QUILabInfo"));
    labInfo->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(labInfo);
    labCountDown = new QLabel(widgetMain);
    labCountDown->setObjectName(QStringLiteral("QUILabCountDown"));
    labCountDown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalLayout_2->addWidget(labCountDown);
    verticalLayout->addWidget(widgetMain);
    setWindowTitle(QStringLiteral("Form"));
    initForm();
}

QUISplash::~QUISplash() = default;

QUISplash *QUISplash::Instance()
{
    return PopupInstance<QUISplash>::get();
}

void QUISplash::initForm()
{
    QUIHelper::setFramelessForm(this, true, true, false, false);
    setAttribute(Qt::WA_WState_WindowOpacitySet);
    setWindowOpacity(0.7);
    closeSec = 0;
    currentSec = 0;
    dialogSize = QSize(520, 120);

    // The timer belongs to the dialog and is not stopped on close. While closeSec is 0 its ticks
    // return at once.
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, qOverload<>(&QUISplash::countDown));
    timer->start();

    setInfo(QStringLiteral("请稍等, 正在疯狂努力加载中..."), QUIConfig::FontSize + 18, QUIConfig::FontSize + 5, 0,
            false);
}

void QUISplash::setInfo(const QString &info, int fontSizeMain, int fontSizeSub, int timeout, bool showCountDown)
{
    closeSec = timeout;
    currentSec = 0;
    labCountDown->clear();
    labCountDown->setVisible(showCountDown && timeout > 0);
    // This first step is taken at once, so a timeout of 5 puts currentSec at 1 and shows 5 - 1 + 1
    // = 5. Four ticks bring it to 5 and the fifth closes the box.
    countDown(showCountDown);

    QFont font;
    if (fontSizeMain > 0) {
        font.setPixelSize(fontSizeMain);
    }
    labInfo->setFont(font);
    // The same QFont is reused, so a fontSizeSub of 0 or less gives the countdown the main text's
    // size.
    if (fontSizeSub > 0) {
        font.setPixelSize(fontSizeSub);
    }
    labCountDown->setFont(font);
    labInfo->setText(info);

    // Measured only after fonts and text are set, since sizeHint() depends on both.
    QSize size = QSize(50, 20) + sizeHint();
    size.setWidth(qMax(size.width(), 420));
    size.setHeight(qMax(size.height(), 100));
    // A size equal to the last one is widened by a pixel, so each call really resizes the window:
    // 420 x 100 twice in a row gives 420, then 421.
    if (size == dialogSize) {
        size.setWidth(size.width() + 1);
    }
    dialogSize = size;
    setFixedSize(size);
}

void QUISplash::countDown(bool show)
{
    if (closeSec == 0) {
        return;
    }
    if (currentSec < closeSec) {
        currentSec++;
    } else {
        close();
    }
    if (show) {
        labCountDown->setText(tr("Shut down countdown %1 s").arg(closeSec - currentSec + 1));
    }
}

void QUISplash::countDown()
{
    countDown(false);
}

void QUISplash::closeEvent(QCloseEvent *event)
{
    // Zeroing closeSec disarms the running timer. Otherwise a box closed by hand and shown again
    // would carry on with the old countdown.
    closeSec = 0;
    currentSec = 0;
    QDialog::closeEvent(event);
}

void QUISplash::showEvent(QShowEvent *event)
{
    QUIHelper::setFormInCenter(this);
    QDialog::showEvent(event);
}
