/*
 * Stores and fetches passwords by account, trying the keyring first and a JSON file of
 * account-to-password strings second. runJob() makes the asynchronous keychain job look like a
 * plain call by running a local event loop, so other events of the calling thread are handled
 * during a read or write. The file is always read whole, changed in memory and replaced whole by
 * writeFile(). A successful keyring write also removes the account from the file, so that the two
 * do not disagree later.
 */
#include "SecretStore.h"
#include "base/LogManager.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const SecretStore::serviceName = "Nivostat";

namespace {
// Atomic, so it can be changed while another thread is in runJob(); a wait already begun keeps its
// old limit.
std::atomic<int> timeLimitMs = SecretStore::defaultKeyringTimeLimitMs;

// Both readPassword() and writePassword() treat anything but Done as a reason to turn to the file.
enum class KeyringAnswer
{
    Done,
    NotFound,
    Unavailable   // no keyring service, no session bus, refused or no answer in time
};

// Runs one keychain job to its end or to the time limit. A job that does not answer in time is
// left to finish (and delete itself) on its own.
KeyringAnswer runJob(QKeychain::Job *job, QString *error, QString *text = nullptr)
{
    job->setAutoDelete(true);
    // Keeps the library from storing in plain text by itself; falling back to a file is decided in
    // this code alone.
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QKeychain::Error code = QKeychain::NoError;
    // The local loop is the context object, so the connection ends when this function returns. A
    // job that answers after the time limit then cannot write to the captured locals, which are
    // gone.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        code = done->error();
        if (code != QKeychain::NoError)
            *error = done->errorString();
        else if (text)
            *text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
        loop.quit();
    });
    const int limit = timeLimitMs;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). Its quit() would come before exec() and be lost, and the
    // loop would then sit until the timer ended it.
    if (!finished)
        loop.exec();
    if (!finished) {
        *error = QStringLiteral("the keyring did not answer within %1 seconds").arg(limit / 1000);
        return KeyringAnswer::Unavailable;
    }
    if (code == QKeychain::NoError)
        return KeyringAnswer::Done;
    return code == QKeychain::EntryNotFound ? KeyringAnswer::NotFound : KeyringAnswer::Unavailable;
}

// A file that does not exist counts as an empty store and succeeds; one that exists but holds no
// JSON object fails. checkPrivate is set for reading a password only: writers replace the file
// with a private one anyway, which is how storing again repairs its mode.
bool readFile(QJsonObject *entries, QString *error, bool checkPrivate)
{
    const QString path = SecretStore::filePath();
    QFile file(path);
    if (!file.exists()) {
        *entries = QJsonObject();
        return true;
    }
    // Any permission bit for group or others is enough to refuse: mode 0644 leaves 044 after the
    // mask, 0600 leaves 0.
    struct stat status = {};
    if (checkPrivate && ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *error = QStringLiteral("%1 can be read by other users; make it private with "
                                "\"chmod 600 %1\" or store the password again")
                     .arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a password file").arg(path);
        return false;
    }
    *entries = document.object();
    return true;
}

// Written whole to a private temporary file beside the old one, then renamed over it, so the
// file is never readable by others, not even for a moment.
bool writeFile(const QJsonObject &entries, QString *error)
{
    const QString path = SecretStore::filePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    // The temporary file is in the same folder because rename() replaces a file in one step only
    // within one file system. mkstemp() fills in the six X's in this buffer.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());   // mode 0600
    if (fd < 0) {
        *error = QStringLiteral("cannot write in %1: %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QByteArray data = QJsonDocument(entries).toJson();
    qsizetype written = 0;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // write() may take only part of the data, so the loop goes on from what was written. An
    // interrupted call is repeated; any other error, or a write of 0 bytes, ends the loop as a
    // failure.
    while (ok && written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    // The data is forced to disk before the rename, so a crash does not put an empty or partial
    // file in place of the old one.
    ok = ok && ::fsync(fd) == 0;
    // close() can change errno, so the cause of a failed write is kept before it. If only the
    // rename failed, the fresh errno is reported instead.
    const int savedErrno = errno;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(ok ? errno : savedErrno)));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool readFromFile(const QString &account, QString *password, QString *error)
{
    QJsonObject entries;
    if (!readFile(&entries, error, true))
        return false;
    const QJsonValue value = entries.value(account);
    // A missing account gives an undefined value, so this one test covers both an absent entry and
    // one that is not a string.
    if (!value.isString()) {
        *error = QStringLiteral("no password is stored for \"%1\"").arg(account);
        return false;
    }
    *password = value.toString();
    return true;
}

// After a store in the keyring an older copy in the file would only linger.
void forgetInFile(const QString &account)
{
    QJsonObject entries;
    QString ignored;
    // Nothing is written when the file is unreadable or lacks the account, so a keyring user does
    // not get a file made here. Failures stay silent because the password is already stored in the
    // keyring.
    if (!readFile(&entries, &ignored, false) || !entries.contains(account))
        return;
    entries.remove(account);
    writeFile(entries, &ignored);
}
}   // namespace

void SecretStore::setKeyringTimeLimit(int milliseconds)
{
    timeLimitMs = milliseconds;
}

int SecretStore::keyringTimeLimit()
{
    return timeLimitMs;
}

QString SecretStore::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Nivostat/secrets.json");
}

bool SecretStore::keyringSkipped()
{
    // Only the exact value "file" counts; "FILE" or "1" leaves the keyring in use.
    return qgetenv("NIVO_SECRET_STORE") == "file";
}

// The file is consulted also when the keyring answers but has no entry, since the password may
// have been stored while no keyring was available. *password is left alone on failure, and error
// may be null.
bool SecretStore::readPassword(const QString &account, QString *password, QString *error)
{
    QString ignored;
    QString &problem = error ? *error : ignored;
    if (!keyringSkipped()) {
        auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(serviceName));
        job->setKey(account);
        QString keyringError;
        QString text;
        if (runJob(job, &keyringError, &text) == KeyringAnswer::Done) {
            *password = text;
            return true;
        }
        if (readFromFile(account, password, &problem))
            return true;
        // Both causes are joined, as the file's message alone would hide why the keyring gave
        // nothing.
        problem = QStringLiteral("%1 (keyring: %2)").arg(problem, keyringError);
        return false;
    }
    return readFromFile(account, password, &problem);
}

// On success *where names the place used; on failure it is not set. where, keptAside and error may
// each be null.
bool SecretStore::writePassword(const QString &account, const QString &password, QString *error,
                                Location *where, QString *keptAside)
{
    QString ignored;
    QString &problem = error ? *error : ignored;
    if (!keyringSkipped()) {
        auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(serviceName));
        job->setKey(account);
        job->setTextData(password);
        QString keyringError;
        if (runJob(job, &keyringError) == KeyringAnswer::Done) {
            forgetInFile(account);
            if (where)
                *where = Location::Keyring;
            return true;
        }
    }
    QJsonObject entries;
    QString readProblem;
    if (!readFile(&entries, &readProblem, false)) {
        // Whatever else it holds is not thrown away: it is kept beside the new file, private
        // as it was, for the person to look at.
        const QString aside =
            filePath() + QStringLiteral(".unreadable-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // QFile::rename() does not overwrite an existing file, so an earlier copy set aside is not
        // lost. If the move fails, nothing is written and the old file stays where it is.
        if (!QFile::rename(filePath(), aside)) {
            problem =
                QStringLiteral("%1, and it could not be kept aside as %2").arg(readProblem, aside);
            return false;
        }
        NSLog(QStringLiteral("SecretStore: %1; it is kept as %2 and a new file made.")
                  .arg(readProblem, aside));
        // Set before the new file is written, so the caller learns of the move even when
        // writeFile() then fails.
        if (keptAside)
            *keptAside = aside;
        entries = QJsonObject();
    }
    // Replaces the account's old password if there is one and keeps the other entries.
    entries.insert(account, password);
    if (!writeFile(entries, &problem))
        return false;
    if (where)
        *where = Location::File;
    return true;
}
