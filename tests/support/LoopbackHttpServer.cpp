/*
 * Serves canned replies over plain TCP, chosen by request path. Tests register answers first;
 * serve then collects a request, counts it and looks up its path. The reply goes out whole, byte
 * by byte on a timer, or not at all. Sockets and timers run on the event loop, so a test has to
 * let it turn for replies to leave.
 */
#include "LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent)
{
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

void LoopbackHttpServer::answer(const QString &path, int status, const QByteArray &type,
                                const QByteArray &body)
{
    answers.insert(path, Answer{status, type, body, false});
}

void LoopbackHttpServer::neverAnswer(const QString &path)
{
    answers.insert(path, Answer{0, {}, {}, true});
}

void LoopbackHttpServer::trickle(const QString &path, const QByteArray &type,
                                 const QByteArray &body, int intervalMs)
{
    answers.insert(path, Answer{200, type, body, false, intervalMs});
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    // A request can arrive in several pieces, so what came so far is kept as a property of the
    // socket until the blank line that ends the headers is seen.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
    requests[path] += 1;
    // An unregistered path yields a default Answer, which means 404 with an empty body.
    const Answer answer = answers.value(path);
    if (answer.silent) {
        held.append(socket);
        return;
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) +
                       (answer.status == 200 ? " OK" : " Not Found") + "\r\n";
    if (!answer.type.isEmpty())
        reply += "Content-Type: " + answer.type + "\r\n";
    reply += "Content-Length: " + QByteArray::number(answer.body.size()) +
             "\r\nConnection: close\r\n\r\n";
    if (answer.trickleMs > 0) {
        socket->write(reply);
        auto *timer = new QTimer(socket);
        // The count sits behind a pointer because the lambda's own captures are const.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = answer.body] {
            // The connection closes one tick after the last byte: a three-byte body at 100 ms is
            // sent by about 300 ms and closed at about 400 ms.
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(answer.trickleMs);
        return;
    }
    socket->write(reply + answer.body);
    socket->disconnectFromHost();
}
