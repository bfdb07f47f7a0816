// Icon font: loads a font whose characters are pictures and draws single
// glyphs into pixmaps, button icons and button or label texts. GUI thread only.
#ifndef ICON_FONT_H
#define ICON_FONT_H

#include "paneworks_global.h"

#include <QFont>
#include <QObject>
#include <QPixmap>

class QAbstractButton;
class QLabel;

class PANEWORKS_EXPORT IconFont : public QObject
{
    Q_OBJECT

  public:
    // Adds fontFile to the application fonts when the family fontName is not
    // known yet; without that family the icon font stays a default font.
    IconFont(const QString &fontFile, const QString &fontName, QObject *parent = nullptr);
    ~IconFont() override;

    QFont getFont() const;

    // A width x height transparent pixmap with the glyph icon drawn in color at
    // pixel size iconSize, placed by flags (alignment and text flags).
    QPixmap getPixmap(const QColor &color, int icon, quint32 iconSize, quint32 width, quint32 height,
                      int flags = Qt::AlignCenter);
    void setIcon(QAbstractButton *btn, int icon, quint32 size = 12);
    void setIcon(QLabel *lab, int icon, quint32 size = 12);
    void setPixmap(QAbstractButton *btn, const QColor &color, int icon, quint32 iconSize, quint32 width, quint32 height,
                   int flags = Qt::AlignCenter);

  private:
    QFont iconFont;
};

// For classes that own an IconFont and offer the same drawing operations.
class PANEWORKS_EXPORT IconFontHelper
{
  public:
    IconFontHelper() = default;
    IconFontHelper(const IconFontHelper &) = default;
    IconFontHelper(IconFontHelper &&) = default;
    IconFontHelper &operator=(const IconFontHelper &) = default;
    IconFontHelper &operator=(IconFontHelper &&) = default;
    virtual ~IconFontHelper() = default;

    virtual IconFont *iconFont() = 0;

    QPixmap getPixmap(const QColor &color, int icon, quint32 iconSize, quint32 width, quint32 height,
                      int flags = Qt::AlignCenter);
    void setIcon(QAbstractButton *btn, int icon, quint32 size = 12);
    void setIcon(QLabel *lab, int icon, quint32 size = 12);
    void setPixmap(QAbstractButton *btn, const QColor &color, int icon, quint32 iconSize, quint32 width, quint32 height,
                   int flags = Qt::AlignCenter);
};

#endif
