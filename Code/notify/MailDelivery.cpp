/*
 * Sends one mail either through libcurl's SMTP client or by running a local sendmail program, as
 * the request's settings choose. Both ways block until the mail is handed over or has failed, and
 * both put the failure into the caller's error string. For SMTP a Cancel object opens and closes
 * libcurl's sockets, so that another thread can break off a blocked transfer by shutting them
 * down. The same mechanism stops a connection whose server refuses STARTTLS after it was asked
 * for.
 */
#include "MailDelivery.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <curl/curl.h>

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The message and how much of it libcurl has taken so far. The data is not owned and must outlive
// the transfer.
struct Upload
{
    const QByteArray *data;
    qsizetype offset = 0;
};

size_t readMessage(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *upload = static_cast<Upload *>(userdata);
    const size_t left = size_t(upload->data->size() - upload->offset);
    // Hands over as much as fits. With a 16384 byte buffer a 20000 byte message goes out as 16384,
    // then 3616, then 0, and the 0 tells libcurl that the message is complete.
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->data->constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

curl_socket_t openSocket(void *clientp, curlsocktype, curl_sockaddr *address)
{
    return static_cast<MailDelivery::Cancel *>(clientp)->open(address->family, address->socktype,
                                                              address->protocol);
}

// Watches the dialogue for a STARTTLS the server offered and then refused: the connection is
// shut there, before libcurl carries on in plain text with the login and the message.
struct TlsWatch
{
    MailDelivery::Cancel *cancel = nullptr;
    bool asked = false;
    bool refused = false;
    QByteArray reply;
};

int watchDialogue(CURL *, curl_infotype type, char *data, size_t size, void *clientp)
{
    auto *watch = static_cast<TlsWatch *>(clientp);
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        // Every outgoing line sets this anew, so only the reply that follows a STARTTLS directly
        // is judged.
        watch->asked = line.trimmed().compare("STARTTLS", Qt::CaseInsensitive) == 0;
    } else if (type == CURLINFO_HEADER_IN && watch->asked) {
        watch->asked = false;
        // 220 is the SMTP reply that lets the TLS handshake begin; any other reply means the
        // upgrade will not happen.
        if (!line.startsWith("220")) {
            watch->refused = true;
            watch->reply = line.trimmed().left(200);
            if (watch->cancel)
                watch->cancel->cancel();
        }
    }
    // libcurl requires 0 from this callback, so the connection is broken off through Cancel and
    // not through the return value.
    return 0;
}

int closeSocket(void *clientp, curl_socket_t socket)
{
    static_cast<MailDelivery::Cancel *>(clientp)->close(socket);
    return 0;
}

bool sendSmtp(const MailDelivery::Request &request, QString *error)
{
    CURL *curl = curl_easy_init();
    if (!curl) {
        *error = QStringLiteral("cannot start the SMTP client");
        return false;
    }
    const MailTransportSettings &settings = request.settings;
    const QByteArray url = settings.server.toUtf8();
    const QByteArray from = '<' + request.from.toUtf8() + '>';
    const QByteArray to = '<' + request.to.toUtf8() + '>';
    const QByteArray user = settings.user.toUtf8();
    QByteArray password = request.password.toUtf8();
    const QByteArray caFile = settings.caFile.toLocal8Bit();
    // libcurl does not copy this list, so it may be freed only after the transfer.
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    // Zeroed so that an empty buffer afterwards means libcurl left no detail. It must stay alive
    // until the handle is cleaned up.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Upload upload{&request.smtpMessage};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(MailDelivery::timeLimitMs));
    // This option counts in seconds, the one above in milliseconds.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(MailDelivery::timeLimitMs / 1000));
    // The open and close callbacks belong together: a socket opened through Cancel has to leave
    // its list when libcurl closes it. Without a Cancel, libcurl handles its sockets itself.
    if (request.cancel) {
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, request.cancel.get());
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, request.cancel.get());
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // smtp:// is upgraded with STARTTLS, and refused without it unless plain text is allowed.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     settings.allowPlain ? long(CURLUSESSL_TRY) : long(CURLUSESSL_ALL));
    TlsWatch tlsWatch;
    tlsWatch.cancel = request.cancel.get();
    // Needed only where plain text is allowed, as CURLUSESSL_ALL already fails without TLS. The
    // watch acts through Cancel, hence the second condition, and libcurl calls the debug function
    // only when verbose is on.
    if (settings.allowPlain && request.cancel) {
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchDialogue);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &tlsWatch);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes libcurl check that the certificate was issued for the host name being connected to.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Without a user name no login is attempted, and the password is not passed on either.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.smtpMessage.size()));

    const CURLcode result = curl_easy_perform(curl);
    long response = 0;
    // Must be read before the cleanup. It stays 0 if the server never answered.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    // Overwrites this function's own copy once libcurl no longer needs it.
    password.fill('\0');
    // Tested first because a refused STARTTLS also cancels: wasCancelled is then true as well, and
    // the failure would be reported as a timeout.
    if (tlsWatch.refused) {
        *error = QStringLiteral("the server offers STARTTLS but refused it (%1); nothing is sent "
                                "in plain text to a server that offers encryption")
                     .arg(QString::fromUtf8(tlsWatch.reply));
        return false;
    }
    if (result == CURLE_OK)
        return true;
    if (request.cancel && request.cancel->wasCancelled()) {
        *error = QStringLiteral("no answer from the server within %1 seconds")
                     .arg(MailDelivery::timeLimitMs / 1000);
        return false;
    }
    // Prefers libcurl's detailed text and falls back to the general one for the result code. The
    // server's reply number is added if there was one, as in "(server reply 535)".
    QString detail = QString::fromUtf8(errorBuffer).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(result));
    *error =
        response > 0 ? QStringLiteral("%1 (server reply %2)").arg(detail).arg(response) : detail;
    return false;
}

bool sendSendmail(const MailDelivery::Request &request, QString *error)
{
    // One deadline covers both waits: if starting takes two seconds, finishing gets the limit less
    // those two.
    const QDeadlineTimer deadline(MailDelivery::timeLimitMs);
    QProcess process;
    process.setProgram(request.settings.sendmailPath);
    // -t: the recipients come from the message's headers, so no address is an argument.
    process.setArguments({QStringLiteral("-t"), QStringLiteral("-i")});
    process.start();
    if (!process.waitForStarted(int(deadline.remainingTime()))) {
        *error = QStringLiteral("cannot start %1: %2")
                     .arg(request.settings.sendmailPath, process.errorString());
        return false;
    }
    process.write(request.sendmailMessage);
    // Gives the program its end of input; without it sendmail would go on waiting for more of the
    // message.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(deadline.remainingTime()))) {
        process.kill();
        // Waits for the killed program to end, so the QProcess is not destroyed while its child
        // still runs.
        process.waitForFinished();
        *error = QStringLiteral("%1 did not finish within %2 seconds")
                     .arg(request.settings.sendmailPath)
                     .arg(MailDelivery::timeLimitMs / 1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash counts as a failure
    // whatever the code.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    const QString said =
        QString::fromLocal8Bit(process.readAllStandardError()).simplified().left(300);
    *error = QStringLiteral("%1 ended with status %2%3")
                 .arg(request.settings.sendmailPath)
                 .arg(process.exitCode())
                 .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    return false;
}
}   // namespace

curl_socket_t MailDelivery::Cancel::open(int family, int type, int protocol)
{
    // The flag is tested and the socket recorded under the lock that cancel takes. A socket is
    // therefore either in the list when cancel runs or never opened.
    std::lock_guard<std::mutex> guard(mutex);
    if (cancelled)
        return CURL_SOCKET_BAD;
    // Close-on-exec keeps the connection from being inherited by programs started meanwhile, such
    // as sendmail.
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd >= 0)
        sockets.push_back(fd);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

void MailDelivery::Cancel::close(int socket)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Removed from the list and closed under one lock. Otherwise the system could reuse the number
    // for another file, and cancel would shut down the wrong one.
    std::erase(sockets, socket);
    ::close(socket);
}

void MailDelivery::Cancel::cancel()
{
    // Sockets are shut down but not closed: that wakes a transfer blocked on them, while libcurl
    // still closes each one later through close. The flag stays set, so this object refuses new
    // sockets from then on.
    std::lock_guard<std::mutex> guard(mutex);
    cancelled = true;
    for (const int socket : sockets)
        ::shutdown(socket, SHUT_RDWR);
}

bool MailDelivery::Cancel::wasCancelled() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return cancelled;
}

bool MailDelivery::deliver(const Request &request, QString *error)
{
    // Every transport other than Sendmail goes by SMTP. error must not be null, since both ways
    // write to it on failure; on success it is left untouched.
    if (request.settings.transport == MailTransportSettings::Transport::Sendmail)
        return sendSendmail(request, error);
    return sendSmtp(request, error);
}
