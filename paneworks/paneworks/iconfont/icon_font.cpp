/*
 * Loads a font of picture glyphs and puts single glyphs on buttons and labels, either as text in
 * that font or drawn into a pixmap that can serve as an icon. The drawing and text methods share
 * one font member and set its pixel size on each call, so the font handed out by getFont carries
 * the size used last. The helper class keeps no font: it forwards each call to the object its
 * subclass returns from iconFont(), which must not be null.
 */
#include "icon_font.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPainter>

IconFont::IconFont(const QString &fontFile, const QString &fontName, QObject *parent) : QObject(parent)
{
    QFontDatabase database;
    if (!database.families().contains(fontName) && QFile::exists(fontFile)) {
        QFontDatabase::addApplicationFont(fontFile);
    }
    // Asked again because adding the file can fail, or the file can hold a family of another name.
    if (QFontDatabase().families().contains(fontName)) {
        iconFont = QFont(fontName);
        iconFont.setHintingPreference(QFont::PreferNoHinting);
    }
}

IconFont::~IconFont() = default;

QFont IconFont::getFont() const
{
    return iconFont;
}

QPixmap IconFont::getPixmap(const QColor &color, int icon, quint32 iconSize, quint32 width, quint32 height, int flags)
{
    QPixmap pixmap(static_cast<int>(width), static_cast<int>(height));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(color);
    iconFont.setPixelSize(static_cast<int>(iconSize));
    painter.setFont(iconFont);
    // QChar holds one 16-bit unit, so glyph codes up to 0xFFFF can be drawn.
    painter.drawText(pixmap.rect(), flags, QString(QChar(icon)));
    painter.end();
    return pixmap;
}

void IconFont::setIcon(QAbstractButton *btn, int icon, quint32 size)
{
    iconFont.setPixelSize(static_cast<int>(size));
    // The widget keeps its own copy of the font, so a later call with another size does not change
    // it.
    btn->setFont(iconFont);
    btn->setText(QString(QChar(icon)));
}

void IconFont::setIcon(QLabel *lab, int icon, quint32 size)
{
    iconFont.setPixelSize(static_cast<int>(size));
    lab->setFont(iconFont);
    lab->setText(QString(QChar(icon)));
}

void IconFont::setPixmap(QAbstractButton *btn, const QColor &color, int icon, quint32 iconSize, quint32 width,
                         quint32 height, int flags)
{
    btn->setIcon(QIcon(getPixmap(color, icon, iconSize, width, height, flags)));
}

QPixmap IconFontHelper::getPixmap(const QColor &color, int icon, quint32 iconSize, quint32 width, quint32 height,
                                  int flags)
{
    return iconFont()->getPixmap(color, icon, iconSize, width, height, flags);
}

void IconFontHelper::setIcon(QAbstractButton *btn, int icon, quint32 size)
{
    iconFont()->setIcon(btn, icon, size);
}

void IconFontHelper::setIcon(QLabel *lab, int icon, quint32 size)
{
    iconFont()->setIcon(lab, icon, size);
}

void IconFontHelper::setPixmap(QAbstractButton *btn, const QColor &color, int icon, quint32 iconSize, quint32 width,
                               quint32 height, int flags)
{
    iconFont()->setPixmap(btn, color, icon, iconSize, width, height, flags);
}
