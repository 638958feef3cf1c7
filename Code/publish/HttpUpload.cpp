/*
 * Sends GET requests for one service through a QNetworkAccessManager and tells its UploadHealth
 * how each one ended. send() starts a request at once when reply is null; otherwise it overwrites
 * waiting, so a burst of readings ends in one later request with the newest. finished() judges the
 * answer, gives up the reply and then either starts the waiting request or emits idle(). A
 * non-null reply is what marks the object as busy, so start() runs only while it is null.
 */
#include "HttpUpload.h"
#include "base/NivoBuild.h"

#include <QNetworkReply>
#include <QNetworkRequest>

HttpUpload::HttpUpload(const QString &service, QObject *parent) : QObject(parent), health(service)
{}

HttpUpload::~HttpUpload()
{
    // abort() emits finished() at once, so the connection is cut first; otherwise finished() would
    // run on an object being destroyed and could start the waiting request.
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void HttpUpload::send(const QUrl &request, const QString &stationKey)
{
    key = stationKey;
    if (reply)
        waiting = request;
    else
        start(request);
}

void HttpUpload::start(const QUrl &request)
{
    QNetworkRequest wanted(request);
    wanted.setTransferTimeout(timeLimitMs);
    wanted.setHeader(QNetworkRequest::UserAgentHeader,
                     QStringLiteral("Nivostat/") + NivoBuild::version());
    wanted.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::NoLessSafeRedirectPolicy);
    reply = manager.get(wanted);
    connect(reply, &QNetworkReply::finished, this, &HttpUpload::finished);
}

void HttpUpload::finished()
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        health.worked();
    else
        health.failed(cause());
    reply->deleteLater();
    // Cleared before start() and idle(), so a slot on idle() that calls send() gets its request
    // started instead of parked.
    reply = nullptr;
    if (waiting) {
        const QUrl next = *waiting;
        waiting.reset();
        start(next);
    } else {
        Q_EMIT idle();
    }
}

// Said in words of our own: Qt's error texts name the address, and with it the key.
QString HttpUpload::cause() const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status > 0) {
        QString answer = QString::fromUtf8(reply->read(2000)).section(u'\n', 0, 0).trimmed();
        // The key is masked before the cut to 160 characters; the other way round, a key lying
        // across the cut would no longer match and its first part would stay.
        if (!key.isEmpty())
            answer.replace(key, QStringLiteral("…"));
        answer = answer.left(160);
        for (QChar &c : answer)
            if (!c.isPrint())
                c = u' ';
        return answer.isEmpty()
                   ? QStringLiteral("the server answered HTTP %1").arg(status)
                   : QStringLiteral("the server answered HTTP %1 (%2)").arg(status).arg(answer);
    }
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the server refused the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the server's name is not known");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection without an answer");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("no answer within %1 seconds").arg(timeLimitMs / 1000);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection failed");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("the address is not an http or https one");
    default:
        return QStringLiteral("network error %1").arg(int(reply->error()));
    }
}
