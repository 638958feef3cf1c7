#pragma once
#include "UploadHealth.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <optional>

class QNetworkReply;

// Sends one weather network's upload requests, one at a time and never waiting on the caller's
// thread: a request that is not answered within the time limit fails, and while one is under
// way only the newest next one waits. Its address holds the station's key, so no log line
// names it.
class HttpUpload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpUpload)
public:
    static constexpr int timeLimitMs = 20000;

    explicit HttpUpload(const QString &service, QObject *parent = nullptr);
    ~HttpUpload() override;

    // The key is kept out of any text the server answers with.
    void send(const QUrl &request, const QString &key);
    bool isBusy() const { return reply != nullptr; }

Q_SIGNALS:
    // The last request is answered or has failed, and none waits.
    void idle();

private:
    void start(const QUrl &request);
    void finished();
    QString cause() const;

    QNetworkAccessManager manager;
    UploadHealth health;
    QNetworkReply *reply = nullptr;
    std::optional<QUrl> waiting;
    QString key;
};
