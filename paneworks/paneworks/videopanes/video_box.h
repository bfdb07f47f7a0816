// Arranges up to 64 existing video panes in a caller's grid layout: square
// grids of 1 to 64 panes or four layouts with a large pane (6, 8, 10, 13),
// one group of consecutive panes at a time, and fills a context menu that
// switches between them. Pane positions outside the pane list are skipped.
// GUI thread only.
#ifndef VIDEO_BOX_H
#define VIDEO_BOX_H

#include "paneworks_global.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QWidgetList>

class QGridLayout;
class QMenu;

class PANEWORKS_EXPORT VideoBox : public QObject
{
    Q_OBJECT

  public:
    explicit VideoBox(QObject *parent = nullptr);

    // Whether the pane at position index is a large pane in the current layout.
    bool isMainWidget(int index);

    QString getVideoType() const { return videoType; }
    QMap<int, QStringList> getTypes() const { return types; }

  public slots:
    void setVideoType(const QString &videoType);
    void setLayout(QGridLayout *gridLayout);
    void setWidgets(QWidgetList widgets);
    void setMenuFlag(const QString &menuFlag);
    void setActionFlag(const QString &actionFlag);
    void setTypes(const QMap<int, QStringList> &types);

    // Needs at least 9 flags: sizes 4, 6, 8, 9, 13, 16, 25, 36, 64 in that order.
    void initMenu(QMenu *menu, const QList<bool> &enable);

    void show_video();
    void show_video(int type, int index);
    void show_video_all();
    void hide_video_all();

    void change_video_normal(int index, int flag);
    void change_video_1(int index);
    void change_video_4(int index);
    void change_video_9(int index);
    void change_video_16(int index);
    void change_video_25(int index);
    void change_video_36(int index);
    void change_video_49(int index);
    void change_video_64(int index);

    void change_video_6(const QList<int> &indexs);
    void change_video_8(const QList<int> &indexs);
    void change_video_10(const QList<int> &indexs);
    void change_video_13(const QList<int> &indexs);
    void change_video_6(int index);
    void change_video_8(int index);
    void change_video_10(int index);
    void change_video_13(int index);
    void change_video_custom(int index, int type);

  signals:
    void changeVideo(int type, const QString &videoType, bool videoMax);

  private:
    struct Cell {
        int row;
        int column;
        int rowSpan;
        int columnSpan;
    };

    void addMenu(QMenu *menu, int type);
    QWidget *paneAt(int index) const;
    void place(int index, int row, int column, int rowSpan = 1, int columnSpan = 1);
    void resetStretch();
    void placeList(const QList<int> &indexs, const QList<Cell> &cells);
    int sizeOfType(const QString &group) const;

    QGridLayout *gridLayout;
    QWidgetList widgets;
    int videoCount;
    QString videoType;
    QString menuFlag;
    QString actionFlag;
    QMap<int, QStringList> types;
};

#endif
