#include "toggle_switch.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QCheckBox(parent), showText(false), onText(QStringLiteral("On")), offText(QStringLiteral("Off"))
{
    connect(this, &QCheckBox::toggled, this, &ToggleSwitch::updateText, Qt::DirectConnection);
    updateText();
}

void ToggleSwitch::setOnText(const QString &text)
{
    onText = text;
    updateText();
}

void ToggleSwitch::setOffText(const QString &text)
{
    offText = text;
    updateText();
}

void ToggleSwitch::setShowText(bool show)
{
    showText = show;
}

void ToggleSwitch::updateText()
{
    if (showText) {
        setText(isChecked() ? onText : offText);
    }
    sizeHintCache = QSize();
    updateGeometry();
}

// QCheckBox's own size computation, applied to the longer of the two texts so
// the hint stays put when the switch flips.
QSize ToggleSwitch::sizeHint() const
{
    if (sizeHintCache.isValid()) {
        return sizeHintCache;
    }
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString &longer = onText.size() > offText.size() ? onText : offText;
    // The option carries the longer text too, so the style's text spacing does
    // not depend on whether a text is showing yet.
    option.text = longer;
    QSize size = style()->itemTextRect(metrics, QRect(), Qt::TextShowMnemonic, false, longer).size();
    if (!option.icon.isNull()) {
        size = QSize(size.width() + option.iconSize.width() + 4, qMax(size.height(), option.iconSize.height()));
    }
    sizeHintCache =
        style()->sizeFromContents(QStyle::CT_CheckBox, &option, size, this).expandedTo(QApplication::globalStrut());
    return sizeHintCache;
}
