#ifndef FRAMESMITH_BANNER_WIDGET_H
#define FRAMESMITH_BANNER_WIDGET_H
// The title strip a video widget lays over one edge of its picture: an
// information label and a row (or column) of small icon buttons on a
// half-transparent background. Button clicks toggle talk and sound names and
// icons and come out as btnClicked(name). Internal to the library; GUI
// thread only.

#include <QList>
#include <QWidget>

#include "video_types.h"
#include "video_widget_types.h"

class QLabel;
class QPushButton;

class BannerWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit BannerWidget(QWidget *parent = nullptr);
    ~BannerWidget() override;

    BannerPara getBannerPara() const { return bannerPara; }
    QLabel *infoLabel() const { return label; }
    QList<QPushButton *> buttons() const { return btns; }

  public slots:
    // Replaces the record; the caller follows with initButton() or initStyle().
    void setBannerPara(const BannerPara &para);
    void initButton();
    void initStyle();
    void showInfo(const QString &text);
    void changeStatus(const QString &objNameSrc, const QString &objNameDst, const QString &icon);
    void receiveMuted(bool muted);
    void receivePlayFinsh();
    void recorderStateChanged(RecorderState state, const QString &file);

  private slots:
    void btnClicked();

  signals:
    void btnClicked(const QString &btnName);

  private:
    BannerPara bannerPara;
    bool isRecording = false;
    QString infoText;
    QLabel *label = nullptr;
    QList<QPushButton *> btns;
};

#endif
