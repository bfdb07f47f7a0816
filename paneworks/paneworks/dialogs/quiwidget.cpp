// Dialog shell: builds the title row and body, applies the shell settings,
// maximises by geometry, and drags itself where a user installs it as filter.
#include "quiwidget.h"

#include "primary_icons.h"
#include "quihelper.h"

#include <QVariant>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The children of the shell, named for the style sheet.
struct QUIWidgetForm {
    QGridLayout *gridLayout_2;
    QWidget *widget;
    QGridLayout *gridLayout;
    QWidget *widgetTitle;
    QHBoxLayout *horizontalLayout_2;
    QLabel *labIco;
    QLabel *labTitle;
    QToolButton *btnMenu;
    QPushButton *btnMenu_Min;
    QPushButton *btnMenu_Max;
    QPushButton *btnMenu_Close;
    QWidget *widgetMain;
    QVBoxLayout *verticalLayout_2;

    // Builds the children and fills the pointers above. The struct owns none of them: each has a
    // Qt parent below the dialog and is destroyed with it.
    void setupUi(QDialog *dialog);
};

namespace
{

QPushButton *makeTitleButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    // The name is more than a style sheet hook: connectSlotsByName uses it to find the click slot,
    // so renaming a button without its on_<name>_clicked slot disconnects it.
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    button->setMinimumSize(30, 30);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    return button;
}

// Press state of the drag filter, one for the whole process.
bool shellMousePressed = false;
// Cursor position minus dialog position at the press. Pressed at (500, 300) with the dialog at
// (400, 250) it is (100, 50); a move to (520, 310) then puts the dialog at (420, 260). Like the
// flag, it is shared by all shells.
QPoint shellMouseOffset;

} // namespace

void QUIWidgetForm::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty()) {
        dialog->setObjectName(QStringLiteral("QUIWidget"));
    }
    dialog->setModal(false);
    dialog->resize(456, 307);

    gridLayout_2 = new QGridLayout(dialog);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(2, 2, 2, 2);
    widget = new QWidget(dialog);
    widget->setObjectName(QStringLiteral("widget"));
    gridLayout_2->addWidget(widget, 0, 0);

    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(2, 2, 2, 2);

    widgetTitle = new QWidget(widget);
    widgetTitle->setObjectName(QStringLiteral("QUIWidgetTitle"));
    widgetTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    widgetTitle->setMinimumSize(30, 30);
    horizontalLayout_2 = new QHBoxLayout(widgetTitle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(3, 0, 3, 0);

    labIco = new QLabel(widgetTitle);
    labIco->setObjectName(QStringLiteral("QUILabIco"));
    labIco->setMinimumSize(0, 0);
    labIco->setMaximumSize(30, 30);
    labIco->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(labIco);

    labTitle = new QLabel(widgetTitle);
    labTitle->setObjectName(QStringLiteral("QUILabTitle"));
    labTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_2->addWidget(labTitle);

    btnMenu = new QToolButton(widgetTitle);
    btnMenu->setObjectName(QStringLiteral("btnMenu"));
    btnMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    btnMenu->setMinimumSize(30, 30);
    btnMenu->setPopupMode(QToolButton::InstantPopup);
    horizontalLayout_2->addWidget(btnMenu);

    btnMenu_Min = makeTitleButton(widgetTitle, "btnMenu_Min");
    horizontalLayout_2->addWidget(btnMenu_Min);
    btnMenu_Max = makeTitleButton(widgetTitle, "btnMenu_Max");
    horizontalLayout_2->addWidget(btnMenu_Max);
    btnMenu_Close = makeTitleButton(widgetTitle, "btnMenu_Close");
    btnMenu_Close->setMaximumSize(16777215, 16777215);
    btnMenu_Close->setProperty("class", QStringLiteral("close"));
    horizontalLayout_2->addWidget(btnMenu_Close);
    gridLayout->addWidget(widgetTitle, 0, 0);

    widgetMain = new QWidget(widget);
    widgetMain->setObjectName(QStringLiteral("QUIWidgetMain"));
    widgetMain->setStyleSheet(QStringLiteral("QPushButton#gboxSoftKey{border:none;}\n"
                                             "#gboxSoftKey QPushButton{border:none;border-radius:0px;padding:2px;}\n"
                                             "#gboxSoftKey QPushButton:hover{border:1px solid #FF0000;}\n"
                                             "#gboxSoftKey{border:none;border-radius:0px;}"));
    verticalLayout_2 = new QVBoxLayout(widgetMain);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(widgetMain, 1, 0);

    dialog->setWindowTitle(QStringLiteral("Dialog"));
    // Must follow the creation and naming of the buttons, as it searches the existing children. It
    // joins the clicked signals of the minimise, maximise and close buttons to the matching slots
    // of QUIWidget.
    QMetaObject::connectSlotsByName(dialog);
}

QUIWidget::QUIWidget(QWidget *parent) : KFramelessDialog(parent), ui(new QUIWidgetForm)
{
    ui->setupUi(this);
    initForm();
}

QUIWidget::~QUIWidget()
{
    // Frees only the struct of pointers; the widgets themselves go when the base class destructors
    // delete the dialog's children.
    delete ui;
}

QSize QUIWidget::sizeHint() const
{
    return QSize(600, 450);
}

QSize QUIWidget::minimumSizeHint() const
{
    return QSize(200, 150);
}

// Needs the children from setupUi. It ends by applying a default QUIWidgetData, so a new shell is
// application-modal and shows the close button but no menu, minimise or maximise button until the
// program hands over its own settings.
void QUIWidget::initForm()
{
    ui->widgetTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->labTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->labIco->setVisible(false);
    QUIHelper::setSvgIcon(ui->btnMenu_Close, paneworks::primaryIcon("mw_close.svg"));

    setTitleBar(ui->widgetTitle);
    setResizeable(false);
    addIgnoreWidget(ui->labIco);
    addIgnoreWidget(ui->labTitle);

    max = false;
    // Only a start value: on_btnMenu_Max_clicked stores the geometry afresh each time before it
    // maximises.
    location = geometry();
    mainWidget = nullptr;
    setWidgetData(QUIWidgetData());
}

// Applies the whole record at once and keeps a copy, which the button slots consult later. To
// change one setting, start from getWidgetData(), since fields left at their defaults are applied
// as well.
void QUIWidget::setWidgetData(const QUIWidgetData &data)
{
    widgetData = data;
    ui->labTitle->setText(data.title);
    setWindowTitle(ui->labTitle->text());
    ui->widgetTitle->setFixedHeight(data.titleHeight);
    ui->labTitle->setAlignment(Qt::Alignment(data.titleAlignment));

    // Qt hides a visible window when its flags change, and a new modality takes effect only once
    // the window is shown again. Set the data before showing the shell, or show it again
    // afterwards.
    setWindowFlag(Qt::WindowStaysOnTopHint, data.stayOnTop);
    setWindowModality(data.modal ? Qt::ApplicationModal : Qt::NonModal);
    setSizeGripEnabled(data.sizeGrip);

    QWidget *fixedWidth[] = {ui->labIco, ui->btnMenu, ui->btnMenu_Min, ui->btnMenu_Max, ui->btnMenu_Close};
    for (QWidget *w : fixedWidth) {
        w->setFixedWidth(data.buttonWidth);
    }
    ui->labIco->setVisible(false);

    QUIHelper::setSvgIcon(ui->btnMenu_Min, paneworks::primaryIcon("mw_minimize.svg"));
    QUIHelper::setSvgIcon(ui->btnMenu_Max, paneworks::primaryIcon("mw_maximize.svg"));
    QUIHelper::setSvgIcon(ui->btnMenu_Close, paneworks::primaryIcon("mw_close.svg"));

    ui->btnMenu->setVisible(data.menuVisible);
    ui->btnMenu_Min->setVisible(data.minVisible);
    ui->btnMenu_Max->setVisible(data.maxVisible);
    ui->btnMenu_Close->setVisible(data.closeVisible);
}

// Puts a form into the body and fits the shell round it. The first form stays: while one is set,
// another is ignored. Null only forgets the pointer and leaves the form in the layout.
void QUIWidget::setMainWidget(QWidget *widget)
{
    if (!widget) {
        mainWidget = nullptr;
        return;
    }
    if (mainWidget) {
        return;
    }
    // The layout makes the form a child of the body, so from here on the shell destroys it.
    ui->verticalLayout_2->addWidget(widget);
    // The title row is added to the form's height: a form of 600 x 400 under a 28 pixel row gives
    // a shell of 600 x 428.
    resize(widget->width(), ui->widgetTitle->height() + widget->height());
    mainWidget = widget;
    QUIHelper::setFormInCenter(this);
}

void QUIWidget::on_btnMenu_Min_clicked()
{
    // Hiding leaves no minimised window to restore from, so with minHide the program has to show
    // the dialog again itself.
    if (widgetData.minHide) {
        hide();
    } else {
        showMinimized();
    }
}

// Toggles between the screen rectangle and the stored geometry. The window state stays normal, so
// isMax() and not Qt's isMaximized() tells whether the shell is enlarged.
void QUIWidget::on_btnMenu_Max_clicked()
{
    QString icon;
    if (max) {
        setGeometry(location);
        icon = paneworks::primaryIcon("mw_maximize.svg");
    } else {
        // Saved before setGeometry overwrites it; the next click returns to this rectangle.
        location = geometry();
        setGeometry(QUIHelper::getScreenRect(true));
        icon = paneworks::primaryIcon("mw_normal.svg");
    }
    QUIHelper::setSvgIcon(ui->btnMenu_Max, icon, widgetData.buttonWidth, widgetData.buttonHeight, widgetData.iconSize);
    // Uses max before it is flipped: when maximising it is still false, so canMove becomes false;
    // when restoring it is true and moving is allowed again. Swapping these two lines would
    // reverse the property.
    setProperty("canMove", max);
    max = !max;
    // Tests and style sheets tell the two states apart by the icon file.
    ui->btnMenu_Max->setProperty("iconFile", icon);
}

void QUIWidget::on_btnMenu_Close_clicked()
{
    // Sent on each click, before anything closes, so listeners can still read the form. With
    // closeAll off this signal is the only effect, and closing is left to them.
    emit closing();
    if (widgetData.closeAll) {
        if (mainWidget) {
            // The form is closed first, so its own close handling runs while the shell still
            // exists; the shell then closes whatever the form answered.
            mainWidget->close();
        }
        close();
    }
}

void QUIWidget::showFullScreen()
{
    // Hides the title row together with its buttons, so leaving full screen is up to the program,
    // through showNormal.
    ui->widgetTitle->setVisible(false);
    KFramelessDialog::showFullScreen();
}

// Brings back the row that showFullScreen hid. QWidget's function of this name is not virtual, so
// a call through a QWidget pointer skips this one and leaves the row hidden.
void QUIWidget::showNormal()
{
    ui->widgetTitle->setVisible(true);
    QWidget::showNormal();
}

void QUIWidget::changeStyle() {}

void QUIWidget::setQssChecked(const QString &) {}

// Acts only for objects on which this shell is installed as event filter. Returning true swallows
// an event, which only the drag branch does; reactions to the title row and the form let the event
// travel on.
bool QUIWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                shellMouseOffset = mouse->globalPos() - pos();
                shellMousePressed = true;
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A release of any button ends the drag and is swallowed, even when no drag was under
            // way.
            shellMousePressed = false;
            return true;
        } else if (event->type() == QEvent::MouseMove) {
            if (shellMousePressed) {
                move(static_cast<QMouseEvent *>(event)->globalPos() - shellMouseOffset);
                return true;
            }
        }
    } else if (watched == ui->widgetTitle) {
        // A double click stands in for the maximise button, so it does nothing where maxVisible is
        // off. isHidden() asks about the button's own setting, not whether its parents are on
        // screen.
        if (event->type() == QEvent::MouseButtonDblClick && !ui->btnMenu_Max->isHidden()) {
            on_btnMenu_Max_clicked();
        }
    } else if (watched == mainWidget) {
        // The shell follows its form, so a form that hides or closes itself leaves no empty frame
        // behind. The filter runs before the form handles the event, so the shell reacts first.
        if (event->type() == QEvent::Hide) {
            hide();
        } else if (event->type() == QEvent::Close) {
            close();
        }
    }
    return QDialog::eventFilter(watched, event);
}
