#include "FTPTransfer.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <curl/curl.h>

namespace {
void initialiseCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

// ftps:// asks for TLS on the control and data connections. On port 990 the server speaks TLS
// at once (curl's ftps scheme); anywhere else it is asked to switch (AUTH TLS on port 21).
QByteArray curlAddress(const QUrl &url, bool *explicitTls)
{
    QUrl plain = url.adjusted(QUrl::RemoveUserInfo);
    *explicitTls = false;
    if (plain.scheme() == QLatin1String("ftps") && plain.port(21) != 990) {
        plain.setScheme(QStringLiteral("ftp"));
        *explicitTls = true;
    }
    return plain.toEncoded();
}
}   // namespace

FTPTransfer::FTPTransfer()
{
    initialiseCurlOnce();
}

FTPTransfer::~FTPTransfer()
{
    release();
}

bool FTPTransfer::validAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("ftp") || scheme == QLatin1String("ftps") ||
           scheme == QLatin1String("sftp");
}

namespace {
void drop(QPointer<QSocketNotifier> &notifier)
{
    // It may be the very notifier whose signal is running.
    if (notifier) {
        notifier->setEnabled(false);
        notifier->disconnect();
        notifier->deleteLater();
    }
    notifier.clear();
}
}   // namespace

int FTPTransfer::watchSocket(void *, int socket, int what, void *self, void *)
{
    auto *transfer = static_cast<FTPTransfer *>(self);
    Watch &watch = transfer->watches[socket];
    const auto want = [&](QPointer<QSocketNotifier> &notifier, QSocketNotifier::Type type, bool on,
                          int event) {
        if (!on) {
            drop(notifier);
            return;
        }
        if (notifier)
            return;
        notifier = new QSocketNotifier(socket, type);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [transfer, socket, event] { transfer->socketReady(socket, event); });
    };
    if (what == CURL_POLL_REMOVE) {
        drop(watch.read);
        drop(watch.write);
        transfer->watches.erase(socket);
        return 0;
    }
    want(watch.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT,
         CURL_CSELECT_IN);
    want(watch.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT,
         CURL_CSELECT_OUT);
    return 0;
}

void FTPTransfer::socketReady(int socket, int events)
{
    if (!multi)
        return;
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM *>(multi), socket, events, &running);
    collectFinished();
}

void FTPTransfer::release()
{
    for (auto &[socket, watch] : watches) {
        drop(watch.read);
        drop(watch.write);
    }
    watches.clear();
    if (easy) {
        if (multi)
            curl_multi_remove_handle(static_cast<CURLM *>(multi), static_cast<CURL *>(easy));
        curl_easy_cleanup(static_cast<CURL *>(easy));
        easy = nullptr;
    }
    if (multi) {
        curl_multi_cleanup(static_cast<CURLM *>(multi));
        multi = nullptr;
    }
    // The password leaves memory with the transfer.
    password.fill('\0');
    password.clear();
}

size_t FTPTransfer::readData(char *buffer, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<FTPTransfer *>(self);
    transfer->asked = true;
    const qint64 left = transfer->body.size() - transfer->sent;
    const size_t n = std::min<size_t>(size * count, size_t(left));
    std::memcpy(buffer, transfer->body.constData() + transfer->sent, n);
    transfer->sent += qint64(n);
    return n;
}

bool FTPTransfer::start(const Target &target, const QByteArray &data, QString *error)
{
    release();
    if (!validAddress(target.url)) {
        *error = QStringLiteral("not an ftp, ftps or sftp address");
        return false;
    }
    bool explicitTls = false;
    url = curlAddress(QUrl(target.url, QUrl::StrictMode), &explicitTls);
    user = target.user.toUtf8();
    password = target.password.toUtf8();
    caFile = QFile::encodeName(target.certificateAuthorities);
    body = data;
    sent = 0;
    elapsed = 0;
    osErrno = 0;
    result = 0;
    detail.clear();
    asked = false;
    errorBuffer = QByteArray(CURL_ERROR_SIZE + 1, '\0');

    CURL *handle = curl_easy_init();
    CURLM *group = curl_multi_init();
    if (!handle || !group) {
        if (handle)
            curl_easy_cleanup(handle);
        if (group)
            curl_multi_cleanup(group);
        *error = QStringLiteral("libcurl could not make a transfer");
        return false;
    }
    easy = handle;
    multi = group;
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &FTPTransfer::readData);
    curl_easy_setopt(handle, CURLOPT_READDATA, this);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer.data());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Passive mode: the client opens the data connection.
    curl_easy_setopt(handle, CURLOPT_FTPPORT, nullptr);
    // A server that stops taking data ends the transfer instead of holding it for ever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 80L);
    if (createFolders)
        curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    if (explicitTls)
        curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    if (QUrl(target.url).scheme() == QLatin1String("sftp")) {
        static const QByteArray knownHosts =
            QFile::encodeName(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
        curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS, knownHosts.constData());
    }
    curl_multi_setopt(group, CURLMOPT_SOCKETFUNCTION, &FTPTransfer::watchSocket);
    curl_multi_setopt(group, CURLMOPT_SOCKETDATA, this);
    status = Status::Opening;
    if (curl_multi_add_handle(group, handle) != CURLM_OK) {
        release();
        status = Status::Error;
        *error = QStringLiteral("libcurl could not start the transfer");
        return false;
    }
    int running = 0;
    curl_multi_socket_action(group, CURL_SOCKET_TIMEOUT, 0, &running);
    collectFinished();
    return true;
}

FTPTransfer::Status FTPTransfer::poll()
{
    if (multi && (status == Status::Opening || status == Status::Open)) {
        int running = 0;
        curl_multi_socket_action(static_cast<CURLM *>(multi), CURL_SOCKET_TIMEOUT, 0, &running);
        collectFinished();
    }
    if (status == Status::Done || status == Status::Error)
        release();
    return status;
}

void FTPTransfer::collectFinished()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(static_cast<CURLM *>(multi), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *handle = message->easy_handle;
        result = int(message->data.result);
        curl_off_t micros = 0;
        curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &micros);
        elapsed = double(micros) / 1e6;
        if (message->data.result == CURLE_OK) {
            status = Status::Done;
        } else {
            long number = 0;
            curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &number);
            osErrno = int(number);
            detail = QString::fromUtf8(errorBuffer.constData());
            if (detail.isEmpty())
                detail = QString::fromUtf8(curl_easy_strerror(message->data.result));
            status = Status::Error;
        }
        return;
    }
    if (asked && status == Status::Opening)
        status = Status::Open;
}
