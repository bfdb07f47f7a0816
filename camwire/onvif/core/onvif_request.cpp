/*
 * Synchronous calls send through getData or retry on syncManager_ and then block in waitFor. auth
 * and getAuthorized inspect the first reply and, on a 401, build an Authorization value and hand
 * over to retry. post2 takes the other path: only asyncManager_ has its finished signal connected,
 * so its replies are read and released in the finished slot, while those of syncManager_ stay with
 * the caller. Moving a call to the other manager would therefore change who releases its reply.
 */
#include "onvif_request.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>

#include "onvif_http_digest.h"
#include "onvif_query.h"

namespace
{
QNetworkAccessManager *makeManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // Cameras sit on the local network: never through a proxy.
    manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

// The request target a digest answer names: path and query as sent.
QString digestUri(const QUrl &url)
{
    QString uri = url.path(QUrl::FullyEncoded);
    if (uri.isEmpty())
        uri = QStringLiteral("/");
    if (url.hasQuery())
        uri += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return uri;
}
} // namespace

OnvifRequest::OnvifRequest(QObject *parent)
    : QObject(parent), syncManager_(makeManager(this)), asyncManager_(makeManager(this))
{
    // Queued connections to receiveEvent need the type registered before the signal is emitted.
    qRegisterMetaType<OnvifEventInfo>("OnvifEventInfo");
    connect(asyncManager_, &QNetworkAccessManager::finished, this, &OnvifRequest::finished);
}

OnvifRequest::~OnvifRequest() = default;

void OnvifRequest::initRequest(QNetworkRequest &request, const QString &url)
{
    request.setUrl(QUrl(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/soap+xml;charset=utf-8;"));
    request.setRawHeader("Connection", "close");
}

QNetworkReply *OnvifRequest::waitFor(QNetworkReply *reply, int timeout)
{
    // A reply that has already ended does not emit finished again, so without this test the loop
    // would run for the whole time-out.
    if (timeout <= 0 || reply->isFinished())
        return reply;
    // Loop and timer are locals, so their connections vanish on return and a reply that ends later
    // has no loop left to quit.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    loop.exec();
    return reply;
}

QNetworkReply *OnvifRequest::getData(const QString &url, bool get, const QByteArray &data, int timeout)
{
    if (url.isEmpty() || (!get && data.isEmpty()))
        return nullptr;
    QNetworkRequest request;
    initRequest(request, url);
    QNetworkReply *reply = nullptr;
    if (get) {
        reply = syncManager_->get(request);
    } else {
        reply = syncManager_->post(request, data);
        // Emitted before the wait, so listeners learn of the request even when no answer comes.
        emit sendData(data, url);
    }
    return waitFor(reply, timeout);
}

QNetworkReply *OnvifRequest::get(const QString &url, int timeout)
{
    return getData(url, true, QByteArray(), timeout);
}

QNetworkReply *OnvifRequest::get(const QString &url)
{
    return get(url, kDefaultTimeoutMs);
}

QNetworkReply *OnvifRequest::post(const QString &url, const QByteArray &data, int timeout)
{
    return getData(url, false, data, timeout);
}

QNetworkReply *OnvifRequest::post(const QString &url, const QByteArray &data)
{
    return post(url, data, kDefaultTimeoutMs);
}

QNetworkReply *OnvifRequest::auth(const QString &userName, const QString &userPwd, const QString &url,
                                  const QByteArray &data, int timeout)
{
    QNetworkReply *first = getData(url, false, data, timeout);
    // A reply still running at the time-out reports NoError and is returned here too; only a 401
    // that really arrived leads to a second attempt.
    if (!first || first->error() != QNetworkReply::AuthenticationRequiredError)
        return first;

    // A copy, so it outlives the first reply and keeps the Content-Type and Connection headers set
    // by initRequest.
    QNetworkRequest request = first->request();
    const QUrl requestUrl = request.url();
    const QString uri = digestUri(requestUrl);
    const OnvifDigestChallenge challenge =
        onvifParseDigestChallenge(onvifChallengeFor(first->rawHeader("WWW-Authenticate"), "Digest"));
    QByteArray host = requestUrl.host(QUrl::FullyEncoded).toUtf8();
    const int port = requestUrl.port(80);
    if (port != 80)
        host += ':' + QByteArray::number(port);
    request.setRawHeader("Host", host);
    request.setRawHeader("Authorization",
                         onvifDigestAuthorization(challenge, userName, userPwd, QStringLiteral("POST"), uri));
    return retry(first, request, data, timeout);
}

QNetworkReply *OnvifRequest::auth(const QString &userName, const QString &userPwd, const QString &url,
                                  const QByteArray &data)
{
    return auth(userName, userPwd, url, data, kDefaultTimeoutMs);
}

QNetworkReply *OnvifRequest::getAuthorized(const QString &url, const QString &userName, const QString &userPwd,
                                           int timeout)
{
    QNetworkReply *first = get(url, timeout);
    if (!first || !first->isFinished() || first->error() != QNetworkReply::AuthenticationRequiredError)
        return first;
    const QByteArray offered = first->rawHeader("WWW-Authenticate");
    // Looked for before Basic, because Basic carries the password in a form that can be decoded.
    // When neither scheme is offered, the 401 reply itself goes back to the caller.
    const QByteArray digest = onvifChallengeFor(offered, "Digest");
    QByteArray authorization;
    if (!digest.isEmpty()) {
        authorization = onvifDigestAuthorization(onvifParseDigestChallenge(digest), userName, userPwd,
                                                 QStringLiteral("GET"), digestUri(first->request().url()));
    } else if (!onvifChallengeFor(offered, "Basic").isEmpty()) {
        authorization = onvifBasicAuthorization(userName, userPwd);
    } else {
        return first;
    }
    QNetworkRequest request = first->request();
    request.setRawHeader("Authorization", authorization);
    return retry(first, request, QByteArray(), timeout);
}

QNetworkReply *OnvifRequest::retry(QNetworkReply *first, const QNetworkRequest &request, const QByteArray &data,
                                   int timeout)
{
    // The method comes from the first reply, so a GET is repeated as a GET and needs no data. For
    // a POST the caller passes the body again, since a request object does not hold it. Unlike
    // getData, this emits no sendData.
    const bool isGet = first->operation() == QNetworkAccessManager::GetOperation;
    first->deleteLater();
    QNetworkReply *second = isGet ? syncManager_->get(request) : syncManager_->post(request, data);
    return waitFor(second, timeout);
}

QNetworkReply *OnvifRequest::post2(const QString &url, const QByteArray &data)
{
    if (url.isEmpty() || data.isEmpty())
        return nullptr;
    QNetworkRequest request;
    initRequest(request, url);
    // Returns at once and sets no time limit; a caller that wants one has to abort the reply,
    // which still ends in the finished slot.
    QNetworkReply *reply = asyncManager_->post(request, data);
    emit sendData(data, url);
    return reply;
}

void OnvifRequest::finished(QNetworkReply *reply)
{
    // Deletion waits for the event loop, so the reply can still be read below and compared in
    // directly connected slots.
    reply->deleteLater();
    // Stays false for a failed transfer, an empty body or one that setData refuses. In the last
    // case receiveData has already been emitted, but receiveEvent is not.
    bool readable = false;
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray data = reply->readAll();
        if (!data.isEmpty()) {
            emit receiveData(data);
            OnvifQuery query;
            readable = query.setData(data, QString());
            if (readable)
                emit receiveEvent(query.getEventInfo());
        }
    }
    emit asyncFinished(reply, readable);
}
