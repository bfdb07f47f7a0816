#ifndef CAMWIRE_ONVIF_REQUEST_H
#define CAMWIRE_ONVIF_REQUEST_H
// HTTP transport of the ONVIF service layer: posts SOAP 1.2 envelopes to one
// device's service addresses and waits for the answer under a time-out (a
// local event loop in the calling thread), retries a POST once with HTTP
// digest authentication (a GET with Digest or Basic) when the device answers
// 401, and posts asynchronously for the event service, turning each answer
// into an event record. Credentials only ever go into the Authorization
// header of that one retry, never to Qt's credential cache, which would add
// them to later requests on its own.
//
// Thread: an OnvifRequest and everything it sends live in the thread that
// created it (the ONVIF command thread); the synchronous calls run a nested
// event loop there, so queued events of that thread are delivered while a
// call waits. Not for the GUI thread.

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include "camwire_global.h"
#include "onvif_records.h"

class QNetworkAccessManager;

class CAMWIRE_EXPORT OnvifRequest : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kDefaultTimeoutMs = 1500;

    explicit OnvifRequest(QObject *parent = nullptr);
    ~OnvifRequest() override;

  public slots:
    // URL, Content-Type "application/soap+xml;charset=utf-8;", Connection: close.
    void initRequest(QNetworkRequest &request, const QString &url);
    // GET (`get` true) or POST `data`; null when url is empty or a POST has no
    // data. With timeout > 0 waits until the reply finishes or the time-out
    // passes; a reply still running at the time-out is handed back unfinished
    // (no error, no bytes). The caller owns the reply and releases it with
    // deleteLater, which also cancels a running transfer.
    QNetworkReply *getData(const QString &url, bool get, const QByteArray &data, int timeout);
    QNetworkReply *get(const QString &url, int timeout);
    QNetworkReply *get(const QString &url);
    QNetworkReply *post(const QString &url, const QByteArray &data, int timeout);
    QNetworkReply *post(const QString &url, const QByteArray &data);
    // POST; when the device answers 401 with a challenge, one retry with an
    // HTTP digest Authorization. The second answer is returned whatever it is.
    QNetworkReply *auth(const QString &userName, const QString &userPwd, const QString &url, const QByteArray &data,
                        int timeout);
    QNetworkReply *auth(const QString &userName, const QString &userPwd, const QString &url, const QByteArray &data);
    // GET; when the device answers 401, one retry answering its challenge:
    // Digest when it offers Digest (also beside Basic), else Basic. The
    // second answer is returned whatever it is.
    QNetworkReply *getAuthorized(const QString &url, const QString &userName, const QString &userPwd, int timeout);
    // Asynchronous POST; answers arrive at `finished`. Nothing happens, and
    // null is returned, when url or data is empty; otherwise the running
    // reply (owned by the transport, released after `finished`), so that the
    // caller can tell its answer from others and abort it.
    QNetworkReply *post2(const QString &url, const QByteArray &data);
    void finished(QNetworkReply *reply);

  signals:
    // After every POST of getData/post/the first attempt of auth, and post2.
    void sendData(const QByteArray &data, const QString &url);
    // Body of every non-empty, error-free answer to post2.
    void receiveData(const QByteArray &data);
    // The event record read from such an answer (empty fields when it holds none).
    void receiveEvent(const OnvifEventInfo &event);
    // Last for every answer to post2, also a failed or aborted one: the reply
    // (already released with deleteLater; for comparison only) and whether
    // it was an error-free answer that parsed.
    void asyncFinished(QNetworkReply *reply, bool readable);

  private:
    QNetworkReply *waitFor(QNetworkReply *reply, int timeout);
    // Releases the first reply and sends `request` (its request with the
    // Authorization added) the same way, waiting as getData does.
    QNetworkReply *retry(QNetworkReply *first, const QNetworkRequest &request, const QByteArray &data, int timeout);

    QNetworkAccessManager *syncManager_;
    QNetworkAccessManager *asyncManager_;
};

#endif
