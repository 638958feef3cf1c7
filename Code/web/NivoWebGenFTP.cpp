#include "NivoWebGenFTP.h"
#include "FTPPasswordProvider.h"
#include "NivoWebGen.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "notify/MailManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QUrl>

namespace {
constexpr double pollSeconds = 0.2;

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

void logWeb(const QString &text)
{
    LogManager::sharedInstance()->do_log_entry_web(text);
}
}   // namespace

NivoWebGenFTP *NivoWebGenFTP::sharedInstance()
{
    return SharedInstance<NivoWebGenFTP>::get();
}

NivoWebGenFTP *NivoWebGenFTP::existingInstance()
{
    return SharedInstance<NivoWebGenFTP>::existing();
}

void NivoWebGenFTP::resetSharedInstance()
{
    SharedInstance<NivoWebGenFTP>::reset();
}

NivoWebGenFTP::NivoWebGenFTP(QObject *parent)
    : QObject(parent), digests(UploadDigests::defaultPath())
{
    connect(TimeBaseManager::sharedInstance(), &TimeBaseManager::uploadPollTick, this,
            &NivoWebGenFTP::uploadFiles);
}

NivoWebGenFTP::~NivoWebGenFTP() = default;

void NivoWebGenFTP::setTimeLimit(double seconds)
{
    timeLimitTicks = int(seconds / pollSeconds);
}

void NivoWebGenFTP::dropTransfer()
{
    // A file cut off on its way may have left a part on the server: it goes again next time.
    if (myStreamRef && (upload_state == 3 || upload_state == 4 || upload_state == 6))
        digests.forget(QUrl(myURL).adjusted(QUrl::RemoveUserInfo).toString());
    myStreamRef.reset();
}

void NivoWebGenFTP::resetUpload()
{
    dropTransfer();
    uploadArray.clear();
    upload_index = 0;
    upload_state = 1;
}

void NivoWebGenFTP::addToUploadList(const QString &name)
{
    uploadArray.append(name);
}

void NivoWebGenFTP::doUpload()
{
    TimeBaseManager::sharedInstance()->startUploadPollTimer();
}

void NivoWebGenFTP::upload()
{
    SettingsStore *s = settings();
    if (upload_state != 0) {
        logWeb(L("***Could not upload web pages as upload currently in-progress***"));
        NSLogVerbose(QStringLiteral("***Upload already in-progress at start of new upload***"));
        logNotSent(L("the next upload starts over"), false);
        if (s->boolForKey(Keys::sendAdminEmail)) {
            NSLogVerbose(QStringLiteral("Nivo: FTP warning."));
            if (MailManager::sharedInstance()->deliverMessage(
                    L("Nivo did not complete uploading to the web-server. Retrying..."),
                    L("Nivo Admin Alert2"), s->stringForKey(Keys::Email1)))
                NSLogVerbose(QStringLiteral("Nivo: FTP - Sent admin email warning FTP did not "
                                            "complete."));
            else
                NSLog(QStringLiteral("Nivo: Failed to send FTP warning email."));
        }
        dropTransfer();
        upload_state = 0;
    }

    resetUpload();
    for (const char *name : {"background.jpg", "index.html", "menu.html", "stats.html"})
        addToUploadList(QString::fromLatin1(name));
    if (s->boolForKey(Keys::webCamEnabled) && !s->boolForKey(Keys::remoteWebCam))
        addToUploadList(QStringLiteral("webcam.jpg"));
    static const char *const graphs[] = {
        "dewpoint",      "temperature",   "windchill",      "rh",      "windspeed",
        "winddirection", "precipitation", "precipitationc", "pressure"};
    for (int location = 0; location < 3; ++location) {
        if (!s->boolForKey(Keys::LocationInUse.ofIndex(location)))
            continue;
        const QString n = QString::number(location + 1);
        const QString conditions = QStringLiteral("conditions") + n + QStringLiteral(".html");
        const QString journal = QStringLiteral("journal") + n + QStringLiteral(".html");
        // Location 1 lists its conditions page first, the others their journal.
        addToUploadList(location == 0 ? conditions : journal);
        addToUploadList(location == 0 ? journal : conditions);
        for (const char *graph : graphs)
            addToUploadList(QString::fromLatin1(graph) + n + QStringLiteral(".jpg"));
    }

    logWeb(NivoFormat::format(L("***FTP: Upload %i starting***"), {upload_counter + 1}));
    ++upload_counter;
    doUpload();
}

QString NivoWebGenFTP::addressOf(const QString &name) const
{
    return settings()->stringForKey(Keys::FTPURL) + u'/' + name;
}

void NivoWebGenFTP::abortUpload()
{
    dropTransfer();
    upload_index = int(uploadArray.size());
    upload_state = 1;
}

void NivoWebGenFTP::finishFile(bool sent)
{
    const QString key = QUrl(myURL).adjusted(QUrl::RemoveUserInfo).toString();
    if (sent)
        digests.remember(key, fileData);
    else
        digests.forget(key);
    upload_state = 7;
}

void NivoWebGenFTP::logNotSent(const QString &reason, bool always)
{
    // The file in hand has not reached the server either.
    const QStringList left = uploadArray.mid(upload_index);
    if (left.isEmpty())
        return;
    const QString line =
        NivoFormat::format(L("FTP: Not sent (%@): %@"), {reason, left.join(QStringLiteral(", "))});
    if (always)
        logEntry(line);
    else
        logWeb(line);
}

void NivoWebGenFTP::endUpload()
{
    TimeBaseManager::sharedInstance()->stopUploadPollTimer();
    dropTransfer();
    upload_state = 0;
    runPassword.fill(u'\0');
    runPassword.clear();
    havePassword = false;
    quitTicks = -1;
    Q_EMIT uploadFinished();
    if (quitDone)
        std::exchange(quitDone, nullptr)();
}

bool NivoWebGenFTP::finishBeforeQuit(std::function<void()> done)
{
    if (upload_state == 0)
        return false;
    quitDone = std::move(done);
    quitTicks = 0;
    return true;
}

void NivoWebGenFTP::startFile()
{
    const QString name = uploadArray.at(upload_index);
    logWeb(NivoFormat::format(L("FTP: Uploading %@ to FTP server."), {name}));
    SettingsStore *s = settings();
    if (s->stringForKey(Keys::FTPURL).isEmpty()) {
        logWeb(L("FTP Error: URL is blank. FTP upload aborting."));
        abortUpload();
        return;
    }
    myURL = addressOf(name);
    if (!FTPTransfer::validAddress(myURL)) {
        logWeb(L("FTP Error: URL is invalid."));
        abortUpload();
        return;
    }
    const QString user = s->stringForKey(Keys::FTPUser);
    if (user.isEmpty()) {
        logWeb(L("FTP Error: User is blank. FTP upload aborting."));
        abortUpload();
        return;
    }
    if (!havePassword) {
        QString reason;
        if (!passwords || !passwords->readPassword(&runPassword, &reason))
            runPassword.clear();
        if (runPassword.isEmpty()) {
            logWeb(L("FTP Error: Password is blank. FTP upload aborting."));
            if (!reason.isEmpty())
                logWeb(NivoFormat::format(L("FTP: %@"), {reason}));
            abortUpload();
            return;
        }
        havePassword = true;
    }

    QFile file(NivoWebGen::getWebPath() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        logWeb(NivoFormat::format(L("FTP: No such file - %@!"), {name}));
        upload_state = 7;
        return;
    }
    fileData = file.readAll();
    if (digests.unchanged(QUrl(myURL).adjusted(QUrl::RemoveUserInfo).toString(), fileData)) {
        logWeb(NivoFormat::format(L("FTP: %@ is unchanged since its last upload; not sent again."),
                                  {name}));
        upload_state = 7;
        return;
    }

    myStreamRef = std::make_unique<FTPTransfer>();
    QString error;
    if (!myStreamRef->start({myURL, user, runPassword, caFile}, fileData, &error)) {
        logWeb(L("FTP Error: Failed to start to open a stream to FTP server"));
        myStreamRef.reset();
        abortUpload();
        return;
    }
    wait_timer = 0;
    upload_state = 3;
}

void NivoWebGenFTP::uploadFiles()
{
    // Reading the password may wait for the keyring with the event loop running, and the
    // next tick must not start a second step meanwhile.
    if (inStep)
        return;
    inStep = true;
    step();
    inStep = false;
}

void NivoWebGenFTP::step()
{
    if (quitTicks >= 0 && upload_state != 0 && ++quitTicks > timeLimitTicks) {
        // The last word on this site before the program ends, with or without the FTP log.
        logNotSent(L("Nivo quit before the upload finished"), true);
        endUpload();
        return;
    }
    // A finished file hands over to the next one in the same tick; a tick ends where a
    // transfer is under way or the upload has ended.
    for (;;) {
        switch (upload_state) {
        case 0:
            return;
        case 1:
            if (upload_index >= uploadArray.size()) {
                logWeb(L("Web page upload finished."));
                endUpload();
                return;
            }
            startFile();
            if (upload_state == 3)
                return;
            break;
        case 3:
        case 4:
        case 6:
            pollTransfer();
            if (upload_state != 7)
                return;
            break;
        case 7:
            myStreamRef.reset();
            ++upload_index;
            upload_state = 1;
            break;
        default:
            NSLog(QStringLiteral("NivoWebGenFTP:uploadFiles - hit default"));
            abortUpload();
            return;
        }
    }
}

void NivoWebGenFTP::pollTransfer()
{
    const FTPTransfer::Status status = myStreamRef->poll();
    const QString name = uploadArray.at(upload_index);
    switch (status) {
    case FTPTransfer::Status::Opening:
        if (++wait_timer > timeLimitTicks) {
            logWeb(L("FTP Upload timed out. Cancelling upload."));
            abortUpload();
        }
        break;
    case FTPTransfer::Status::Open:
        upload_state = 4;
        break;
    case FTPTransfer::Status::Done: {
        const double seconds = std::max(myStreamRef->seconds(), 0.001);
        logWeb(NivoFormat::format(
            L("FTP: Uploaded %@ to FTP server - no errors. Wrote %i bytes (%.1f KB/s)."),
            {name, myStreamRef->bytesWritten(), myStreamRef->bytesWritten() / seconds / 1024}));
        finishFile(true);
        break;
    }
    case FTPTransfer::Status::Error:
        if (!myStreamRef->wasOpened())
            logWeb(L("FTP Error: Whilst opening stream to FTP server. Check FTP user name and "
                     "password."));
        else
            logWeb(describeError(*myStreamRef));
        logWeb(NivoFormat::format(L("FTP: %@"), {myStreamRef->errorText()}));
        finishFile(false);
        break;
    }
}

QString NivoWebGenFTP::decodeFTPError(int domain, int code)
{
    switch (domain) {
    case 1:
        return NivoFormat::format(L("FTP Error uploading to FTP server. Posix Error %i"), {code});
    case 2:
        return NivoFormat::format(L("FTP Error uploading to FTP server. Mac OS Error %i"), {code});
    case -1:
        return NivoFormat::format(L("FTP Error uploading to FTP server. Custom Error %i"), {code});
    default:
        return NivoFormat::format(L("FTP Error uploading to FTP server. FTP Error %i"), {code});
    }
}

QString NivoWebGenFTP::describeError(const FTPTransfer &transfer)
{
    if (transfer.osError() != 0)
        return decodeFTPError(1, transfer.osError());
    return decodeFTPError(3, transfer.resultCode());
}
