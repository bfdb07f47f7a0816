#ifndef FRAMESMITH_ABSTRACT_SAVE_THREAD_H
#define FRAMESMITH_ABSTRACT_SAVE_THREAD_H
// Base of the recorders: a thread of its own that writes one file from data
// other threads hand it. open() and stop() are called by the producing thread
// (a stream thread or a download thread); init() runs there too, save() and
// close() run in the recorder's thread.

#include <QString>
#include <QThread>

#include <atomic>

#include "framesmith_global.h"

class FRAMESMITH_EXPORT AbstractSaveThread : public QThread
{
    Q_OBJECT

  public:
    explicit AbstractSaveThread(QObject *parent = nullptr);
    ~AbstractSaveThread() override;

    bool isRecording() const { return running_; }
    bool isPaused() const { return paused_; }
    QString getFileName() const { return fileName_; }

  public slots:
    virtual bool init();
    virtual void save();
    virtual void close();
    // Starts a recording into fileName unless one runs; nothing happens when
    // init() fails.
    virtual void open(const QString &fileName);
    virtual void pause();
    // Ends the recording and waits until its file is finished.
    virtual void stop();

  protected:
    void run() override;
    // Waits for a running recorder thread; subclasses call it from their
    // destructor so that close() still runs with the whole object.
    void stopAndWait();

    std::atomic<bool> stopped_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    QString fileName_;
};

#endif
