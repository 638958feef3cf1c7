#pragma once
#include "MailTransportSettings.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

// The hand-over of one composed message to the transport. Blocking: it runs on a worker thread,
// touches nothing shared, logs nothing, and ends within timeLimitMs.
namespace MailDelivery {
constexpr int timeLimitMs = 30000;

// Ends a hand-over from another thread: the server's connection is shut, so a server that
// never answers cannot hold the worker beyond the time limit.
class Cancel final
{
public:
    int open(int family, int type, int protocol);
    void close(int socket);
    void cancel();
    bool wasCancelled() const;

private:
    mutable std::mutex mutex;
    std::vector<int> sockets;
    bool cancelled = false;
};

struct Request
{
    MailTransportSettings settings;
    QString password;   // SMTP login, when settings.user is set
    QString from;
    QString to;
    QByteArray smtpMessage;       // CRLF line ends
    QByteArray sendmailMessage;   // LF line ends
    std::shared_ptr<Cancel> cancel;
};

// True when the transport accepted the message; otherwise *error says why (never the password).
bool deliver(const Request &request, QString *error);
}   // namespace MailDelivery
