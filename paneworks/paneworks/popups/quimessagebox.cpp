// Message box: form, kinds, countdown and sizing.
#include "quimessagebox.h"

#include "popup_instance.h"
#include "primary_icons.h"
#include "quiconfig.h"
#include "quihelper.h"

#include <QVariant>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

// Holds plain pointers to the widgets and layouts of the box. The dialog owns them through Qt's
// parent chain, so deleting this struct frees none of them.
struct QUIMessageBoxForm {
    QVBoxLayout *verticalLayout;
    QWidget *widgetTitle;
    QHBoxLayout *horizontalLayout_2;
    QLabel *labIco;
    QLabel *labTitle;
    QLabel *labCountDown;
    QPushButton *btnMenu_Close;
    QWidget *widgetMain;
    QVBoxLayout *verticalLayout_2;
    QFrame *frame;
    QGridLayout *gridLayout;
    QLabel *labIconMain;
    QLabel *labInfo;
    QHBoxLayout *horizontalLayout;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    void setupUi(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty()) {
            dialog->setObjectName(QStringLiteral("QUIMessageBox"));
        }
        dialog->resize(400, 300);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(1, 1, 1, 1);

        widgetTitle = new QWidget(dialog);
        widgetTitle->setObjectName(QStringLiteral("QUIWidgetTitle"));
        horizontalLayout_2 = new QHBoxLayout(widgetTitle);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setContentsMargins(6, 0, 6, 0);
        labIco = new QLabel(widgetTitle);
        labIco->setObjectName(QStringLiteral("QUILabIco"));
        labIco->setAlignment(Qt::AlignCenter);
        horizontalLayout_2->addWidget(labIco);
        labTitle = new QLabel(widgetTitle);
        labTitle->setObjectName(QStringLiteral("QUILabTitle"));
        labTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        horizontalLayout_2->addWidget(labTitle);
        labCountDown = new QLabel(widgetTitle);
        labCountDown->setObjectName(QStringLiteral("QUILabCountDown"));
        labCountDown->setAlignment(Qt::AlignCenter);
        horizontalLayout_2->addWidget(labCountDown);
        btnMenu_Close = new QPushButton(widgetTitle);
        btnMenu_Close->setObjectName(QStringLiteral("btnMenu_Close"));
        btnMenu_Close->setFlat(true);
        btnMenu_Close->setFocusPolicy(Qt::NoFocus);
        btnMenu_Close->setProperty("class", QStringLiteral("close"));
        horizontalLayout_2->addWidget(btnMenu_Close);
        verticalLayout->addWidget(widgetTitle);

        widgetMain = new QWidget(dialog);
        widgetMain->setObjectName(QStringLiteral("QUIWidgetMain"));
        widgetMain->setStyleSheet(
            QStringLiteral("QPushButton#gboxSoftKey{border:none;}\n"
                           "#gboxSoftKey QPushButton{border:none;border-radius:0px;padding:2px;}\n"
                           "#gboxSoftKey QPushButton:hover{border:1px solid #FF0000;}\n"
                           "#gboxSoftKey{border:none;border-radius:0px;}"));
        verticalLayout_2 = new QVBoxLayout(widgetMain);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(6, 6, 6, 6);
        frame = new QFrame(widgetMain);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Sunken);
        gridLayout = new QGridLayout(frame);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setContentsMargins(6, 6, 6, 6);
        labIconMain = new QLabel(frame);
        labIconMain->setObjectName(QStringLiteral("QUILabIconMain"));
        labIconMain->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(labIconMain, 0, 0);
        labInfo = new QLabel(frame);
        labInfo->setObjectName(QStringLiteral("QUILabInfo"));
        labInfo->setWordWrap(true);
        gridLayout->addWidget(labInfo, 0, 1);
        // Created without a parent; gridLayout takes it over in addLayout below, where it spans
        // both columns under the icon and the text. The expanding spacer pushes the buttons to the
        // right.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        btnOk = new QPushButton(frame);
        btnOk->setObjectName(QStringLiteral("btnOk"));
        btnOk->setMinimumSize(85, 25);
        btnOk->setProperty("class", QStringLiteral("important"));
        horizontalLayout->addWidget(btnOk);
        btnCancel = new QPushButton(frame);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        btnCancel->setMinimumSize(85, 25);
        horizontalLayout->addWidget(btnCancel);
        gridLayout->addLayout(horizontalLayout, 1, 0, 1, 2);
        verticalLayout_2->addWidget(frame);
        verticalLayout->addWidget(widgetMain);

        dialog->setWindowTitle(QStringLiteral("Dialog"));
        btnOk->setText(QUIMessageBox::tr("OK"));
        btnCancel->setText(QUIMessageBox::tr("CANCEL"));
        // Connects signals to slots by child object name, as on_btnOk_clicked for btnOk, so it
        // must run after the children are named, and renaming a button cuts its connection.
        QMetaObject::connectSlotsByName(dialog);
    }
};

QUIMessageBox::QUIMessageBox(QWidget *parent) : QDialog(parent), ui(new QUIMessageBoxForm)
{
    ui->setupUi(this);
    initForm();
}

QUIMessageBox::~QUIMessageBox()
{
    delete ui;
}

QUIMessageBox *QUIMessageBox::Instance()
{
    return PopupInstance<QUIMessageBox>::get();
}

void QUIMessageBox::initForm()
{
    ui->widgetTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->labTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->widgetMain->setProperty("form", QStringLiteral("context"));
    ui->frame->setProperty("form", QStringLiteral("context"));
    ui->labIco->setVisible(false);

    QUIHelper::setFramelessForm(this, ui->widgetTitle, ui->labIco, ui->btnMenu_Close, true, true, false, true);
    // The title bar's close button counts as Cancel. Its object name has no slot of its own to be
    // matched by connectSlotsByName, hence the explicit connection.
    connect(ui->btnMenu_Close, &QPushButton::clicked, this, &QUIMessageBox::on_btnCancel_clicked);
    setWindowTitle(ui->labTitle->text());

    ui->labIconMain->setFixedSize(30, 30);
    const QList<QPushButton *> buttons = ui->frame->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        button->setMinimumWidth(80);
        button->setIconSize(QSize(18, 18));
    }

    closeSec = 0;
    currentSec = 0;
    // Equal to the smallest size setMessage can compute, so a first short message already differs
    // from it by the extra pixel added there.
    dialogSize = QSize(280, 150);

    // Ticks once a second for as long as the box lives, shown or not; closeSec at 0 is what makes
    // a tick do nothing.
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &QUIMessageBox::countDown);
    timer->start();
}

// Runs on each timer tick and once directly from setMessage. With closeSec 5 that direct call sets
// currentSec to 1 and shows 5; four ticks count down to 1, and the fifth closes the box. Such a
// close ends the dialog as rejected, not with the No answer of the Cancel button.
void QUIMessageBox::countDown()
{
    if (closeSec == 0) {
        return;
    }
    if (currentSec < closeSec) {
        currentSec++;
    } else {
        close();
    }
    ui->labCountDown->setText(tr("Shutdown countdown %1 s").arg(closeSec - currentSec + 1));
}

// Refills the box for a new message, which is what lets the shared instance be reused. The
// counters are reset before countDown() is called, so the full time shows at once instead of after
// the first tick. A timeout of 0 leaves the countdown label empty and the box open until it is
// answered.
void QUIMessageBox::setMessage(const QString &title, const QString &msg, int type, int timeout)
{
    closeSec = timeout;
    currentSec = 0;
    ui->labCountDown->clear();
    countDown();

    ui->labTitle->setText(title);

    static const char *const icons[] = {"info-sign.svg", "question-sign.svg", "warning-sign.svg", "error-sign.svg"};
    // Any other type leaves icon and buttons as the previous call set them. Cancel is hidden here
    // but not shown again, so a box that has carried another type cannot serve for a question.
    if (type >= 0 && type <= 3) {
        setIconMsg(paneworks::primaryIcon(icons[type]));
        if (type != 1) {
            ui->btnCancel->setVisible(false);
        }
        ui->btnOk->setVisible(true);
        ui->btnMenu_Close->setVisible(false);
    }

    ui->labInfo->setText(msg);
    setWindowTitle(ui->labTitle->text());

    // Room for icon, margins and buttons is added to the text's size hint, with 280 x 150 as the
    // minimum: a hint of 200 x 20 gives 300 x 140, raised to 300 x 150.
    QSize size = QSize(100, 120) + ui->labInfo->sizeHint();
    size.setWidth(qMax(size.width(), 280));
    size.setHeight(qMax(size.height(), 150));
    // Setting an unchanged size would cause no resize event, so a repeat is made one pixel wider:
    // 300 x 150 twice in a row becomes 301 x 150 the second time.
    if (size == dialogSize) {
        size.setWidth(size.width() + 1);
    }
    dialogSize = size;
    setFixedSize(size);
}

void QUIMessageBox::setIconMsg(const QString &png)
{
    // A file that does not load as an image leaves the previous icon and its iconFile property in
    // place.
    if (!QImage(png).isNull()) {
        QUIHelper::setSvgIcon(ui->labIconMain, png);
        ui->labIconMain->setProperty("iconFile", png);
    }
}

void QUIMessageBox::setTitleIcon(const QString &file)
{
    QUIHelper::setSvgIcon(ui->labIco, file, QSize(QUIConfig::IconWidth + 2, QUIConfig::IconHeight + 2));
}

void QUIMessageBox::on_btnOk_clicked()
{
    // done() stores the answer and hides the box. The close() after it runs closeEvent, which
    // stops the countdown; as the box is hidden by then, it does not turn the answer into a
    // rejection.
    done(QMessageBox::Yes);
    close();
}

void QUIMessageBox::on_btnCancel_clicked()
{
    done(QMessageBox::No);
    close();
}

void QUIMessageBox::closeEvent(QCloseEvent *event)
{
    // The timer keeps ticking after the box is closed, so the countdown has to be switched off
    // here, or a later tick would go on counting on a hidden box.
    closeSec = 0;
    currentSec = 0;
    QDialog::closeEvent(event);
}

void QUIMessageBox::showEvent(QShowEvent *event)
{
    // centerBaseForm is shared between pop-ups, and Loading leaves its own parent window in it, so
    // it is cleared before this box is centred.
    QUIHelper::centerBaseForm = nullptr;
    QUIHelper::setFormInCenter(this);
    activateWindow();
    QDialog::showEvent(event);
}
