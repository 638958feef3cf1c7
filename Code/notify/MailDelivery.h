#pragma once
#include "MailTransportSettings.h"

#include <QByteArray>
#include <QString>

// The hand-over of one composed message to the transport. Blocking: it runs on a worker thread,
// touches nothing shared, logs nothing, and ends within timeLimitMs.
namespace MailDelivery {
constexpr int timeLimitMs = 30000;

struct Request
{
    MailTransportSettings settings;
    QString password;   // SMTP login, when settings.user is set
    QString from;
    QString to;
    QByteArray smtpMessage;       // CRLF line ends
    QByteArray sendmailMessage;   // LF line ends
};

// True when the transport accepted the message; otherwise *error says why (never the password).
bool deliver(const Request &request, QString *error);
}   // namespace MailDelivery
