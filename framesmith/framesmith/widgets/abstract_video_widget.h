#ifndef FRAMESMITH_ABSTRACT_VIDEO_WIDGET_H
#define FRAMESMITH_ABSTRACT_VIDEO_WIDGET_H
// The base of every video widget: its look and decoding settings
// (WidgetPara, VideoPara), the layout of picture, renderer children and
// banner, the frame slots through which a stream thread hands pictures to
// the screen, painting of border, background, RGB picture and overlays
// (OSD and graph items), digital zoom, hover banner and file drop, and the
// recording, snapshot and audio controls passed on to the stream thread and
// the audio worker.
//
// Render modes: VideoMode_Painter paints RGB pictures itself; the OpenGL and
// hardware-surface modes put a renderer child (see video_renderer.h) over
// the picture rectangle. A renderer that is not available or that fails makes
// the widget fall back to painting the planes itself (converted to RGB), with
// a log line; hardware surfaces it cannot read leave the background shown.
//
// Threads: GUI thread only. Stream threads reach the frame slots through
// blocking queued connections (the planes stay valid until the slot returns)
// and the image slot through a queued one. The audio worker is reached only
// by queued calls by name.

#include <memory>

#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QWidget>

#include "framesmith_global.h"
#include "video_renderer.h"
#include "video_types.h"
#include "video_widget_types.h"

class AbstractVideoThread;
class AudioThread;
class BannerWidget;
class PlanesToImage;
class QPainter;
class QTimer;

class FRAMESMITH_EXPORT AbstractVideoWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int bgTextSize READ getBgTextSize WRITE setBgTextSize)
    Q_PROPERTY(QString bgText READ getBgText WRITE setBgText)
    Q_PROPERTY(QColor bgColor READ getBgColor WRITE setBgColor)
    Q_PROPERTY(QColor textColor READ getTextColor WRITE setTextColor)
    Q_PROPERTY(int borderWidth READ getBorderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ getBorderColor WRITE setBorderColor)
    Q_PROPERTY(QColor focusColor READ getFocusColor WRITE setFocusColor)
    Q_PROPERTY(int bannerBgAlpha READ getBannerBgAlpha WRITE setBannerBgAlpha)
    Q_PROPERTY(QColor bannerBgColor READ getBannerBgColor WRITE setBannerBgColor)
    Q_PROPERTY(QColor bannerTextColor READ getBannerTextColor WRITE setBannerTextColor)
    Q_PROPERTY(QColor bannerPressColor READ getBannerPressColor WRITE setBannerPressColor)

  public:
    // Default folders for callers; nothing in the library reads them.
    static const QString recordPath;
    static const QString snapPath;

    explicit AbstractVideoWidget(QWidget *parent = nullptr);
    ~AbstractVideoWidget() override;

    VideoPara getVideoPara() const { return videoPara; }
    // Takes effect at the next start of the subclass.
    void setVideoPara(const VideoPara &para);
    WidgetPara getWidgetPara() const { return widgetPara; }
    void setWidgetPara(const WidgetPara &para);

    void setVideoMode(const VideoMode &mode);
    ScaleMode getScaleMode() const { return widgetPara.scaleMode; }
    void setScaleMode(const ScaleMode &mode);
    void setVideoFlag(const QString &flag);

    bool getIsRunning() const { return isRunning; }
    bool getIsMinimized() const;
    bool isDigitalZoom() const { return digitalZoom; }

    // Style properties.
    int getBgTextSize() const { return widgetPara.bgTextSize; }
    QString getBgText() const { return widgetPara.bgText; }
    QColor getBgColor() const { return widgetPara.bgColor; }
    QColor getTextColor() const { return widgetPara.textColor; }
    int getBorderWidth() const { return widgetPara.borderWidth; }
    QColor getBorderColor() const { return widgetPara.borderColor; }
    QColor getFocusColor() const { return widgetPara.focusColor; }
    int getBannerBgAlpha() const;
    QColor getBannerBgColor() const;
    QColor getBannerTextColor() const;
    QColor getBannerPressColor() const;

    // For callers and tests: the layout result and the children.
    QRect getVideoRect() const { return videoRect; }
    QRectF getImageRect() const { return imageRect; }
    QRectF getZoomRect() const { return zoomRect; }
    QImage getImage() const { return image; }
    BannerWidget *getBannerWidget() const { return bannerWidget; }
    QWidget *getHwndWidget() const { return hwndWidget; }
    QWidget *getOsdWidget() const { return osdWidget; }
    // The renderer child of a kind, null when there is none.
    VideoRenderer *getRenderer(RendererKind kind) const;
    // True once a renderer failed (or was missing) and the widget paints the
    // planes itself until the next play start.
    bool isPainterFallback() const { return painterFallback; }
    int osdCount() const;
    int graphCount() const;

    void initWidgetHandle();
    void clear();
    void setImage(const QImage &image);

    virtual void startAudioThread();
    virtual void stopAudioThread();

  public slots:
    virtual void snap(const QString &path = QString(), bool preview = false);
    virtual void setSaveInterval(int interval);
    virtual void recordStart(const QString &path);
    virtual void recordStop();
    virtual void talkStart();
    virtual void talkStop();
    virtual void setVolume(int volume);
    virtual void setMuted(bool muted);
    virtual void setCalcLevel(bool calcLevel);
    virtual void started();
    virtual void finished();
    virtual void receivePlayStart(int time);
    virtual void receivePlayFinsh(QObject *thread);
    virtual void btnClicked(const QString &btnName);
    virtual void receiveImage(const QImage &image, int time);
    // A hardware texture array and its slice.
    virtual void receiveFrame(int width, int height, quint8 *data, qint32 index, bool codecChanged);
    // A hardware surface.
    virtual void receiveFrame(int width, int height, quint8 *data, bool codecChanged);
    // NV12 planes.
    virtual void receiveFrame(int width, int height, quint8 *dataY, quint8 *dataUV, quint32 linesizeY,
                              quint32 linesizeUV);
    // YUV420P planes.
    virtual void receiveFrame(int width, int height, quint8 *dataY, quint8 *dataU, quint8 *dataV, quint32 linesizeY,
                              quint32 linesizeU, quint32 linesizeV);
    virtual void openAudioOutput(int sampleRate, int channelCount, int sampleSize);
    virtual void playAudio(const QByteArray &data);

    void receiveSizeChanged();
    void receiveCodecChanged();
    void onDecoderDestroyed();

    void setOsd(const OsdInfo &osd);
    void appendOsd(const OsdInfo &osd);
    void removeOsd(const QString &name);
    void clearOsd();
    void setGraph(const GraphInfo &graph);
    void appendGraph(const GraphInfo &graph);
    void removeGraph(const QString &name);
    void clearGraph();

    void setBgTextSize(int size);
    void setBgText(const QString &text);
    void setBgColor(const QColor &color);
    void setTextColor(const QColor &color);
    void setBorderWidth(int width);
    void setBorderColor(const QColor &color);
    void setFocusColor(const QColor &color);
    void setBannerBgAlpha(int alpha);
    void setBannerBgColor(const QColor &color);
    void setBannerTextColor(const QColor &color);
    void setBannerPressColor(const QColor &color);

    void setPalettex(bool enabled);
    void setDigitalZoom(bool enabled);

  signals:
    void receiveLevel(double level);
    void sig_receivePlayStart(int time);
    void sig_receivePlayFinsh();
    void sig_fileDrag(const QString &url);
    void sig_btnClicked(const QString &btnName);
    void snapImage(const QImage &image, const QString &snapName);
    void sig_connExceedMax();
    void sig_otherError();
    void sig_startTalkDeviceBusy(const QString &serialNumber);
    void sig_startTalkError(const QString &serialNumber);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    void newOpenglWidgets();
    void newD3D9Widgets();
    void newD3D11Widgets();
    void freeOpenglWidgets();
    void freeD3D9Widgets();
    void freeD3D11Widgets();

    // The thread's picture signals wired to this widget by signature: the
    // image and the snapshot unique, the four frame variants and a codec
    // change blocking and unique, a size change automatic and not unique.
    // The disconnect takes back the same eight. GUI thread; the caller
    // checks the thread.
    void connectPictureSignals(AbstractVideoThread *thread);
    void disconnectPictureSignals(AbstractVideoThread *thread);

    QMutex mutex;
    bool isRunning = false;
    QTimer *osdTimer = nullptr;
    VideoRenderer *yuvWidget = nullptr;
    VideoRenderer *nv12Widget = nullptr;
    VideoRenderer *nv12D3D9Widget = nullptr;
    VideoRenderer *nv12D3D11Widget = nullptr;
    QWidget *hwndWidget = nullptr;
    QWidget *osdWidget = nullptr;
    BannerWidget *bannerWidget = nullptr;
    QImage image;
    QRect videoRect;
    int videoWidth = 0;
    int videoHeight = 0;
    int rotate = -1;
    bool onlyAudio = false;
    QString hardware = QStringLiteral("none");
    WidgetPara widgetPara;
    VideoPara videoPara;
    QList<OsdInfo *> osdList;
    QList<GraphInfo *> graphList;
    bool digitalZoom = false;
    bool zoomDragging = false;
    QPoint lastPoint;
    QRectF imageRect;
    QRectF zoomRect;
    QPixmap zoomCursor;
    AbstractVideoThread *videoThread = nullptr;
    AbstractVideoThread *recordThread = nullptr;
    QSharedPointer<AudioThread> audioThread;

  private:
    VideoRenderer *newRenderer(RendererKind kind, const QString &objectName);
    void freeRenderer(VideoRenderer *&renderer);
    void onRendererFailed(RendererKind kind, const QString &reason);
    void useRendererFallback(RendererKind kind, const QString &reason);
    // Painter fallback: the planes converted to the widget's own picture.
    void showPlanesAsImage(const RendererFrame &frame);
    void handFrame(QObject *from, const RendererFrame &frame);
    // OpenGL mode: the planar renderer for the layout the thread's pictures
    // really have (the hardware name only guesses it at the play start).
    void followPlanarLayout(RendererKind kind);
    void paintOsdWidget();
    void drawBackground(QPainter &painter);
    void drawImage(QPainter &painter);
    void drawOsd(QPainter &painter);
    void postResize();
    void layoutRenderers();

    VideoRenderer *&rendererSlot(RendererKind kind);

    bool painterFallback = false;
    // Set while setImage hands its still picture to receiveImage: the only
    // call without a sender that may show a picture.
    bool takingStillPicture = false;
    std::unique_ptr<PlanesToImage> planeConverter;
};

#endif
