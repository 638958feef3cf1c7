/*
 * Sends one block of bytes to a server with libcurl on a detached thread. start() fills a State,
 * hands one shared reference to the thread and keeps another; run() performs the transfer while
 * its callbacks update atomics in that State. poll() copies the progress into the status member,
 * and the result getters go by that member, so they change after a poll() and not before.
 * Cancelling sets a flag and shuts the sockets, and the owner can go away at once because the
 * thread's reference keeps the State alive.
 */
#include "FTPTransfer.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
void initialiseCurlOnce()
{
    // A local static is initialised once even when several threads arrive together, so libcurl's
    // global set-up is complete before a handle is made.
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
    // The login is passed to libcurl apart from the address, so a user name inside the address is
    // taken out.
    QUrl plain = url.adjusted(QUrl::RemoveUserInfo);
    *explicitTls = false;
    if (plain.scheme() == QLatin1String("ftps") && plain.port(21) != 990) {
        plain.setScheme(QStringLiteral("ftp"));
        *explicitTls = true;
    }
    return plain.toEncoded();
}
}   // namespace

// Shared by the caller and the transfer's thread, and kept alive by whichever ends last.
struct FTPTransfer::State
{
    // Filled in before the thread starts, read only by it.
    QByteArray url, user, password, caFile, knownHosts, body;
    bool explicitTls = false;
    bool createFolders = false;
    long stallSeconds = 80;

    std::atomic<bool> cancelled = false;
    // Set at libcurl's first request for data; this is what tells Open from Opening.
    std::atomic<bool> asked = false;
    std::atomic<qint64> sent = 0;
    // Shared by all transfers, and counts events, not bytes.
    static inline std::atomic<qint64> activity = 0;
    std::atomic<int> status = int(Status::Opening);

    // Written by the thread before status turns Done or Error.
    double elapsed = 0;
    int osErrno = 0;
    int result = 0;
    int response = 0;
    QString detail;

    std::mutex socketsMutex;
    std::vector<int> sockets;

    // The flag is set before the lock is taken, and openSocket() checks it under the same lock: a
    // socket is either in the list and shut here, or is not opened at all.
    void cancel()
    {
        cancelled = true;
        // A thread waiting for a reply wakes at once when its connections are shut.
        std::lock_guard<std::mutex> guard(socketsMutex);
        // Shut but not closed: libcurl still owns the descriptors and closes them through
        // closeSocket().
        for (const int socket : sockets)
            ::shutdown(socket, SHUT_RDWR);
    }

    static curl_socket_t openSocket(void *self, curlsocktype, curl_sockaddr *address)
    {
        auto *state = static_cast<State *>(self);
        std::lock_guard<std::mutex> guard(state->socketsMutex);
        if (state->cancelled)
            return CURL_SOCKET_BAD;
        const int fd =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd >= 0)
            state->sockets.push_back(fd);
        return fd >= 0 ? fd : CURL_SOCKET_BAD;
    }

    static int closeSocket(void *self, curl_socket_t socket)
    {
        auto *state = static_cast<State *>(self);
        std::lock_guard<std::mutex> guard(state->socketsMutex);
        // Taken off the list before the close and under the lock, so cancel() cannot shut a
        // descriptor number the system has since given to something else.
        std::erase(state->sockets, socket);
        ::close(socket);
        return 0;
    }

    static size_t readData(char *buffer, size_t size, size_t count, void *self)
    {
        auto *state = static_cast<State *>(self);
        state->asked = true;
        const qint64 at = state->sent;
        // With a body of 40000 bytes and room for 16384, the calls give 16384, 16384 and 7232; a
        // further call gives 0, which means the end to libcurl.
        const size_t n = std::min<size_t>(size * count, size_t(state->body.size() - at));
        std::memcpy(buffer, state->body.constData() + at, n);
        state->sent = at + qint64(n);
        ++activity;
        return n;
    }

    // Only counts what comes in; the lines going out (the password among them) are not looked
    // at.
    static int debug(CURL *, curl_infotype type, char *, size_t, void *)
    {
        if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN || type == CURLINFO_SSL_DATA_IN)
            ++activity;
        return 0;
    }

    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A value other than 0 makes libcurl abort the transfer.
        return static_cast<State *>(self)->cancelled ? 1 : 0;
    }

    void run();
};

void FTPTransfer::State::run()
{
    // Zeroed, so an empty text later means that libcurl wrote no message.
    char errorBuffer[CURL_ERROR_SIZE + 1] = {};
    CURL *handle = curl_easy_init();
    if (!handle) {
        detail = QStringLiteral("libcurl could not make a transfer");
        result = int(CURLE_FAILED_INIT);
        status = int(Status::Error);
        return;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &State::readData);
    curl_easy_setopt(handle, CURLOPT_READDATA, this);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl leaves the progress callback uncalled unless this is 0, and cancelled is read there.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // The debug callback is called in verbose mode alone, and takes the place of the usual
    // printing to stderr.
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &State::debug);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &State::progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &State::openSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &State::closeSocket);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this);
    // Passive mode: the client opens the data connection.
    curl_easy_setopt(handle, CURLOPT_FTPPORT, nullptr);
    // A server that stops taking data, or stops answering (after the file, say), ends the
    // transfer instead of holding it for ever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than 1 byte a second for this long ends with CURLE_OPERATION_TIMEDOUT, which failure()
    // reports as Stalled.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
    if (createFolders)
        curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    // With CURLUSESSL_ALL the transfer fails when the server refuses TLS, rather than going on in
    // the clear.
    if (explicitTls)
        curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    if (!knownHosts.isEmpty())
        curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS, knownHosts.constData());

    // Blocks this thread until the transfer ends; the results are then read from the handle before
    // the clean-up frees it.
    const CURLcode code = curl_easy_perform(handle);
    curl_off_t micros = 0;
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &micros);
    long number = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &number);
    long reply = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply);
    curl_easy_cleanup(handle);
    // The password leaves memory with the transfer.
    password.fill('\0');

    elapsed = double(micros) / 1e6;
    result = int(code);
    response = int(reply);
    if (code != CURLE_OK) {
        osErrno = int(number);
        detail = QString::fromUtf8(errorBuffer).trimmed();
        // Some errors leave the buffer empty; the general text for the code is used then.
        if (detail.isEmpty())
            detail = QString::fromUtf8(curl_easy_strerror(code));
    }
    ++activity;
    // Stored last: a thread that sees Done or Error here also sees the plain fields written above,
    // which have no lock.
    status = int(code == CURLE_OK ? Status::Done : Status::Error);
}

FTPTransfer::FTPTransfer()
{
    initialiseCurlOnce();
}

FTPTransfer::~FTPTransfer()
{
    if (state)
        state->cancel();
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

bool FTPTransfer::start(const Target &target, const QByteArray &data, QString *error)
{
    if (state)
        state->cancel();
    state.reset();
    // With no State, poll() returns this member, so a failed start reads as Error, while failure()
    // still gives None.
    status = Status::Error;
    if (!validAddress(target.url)) {
        *error = QStringLiteral("not an ftp, ftps or sftp address");
        return false;
    }
    auto next = std::make_shared<State>();
    next->url = curlAddress(QUrl(target.url, QUrl::StrictMode), &next->explicitTls);
    next->user = target.user.toUtf8();
    next->password = target.password.toUtf8();
    next->caFile = QFile::encodeName(target.certificateAuthorities);
    next->body = data;
    // A limit of 0 would switch libcurl's low speed check off, so 0 or less becomes 1.
    next->stallSeconds = std::max(1, target.stallSeconds);
    next->createFolders = createFolders;
    if (QUrl(target.url).scheme() == QLatin1String("sftp"))
        next->knownHosts =
            QFile::encodeName(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    try {
        // The lambda holds its own reference, which lets the State outlive this object.
        std::thread([next] { next->run(); }).detach();
    } catch (const std::system_error &) {
        *error = QStringLiteral("no thread could be started for the transfer");
        return false;
    }
    state = std::move(next);
    status = Status::Opening;
    return true;
}

FTPTransfer::Status FTPTransfer::poll()
{
    if (!state)
        return status;
    status = Status(state->status.load());
    // The thread stores no Open of its own; it follows from asked while the transfer has not
    // ended.
    if (status == Status::Opening && state->asked)
        status = Status::Open;
    return status;
}

qint64 FTPTransfer::activity()
{
    return State::activity.load();
}

bool FTPTransfer::wasOpened() const
{
    return state && state->asked;
}

qint64 FTPTransfer::bytesWritten() const
{
    // Bytes handed to libcurl, which may be ahead of what the server has received.
    return state ? state->sent.load() : 0;
}

double FTPTransfer::seconds() const
{
    // elapsed is not atomic; it is read after poll() has seen Done, when the thread no longer
    // writes it.
    return state && status == Status::Done ? state->elapsed : 0;
}

int FTPTransfer::osError() const
{
    return state && status == Status::Error ? state->osErrno : 0;
}

int FTPTransfer::resultCode() const
{
    return state && status == Status::Error ? state->result : 0;
}

int FTPTransfer::responseCode() const
{
    return state && (status == Status::Error || status == Status::Done) ? state->response : 0;
}

QString FTPTransfer::errorText() const
{
    return state && status == Status::Error ? state->detail : QString();
}

FTPTransfer::Failure FTPTransfer::failure() const
{
    if (!state || status != Status::Error)
        return Failure::None;
    // The reply code goes before libcurl's code: 552 is NoRoom whichever error libcurl made of it.
    if (state->response == 452 || state->response == 552)
        return Failure::NoRoom;
    switch (CURLcode(state->result)) {
    case CURLE_LOGIN_DENIED:
        return Failure::LoginRefused;
    case CURLE_OPERATION_TIMEDOUT:
        return Failure::Stalled;
    case CURLE_COULDNT_CONNECT:
        return Failure::Unreachable;
    case CURLE_COULDNT_RESOLVE_HOST:
        return Failure::UnknownHost;
    case CURLE_REMOTE_DISK_FULL:
        return Failure::NoRoom;
    case CURLE_REMOTE_ACCESS_DENIED:
        // Refused on the way to the folder (a change into it, or making it), before the file.
        return state->asked ? Failure::Other : Failure::FolderRefused;
    default:
        // A reply of 530 ("not logged in") to the password is a refused login too.
        return state->response == 530 && !state->asked ? Failure::LoginRefused : Failure::Other;
    }
}
