#ifndef FRAMESMITH_VIDEO_WIDGET_TYPES_H
#define FRAMESMITH_VIDEO_WIDGET_TYPES_H
// The records and enumerations of a video widget that its callers fill in:
// decoding settings (VideoPara), look and modes (WidgetPara) with the
// banner's settings (BannerPara), the picture scaling (ScaleMode) and the
// overlay items (OsdInfo, GraphInfo). Plain values, copied by the GUI thread.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include "video_types.h"

enum ScaleMode { ScaleMode_Auto = 0, ScaleMode_Aspect = 1, ScaleMode_Fill = 2 };

struct VideoPara {
    int reserved = 0;
    // Decoder hardware name given to every stream thread; "none" decodes in software.
    QString hardware = QStringLiteral("none");
    int readTimeout = 500;
    int connectTimeout = 500;
};

struct BannerPara {
    QMargins margins{5, 0, 3, 0};
    int spacing = 2;
    int bgAlpha = 100;
    QColor bgColor{QStringLiteral("#333333")};
    QColor textColor{QStringLiteral("#FFFFFF")};
    QColor pressColor{QStringLiteral("#5EC7D9")};
    // 0 top, 1 bottom (a row), 2 left, 3 right (a column).
    int position = 0;
    QStringList icons;
    QStringList names;
    QStringList tips;
    QString text;
};

struct WidgetPara {
    int borderWidth = 0;
    QColor borderColor = QColor(Qt::transparent);
    QColor focusColor{QStringLiteral("#22A3A9")};
    QColor bgColor = QColor(Qt::transparent);
    QColor textColor = QColor(Qt::transparent);
    QColor fillColor = QColor(Qt::transparent);
    int bgTextSize = 15;
    QString bgText = QStringLiteral("视频");
    QImage bgImage;
    bool reservedFlag = true;
    bool copyImage = false;
    bool muted = false;
    QString videoFlag;
    ScaleMode scaleMode = ScaleMode_Auto;
    VideoMode videoMode = VideoMode_Hwnd;
    bool bannerVisible = false;
    int bannerSize = 25;
    // 0 top, 1 bottom, 2 left, 3 right.
    int bannerPosition = 0;
    BannerPara bannerPara;
};

struct OsdInfo {
    QString name;
    bool visible = true;
    int fontSize = 12;
    QString text;
    QColor color = QColor(Qt::white);
    QImage image;
    QPoint point;
    // 0 text, 1 date, 2 time, 3 date and time, 4 image.
    int format = 0;
    // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right, 4 centre, 255 at point.
    int position = 0;
};

struct GraphInfo {
    QString name;
    int borderWidth = 1;
    QColor borderColor = QColor(Qt::red);
    QColor fillColor = QColor(Qt::transparent);
    QRect rect;
    QPainterPath path;
    QList<QPoint> points;
};

#endif
