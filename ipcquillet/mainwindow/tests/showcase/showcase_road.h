#pragma once
// The scripted user's road through the program, one step after the other:
// the table with every camera connected; an address plan applied to the
// checked cameras, each reconnected at its new address; an OSD text from
// Other Parameters applied to them and found at each camera; a firmware
// upgrade of them with per-row progress, each camera having received the
// whole image; a live preview with moving video of a camera and of the
// MERC device. One screenshot per step into the output folder and one line
// per step, passed or failed. Every wait is bounded. GUI thread; the
// program's workers run in their own threads.
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class FrmIpcQuillet;
class FrmPreview;
class QAbstractItemModel;
class ShowcasePrompts;

struct ShowcaseOptions {
    QString out;          // screenshots
    QString journals;     // SERIAL.log of each camera the batch steps take
    QString firmware;     // a valid image for those cameras
    quint32 start = 0;    // first address of the plan
    int cameras = 0;      // rows that must connect, the MERC device included
    int waitSeconds = 60; // the bound of each step
};

class ShowcaseRoad : public QObject
{
  public:
    ShowcaseRoad(const ShowcaseOptions &options, FrmIpcQuillet *window, ShowcasePrompts *prompts);

    // True once every step passed (the program is then closing).
    bool passed() const { return passed_; }

  private:
    enum class Poll { Pending, Passed, Failed };
    struct Step {
        const char *name;
        std::function<void()> begin;
        std::function<Poll()> poll;
    };

    QAbstractItemModel *model() const;
    int rowOf(const QString &sn) const;
    QString cell(const QString &sn, int column) const;
    QString journal(const QString &sn) const;
    void save(QWidget *widget, const char *name);
    void tick();
    Poll failWith(const QString &why);
    bool anyRowFailed();
    // Since the step began the row showed a status holding `text` and one
    // of a session lost, and now shows its device connected again.
    bool reconnected(const QString &sn, const QString &text) const;

    void beginTable() {}
    Poll pollTable();
    void beginAddressPlan();
    Poll pollAddressPlan();
    void beginOsd();
    Poll pollOsd();
    void beginUpgrade();
    Poll pollUpgrade();
    void beginPreview();
    Poll pollPreview();

    ShowcaseOptions options_;
    FrmIpcQuillet *window_;
    ShowcasePrompts *prompts_;
    std::vector<Step> steps_;
    size_t current_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
    QElapsedTimer sinceStart_;
    QString failure_;
    QString waiting_; // what the step waits for, told when it times out
    bool passed_ = false;

    QStringList batch_;                       // the cameras with a journal
    QStringList others_;                      // connected rows outside the batch (the MERC device)
    QHash<QString, QStringList> statusTexts_; // every status text each row showed
    QString osdText_;
    int phase_ = 0;
    QStringList previewQueue_;
    QString previewing_;
    QImage firstGrab_;
};
