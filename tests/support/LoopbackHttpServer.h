#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on a free loopback port for tests: each path answers with a fixed
// status, type and body, or never answers at all.
class LoopbackHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackHttpServer)
public:
    explicit LoopbackHttpServer(QObject *parent = nullptr);

    bool isListening() const { return server.isListening(); }
    QUrl url(const QString &path) const;

    void answer(const QString &path, int status, const QByteArray &type, const QByteArray &body);
    void neverAnswer(const QString &path);
    // Answers with body one byte at a time, a byte every intervalMs.
    void trickle(const QString &path, const QByteArray &type, const QByteArray &body,
                 int intervalMs);
    int requestsFor(const QString &path) const { return requests.value(path); }

private:
    struct Answer
    {
        int status = 404;
        QByteArray type;
        QByteArray body;
        bool silent = false;
        int trickleMs = 0;
    };
    void serve(QTcpSocket *socket);

    QTcpServer server;
    QHash<QString, Answer> answers;
    QHash<QString, int> requests;
    QList<QPointer<QTcpSocket>> held;   // the connections left unanswered
};
