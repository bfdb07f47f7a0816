#ifndef CAMWIRE_ONVIF_SNAPSHOT_H
#define CAMWIRE_ONVIF_SNAPSHOT_H

// OnvifSnap: asks an ONVIF device's media service for the snapshot address
// and downloads the picture. A picture on the device's own host and port
// (the address it was reached at) is fetched answering its HTTP challenge
// with the device's credentials, Digest when offered; a picture elsewhere is
// fetched without them. The credentials go into that one retry only, never
// into a stored or returned address, Qt's credential cache, a signal or a
// log line.
// Used only by its OnvifDevice, in the thread that runs the ONVIF commands;
// every call waits for the answer.

#include <QImage>
#include <QObject>
#include <QString>

class OnvifDevice;

class OnvifSnap : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifSnap(OnvifDevice *device);

  public slots:
    // The device's snapshot address, also after a failed request (then the
    // address of an earlier success, or empty).
    QString getSnapshotUri(const QString &profileToken);
    // A null picture when there is no address or the answer is no picture.
    QImage snapImage(const QString &profileToken);

  signals:
    void receiveInfo(const QString &data);

  private:
    OnvifDevice *device;
};

#endif
