// Tip box form builder.
#include "tipbox_form.h"

#include "primary_icons.h"
#include "quiconfig.h"
#include "quihelper.h"

#include <QPropertyAnimation>
#include <QVariant>

// Builds the widget tree from the outside in. Each widget gets a parent inside the dialog, so Qt
// deletes them with it, while the struct merely points at them and is freed separately by its
// owner. Call it once per dialog and before initTipBoxForm(), which uses these pointers unchecked.
void TipBoxForm::setupUi(QDialog *dialog, const char *dialogName, QSize size, const char *title, const char *closeName,
                         int bodySpacing)
{
    // A name the caller has already given the dialog is kept.
    if (dialog->objectName().isEmpty()) {
        dialog->setObjectName(QString::fromLatin1(dialogName));
    }
    dialog->resize(size);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // Leaves one pixel of the dialog itself uncovered around the title row and body.
    verticalLayout->setContentsMargins(1, 1, 1, 1);

    widgetTitle = new QWidget(dialog);
    widgetTitle->setObjectName(QStringLiteral("QUIWidgetTitle"));
    horizontalLayout_2 = new QHBoxLayout(widgetTitle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(3, 0, 0, 0);
    labIco = new QLabel(widgetTitle);
    labIco->setObjectName(QStringLiteral("QUILabIco"));
    labIco->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(labIco);
    labTitle = new QLabel(widgetTitle);
    labTitle->setObjectName(QStringLiteral("QUILabTitle"));
    labTitle->setStyleSheet(QString());
    labTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(labTitle);
    labCountDown = new QLabel(widgetTitle);
    labCountDown->setObjectName(QStringLiteral("QUILabCountDown"));
    labCountDown->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(labCountDown);
    btnClose = new QPushButton(widgetTitle);
    // The two boxes pass different names here, so a style sheet rule by object name reaches only
    // one of them; the "class" property below is common to both.
    btnClose->setObjectName(QString::fromLatin1(closeName));
    btnClose->setProperty("class", QStringLiteral("close"));
    horizontalLayout_2->addWidget(btnClose);
    verticalLayout->addWidget(widgetTitle);

    widgetMain = new QWidget(dialog);
    widgetMain->setObjectName(QStringLiteral("QUIWidgetMain"));
    widgetMain->setStyleSheet(QStringLiteral("QPushButton#gboxSoftKey{border:none;}\n"
                                             "#gboxSoftKey QPushButton{border:none;border-radius:0px;padding:2px;}\n"
                                             "#gboxSoftKey QPushButton:hover{border:1px solid #FF0000;}\n"
                                             "#gboxSoftKey{border:none;border-radius:0px;}"));
    verticalLayout_2 = new QVBoxLayout(widgetMain);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // 0 is a real spacing, so only negative values mean "leave it alone". The body holds a single
    // label, so the value shows only once a second item is added.
    if (bodySpacing >= 0) {
        verticalLayout_2->setSpacing(bodySpacing);
    }
    verticalLayout_2->setContentsMargins(6, 6, 6, 6);
    labInfo = new QLabel(widgetMain);
    labInfo->setObjectName(QStringLiteral("QUILabInfo"));
    verticalLayout_2->addWidget(labInfo);
    verticalLayout->addWidget(widgetMain);

    dialog->setWindowTitle(QString::fromLatin1(title));
}

// Call once per box: a second call would connect the button again and create another animation.
QPropertyAnimation *initTipBoxForm(QDialog *box, TipBoxForm *ui)
{
    // Set before the box is first shown, because changing a property does not restyle a widget
    // that already has its style applied.
    ui->widgetTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->labTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->widgetMain->setProperty("form", QStringLiteral("context"));
    ui->labInfo->setProperty("form", QStringLiteral("context"));
    // A hidden label takes no room in the row, so the title moves to the left edge.
    ui->labIco->setVisible(false);

    QUIHelper::setFramelessForm(box, ui->widgetTitle, ui->labIco, ui->btnClose, true, true, false, true);
    ui->btnClose->setProperty("btnMenuClose", true);
    QUIHelper::setSvgIcon(ui->btnClose, paneworks::primaryIcon("mw_close.svg"), QUIConfig::IconWidth,
                          QUIConfig::IconHeight, QUIConfig::IconSize);
    // Closing rather than hiding sends the click through the box's closeEvent(), which ends the
    // countdown in one box and stops the fade in the other.
    QObject::connect(ui->btnClose, &QPushButton::clicked, box, &QDialog::close);
    // labTitle has no text yet, so the window title is empty until setTip() copies the tip's title
    // into it.
    box->setWindowTitle(ui->labTitle->text());

    QFont font;
    font.setPixelSize(QUIConfig::FontSize + 3);
    // 75 is QFont::Bold on Qt 5's weight scale.
    font.setWeight(75);
    ui->labInfo->setFont(font);

    // Start and end values are left to the caller, which sets them before each run. The animation
    // is kept after it stops, so one object serves every slide.
    auto *posAnimation = new QPropertyAnimation(box, "pos", box);
    posAnimation->setDuration(500);
    posAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    return posAnimation;
}
