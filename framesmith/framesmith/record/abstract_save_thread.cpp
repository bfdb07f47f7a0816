#include "abstract_save_thread.h"

#include <QtGlobal>

AbstractSaveThread::AbstractSaveThread(QObject *parent) : QThread(parent) {}

AbstractSaveThread::~AbstractSaveThread()
{
    stopAndWait();
}

bool AbstractSaveThread::init()
{
    return true;
}

void AbstractSaveThread::save() {}

void AbstractSaveThread::close() {}

void AbstractSaveThread::open(const QString &fileName)
{
    if (running_)
        return;
    fileName_ = fileName;
    if (!init())
        return;
    stopped_ = false;
    running_ = true;
    start(QThread::InheritPriority);
}

void AbstractSaveThread::pause()
{
    if (running_)
        paused_ = !paused_;
}

void AbstractSaveThread::stop()
{
    stopAndWait();
}

void AbstractSaveThread::stopAndWait()
{
    if (running_ && isRunning()) {
        stopped_ = true;
        paused_ = false;
        wait();
    }
}

void AbstractSaveThread::run()
{
    qInfo("%s -> file: %s", "start record", qUtf8Printable(fileName_));
    while (!stopped_)
        save();
    stopped_ = false;
    paused_ = false;
    close();
    // Cleared only once the file is finished, so a new open() cannot start
    // a second file while this one is still being closed.
    running_ = false;
    qInfo("%s -> file: %s", "stop record", qUtf8Printable(fileName_));
}
