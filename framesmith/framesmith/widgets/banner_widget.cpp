/*
 * Builds the banner's label and buttons from its BannerPara record and turns clicks into named
 * signals. initButton() lays the strip out anew and initStyle() writes the style sheet; both read
 * the stored record, so it has to be set before they are called. A button's object name doubles as
 * its state: a click or an outside status change swaps part of the name together with the icon,
 * and the next click acts on the new name.
 */
#include "banner_widget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "quihelper.h"

namespace
{

const char *const kTalkOffIcon = ":/primary/mic-close.svg";
const char *const kTalkOnIcon = ":/primary/mic.svg";
const char *const kMutedIcon = ":/primary/close_volume.svg";
const char *const kSoundIcon = ":/primary/volume.svg";

} // namespace

BannerWidget::BannerWidget(QWidget *parent) : QWidget(parent)
{
    // Without this attribute a QWidget subclass does not paint the background given in a style
    // sheet. The label must exist before initButton(), which places it.
    setAttribute(Qt::WA_StyledBackground, true);
    label = new QLabel;
    initButton();
    initStyle();
}

BannerWidget::~BannerWidget()
{
    // The label is placed only by the row layout; in a column it has no parent.
    if (!label->parent())
        delete label;
}

void BannerWidget::setBannerPara(const BannerPara &para)
{
    bannerPara = para;
}

void BannerWidget::initButton()
{
    // Names and icons are paired by index. With unequal counts the method leaves before touching
    // anything, so the old strip stays.
    if (bannerPara.icons.size() != bannerPara.names.size())
        return;

    qDeleteAll(btns);
    btns.clear();
    // setLayout() refuses a widget that already has a layout, so the old one must go first.
    // Deleting a layout does not delete its widgets, so the label lives on.
    if (QLayout *old = layout()) {
        old->removeWidget(label);
        delete old;
    }
    // A label that a column layout leaves out must not stay visible where the
    // previous row put it.
    label->setParent(nullptr);

    // Positions 2 and 3 give a column, where the leading stretch pushes the buttons to the bottom.
    // Otherwise the label comes first and the buttons follow it in a row.
    const bool vertical = bannerPara.position == 2 || bannerPara.position == 3;
    QBoxLayout *box = nullptr;
    if (vertical) {
        box = new QVBoxLayout;
        box->addStretch();
    } else {
        box = new QHBoxLayout;
        box->addWidget(label);
    }
    box->setContentsMargins(bannerPara.margins);
    box->setSpacing(bannerPara.spacing);
    setLayout(box);

    for (int i = 0; i < bannerPara.icons.size(); ++i) {
        auto *btn = new QPushButton;
        // The signal and the slot share the name btnClicked; qOverload<>() picks the slot without
        // arguments.
        connect(btn, &QPushButton::clicked, this, qOverload<>(&BannerWidget::btnClicked));
        btn->setObjectName(bannerPara.names.at(i));
        // value() gives an empty tip when the tip list is shorter, while at() relies on the size
        // check above.
        btn->setToolTip(bannerPara.tips.value(i));
        if (vertical) {
            btn->setFixedHeight(20);
            btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        } else {
            btn->setFixedWidth(20);
            btn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        }
        btn->setFocusPolicy(Qt::NoFocus);
        QUIHelper::setSvgIcon(btn, bannerPara.icons.at(i));
        box->addWidget(btn);
        btns.append(btn);
    }
}

void BannerWidget::initStyle()
{
    setProperty("form", QStringLiteral("banner"));
    const QColor &bg = bannerPara.bgColor;
    // The opacity comes from bgAlpha; any alpha within bgColor is ignored. The background rule
    // matches the object name bannerWidget, so the strip must carry that name.
    const QString rgba =
        QStringLiteral("rgba(%1,%2,%3,%4)").arg(bg.red()).arg(bg.green()).arg(bg.blue()).arg(bannerPara.bgAlpha);
    QString qss;
    qss += QStringLiteral("#bannerWidget{background:%1;border:none;}").arg(rgba);
    qss += QStringLiteral("QLabel{margin:0px;padding:0px;}");
    qss += QStringLiteral("QPushButton,QLabel{color:%1;}").arg(bannerPara.textColor.name());
    qss += QStringLiteral("QPushButton:pressed{color:%1;}").arg(bannerPara.pressColor.name());
    qss += QStringLiteral("QPushButton{border:none;padding:0px;background:rgba(0,0,0,0);}");
    setStyleSheet(qss);
}

void BannerWidget::showInfo(const QString &text)
{
    // The bare text is kept, so showing it again cannot add the suffix twice.
    infoText = text;
    label->setText(isRecording ? text + QStringLiteral(" 录制中...") : text);
}

// Renames the first button whose name ends in objNameSrc and gives it the new icon.
// receiveMuted(true) thus turns btnSound into btnMuted; a second such call finds no name ending in
// Sound and changes nothing.
void BannerWidget::changeStatus(const QString &objNameSrc, const QString &objNameDst, const QString &icon)
{
    for (QPushButton *btn : qAsConst(btns)) {
        QString name = btn->objectName();
        if (!name.endsWith(objNameSrc))
            continue;
        name.replace(objNameSrc, objNameDst);
        btn->setObjectName(name);
        QUIHelper::setSvgIcon(btn, icon);
        return;
    }
}

void BannerWidget::receiveMuted(bool muted)
{
    if (muted)
        changeStatus(QStringLiteral("Sound"), QStringLiteral("Muted"), QLatin1String(kMutedIcon));
    else
        changeStatus(QStringLiteral("Muted"), QStringLiteral("Sound"), QLatin1String(kSoundIcon));
}

void BannerWidget::receivePlayFinsh()
{
    changeStatus(QStringLiteral("Muted"), QStringLiteral("Sound"), QLatin1String(kSoundIcon));
}

void BannerWidget::recorderStateChanged(RecorderState, const QString &)
{
    showInfo(infoText);
}

void BannerWidget::btnClicked()
{
    // sender() is set only while a signal is being delivered, so a plain call ends here.
    auto *btn = qobject_cast<QPushButton *>(sender());
    if (!btn)
        return;
    QString name = btn->objectName();
    // The tests look at name endings: btnTalkMuted ends in TalkMuted but not in btnMuted, so it
    // takes the talk branch. A name that fits no branch is passed on unchanged.
    if (name.endsWith(QLatin1String("btnTalk"))) {
        QUIHelper::setSvgIcon(btn, QLatin1String(kTalkOffIcon));
        name.replace(QStringLiteral("Talk"), QStringLiteral("TalkMuted"));
    } else if (name.endsWith(QLatin1String("TalkMuted"))) {
        QUIHelper::setSvgIcon(btn, QLatin1String(kTalkOnIcon));
        name.replace(QStringLiteral("TalkMuted"), QStringLiteral("Talk"));
    } else if (name.endsWith(QLatin1String("btnSound"))) {
        QUIHelper::setSvgIcon(btn, QLatin1String(kMutedIcon));
        name.replace(QStringLiteral("Sound"), QStringLiteral("Muted"));
    } else if (name.endsWith(QLatin1String("btnMuted"))) {
        QUIHelper::setSvgIcon(btn, QLatin1String(kSoundIcon));
        name.replace(QStringLiteral("Muted"), QStringLiteral("Sound"));
    }
    // Listeners get the name after the toggle: a click on btnSound emits btnMuted.
    btn->setObjectName(name);
    emit btnClicked(name);
}
