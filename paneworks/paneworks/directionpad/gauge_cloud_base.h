// What the two direction pads (GaugeCloud with eight arrow zones, GaugeCloud4
// with four) share: the colours, glyph texts and style with their
// properties, the auto-repeat settings and timer, the pointer tracking, the
// zones' hit squares, the painting and the press and release signals. A pad
// gives its zone count and names and how it reports. GUI thread only.
#ifndef GAUGE_CLOUD_BASE_H
#define GAUGE_CLOUD_BASE_H

#include "paneworks_global.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QBrush;
class QPainter;
class QTimer;

class PANEWORKS_EXPORT GaugeCloudBase : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(QColor baseColor READ getBaseColor WRITE setBaseColor)
    Q_PROPERTY(QColor arcColor READ getArcColor WRITE setArcColor)
    Q_PROPERTY(QColor borderColor READ getBorderColor WRITE setBorderColor)
    Q_PROPERTY(QColor textColor READ getTextColor WRITE setTextColor)
    Q_PROPERTY(QColor enterColor READ getEnterColor WRITE setEnterColor)
    Q_PROPERTY(QColor pressColor READ getPressColor WRITE setPressColor)
    Q_PROPERTY(QString iconText READ getIconText WRITE setIconText)
    Q_PROPERTY(QString centerText READ getCenterText WRITE setCenterText)
    Q_PROPERTY(CloudStyle cloudStyle READ getCloudStyle WRITE setCloudStyle)
    Q_PROPERTY(bool autoRepeat READ getAutoRepeat WRITE setAutoRepeat)
    Q_PROPERTY(int autoRepeatDelay READ getAutoRepeatDelay WRITE setAutoRepeatDelay)
    Q_PROPERTY(int autoRepeatInterval READ getAutoRepeatInterval WRITE setAutoRepeatInterval)

  public:
    enum CloudStyle {
        CloudStyle_Black = 0,
        CloudStyle_White = 1,
        CloudStyle_Blue = 2,
        CloudStyle_Purple = 3,
        CloudStyle_Custom = 4,
    };
    Q_ENUM(CloudStyle)

    ~GaugeCloudBase() override;

    QColor getBgColor() const { return bgColor; }
    QColor getBaseColor() const { return baseColor; }
    QColor getArcColor() const { return arcColor; }
    QColor getBorderColor() const { return borderColor; }
    QColor getTextColor() const { return textColor; }
    QColor getEnterColor() const { return enterColor; }
    QColor getPressColor() const { return pressColor; }
    QString getIconText() const { return iconText; }
    QString getCenterText() const { return centerText; }
    CloudStyle getCloudStyle() const { return cloudStyle; }
    bool getAutoRepeat() const { return autoRepeat; }
    int getAutoRepeatDelay() const { return autoRepeatDelay; }
    int getAutoRepeatInterval() const { return autoRepeatInterval; }

  public slots:
    void setBgColor(const QColor &color);
    void setBaseColor(const QColor &color);
    void setArcColor(const QColor &color);
    void setBorderColor(const QColor &color);
    void setTextColor(const QColor &color);
    void setEnterColor(const QColor &color);
    void setPressColor(const QColor &color);
    void setIconText(const QString &text);
    void setCenterText(const QString &text);
    void setCloudStyle(const CloudStyle &style);
    void setAutoRepeat(bool on);
    void setAutoRepeatDelay(int ms);
    void setAutoRepeatInterval(int ms);

  signals:
    // Zone index and name; the arrows come first, the centre is the last zone.
    void mousePressed(int position, const QString &strPosition);
    void mouseReleased(int position, const QString &strPosition);

  protected:
    // How a pad differs from the other.
    struct PadKind {
        int arrows;            // 4 (bottom, left, top, right) or 8 (the diagonals between)
        bool oncePerPress;     // one press signal per press, not one per repaint held on a zone
        bool reportsOnlyZones; // no release signal for the centre or before any zone was pressed
    };
    // pressColor differs between the pads; everything else starts the same.
    // positions: the zone names in zone order, the centre last.
    GaugeCloudBase(const QColor &initialPressColor, const PadKind &kind, const QStringList &positions, QWidget *parent);

    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    void drawArc(QPainter *painter);
    void drawCircle(QPainter *painter, int radius, const QBrush &brush);
    void drawText(QPainter *painter);
    double twoPtDistance(const QPointF &pt1, const QPointF &pt2);

    QColor bgColor;
    QColor baseColor;
    QColor arcColor;
    QColor borderColor;
    QColor textColor;
    QColor enterColor;
    QColor pressColor;
    QString iconText;
    QString centerText;
    CloudStyle cloudStyle;
    bool autoRepeat;
    int autoRepeatDelay;
    int autoRepeatInterval;

    bool pressed;
    bool inCenter;
    QPoint lastPoint;
    bool pressSignalled;
    QFont iconFont;
    int pressedIndex;
    QTimer *repeatTimer;
    // The arrows' hit squares in widget coordinates and zone order, as of
    // the last paint.
    QVector<QRectF> arrowRects;
    QStringList positions;

  private slots:
    void checkPressed();

  private:
    void pressStep(int index);
    QString nameOf(int index) const;

    PadKind kind_;
};

#endif
