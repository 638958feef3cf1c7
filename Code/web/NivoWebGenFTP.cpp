/*
 * Uploads the generated site over FTP as a state machine stepped by a timer, so nothing here
 * blocks on a transfer. upload() builds the file list and starts the timer; each tick enters
 * step(), which starts the next file or polls the transfer in hand. upload_state holds the
 * position: 0 idle, 1 next file, 3 opening, 4 open, 7 file dealt with. Once the list is used up,
 * or abortUpload() has skipped to its end, state 1 settles the outcome and endUpload() goes back
 * to 0. resumeFrom, outage and the digests outlive one upload and shape the next.
 */
#include "NivoWebGenFTP.h"
#include "FTPPasswordProvider.h"
#include "NivoWebGen.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/ProgramTimer.h"
#include "base/SharedServices.h"
#include "notify/MailManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/SwitchedLog.h"
#include "settings/WebFolder.h"

#include <QFile>
#include <QUrl>

namespace {
constexpr double pollSeconds = 0.2;
// At quit: how long the server may say nothing before the upload is given up.
constexpr qint64 quitQuietMs = 3000;

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

void logWeb(const QString &text)
{
    logWebEntry(text);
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
    : QObject(parent), digests(UploadDigests::defaultPath()),
      pollTimer(new ProgramTimer(0.2, true, this))
{
    connect(pollTimer, &ProgramTimer::fired, this, &NivoWebGenFTP::uploadFiles);
}

NivoWebGenFTP::~NivoWebGenFTP() = default;

// Kept in whole milliseconds, so 0.3 becomes 300. The one value bounds three things: the opening
// of a file's connection, the stall time handed to the transfer, and the whole grace period at
// quit.
void NivoWebGenFTP::setTimeLimit(double seconds)
{
    timeLimitMs = qint64(seconds * 1000);
}

// Must run while upload_state still describes the transfer, since the state decides whether the
// digest is forgotten; the callers therefore change the state only afterwards. In state 7 the
// digest stays, because that file has already been settled by finishFile().
void NivoWebGenFTP::dropTransfer()
{
    // A file cut off on its way may have left a part on the server: it goes again next time.
    if (myStreamRef && (upload_state == 3 || upload_state == 4 || upload_state == 6))
        digests.forget(QUrl(myURL).adjusted(QUrl::RemoveUserInfo).toString());
    myStreamRef.reset();
}

// Leaves the state at 1, not 0, so isUploading() is true from here on, before the first tick.
// resumeFrom and outage are kept on purpose: upload() needs the first after this call, and the
// second spans several uploads.
void NivoWebGenFTP::resetUpload()
{
    dropTransfer();
    uploadArray.clear();
    upload_index = 0;
    upload_state = 1;
    causesLogged.clear();
    refusedFiles.clear();
}

void NivoWebGenFTP::addToUploadList(const QString &name)
{
    uploadArray.append(name);
}

void NivoWebGenFTP::doUpload()
{
    pollTimer->start();
}

// Builds the list afresh from the settings: six fixed files, perhaps the webcam picture, and for
// each location in use two pages and 27 pictures (9 graphs for 3 spans). One location without a
// webcam makes 6 + 29 = 35 files. Nothing is sent here; the first file starts with the timer's
// tick.
void NivoWebGenFTP::upload()
{
    SettingsStore *s = settings();
    // A new upload replaces one still running instead of waiting for it. The order matters: the
    // unsent files and the resume point are read from the old list before resetUpload() clears it,
    // and dropTransfer() runs before the state becomes 0 so that a half-sent file loses its
    // digest.
    if (upload_state != 0) {
        logWeb(L("***Could not upload web pages as upload currently in-progress***"));
        NSLogVerbose(QStringLiteral("***Upload already in-progress at start of new upload***"));
        logNotSent(L("the next upload goes on from here"), false);
        resumeFrom = upload_index < uploadArray.size() ? uploadArray.at(upload_index) : QString();
        uploadIncomplete();
        dropTransfer();
        upload_state = 0;
    }

    resetUpload();
    for (const char *name :
         {"background.jpg", "index.html", "menu.html", "stats.html", "favicon.svg", "favicon.png"})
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
        for (const WebSpan span : {WebSpan::Day, WebSpan::Week, WebSpan::Month})
            for (const char *graph : graphs)
                addToUploadList(
                    NivoWebGen::pictureName(QString::fromLatin1(graph), location, span));
    }

    // An upload that did not finish is taken up where it stopped, so that a slow server still
    // gets every file in turn; what it had before comes after.
    const qsizetype resumeAt = resumeFrom.isEmpty() ? -1 : uploadArray.indexOf(resumeFrom);
    // Rotates the list: with a, b, c, d and a stop at c, the order becomes c, d, a, b. Index 0
    // needs no turning, and -1 means there is nothing to resume or the file is no longer listed,
    // for example because its location was switched off; the list then keeps its normal order.
    if (resumeAt > 0)
        uploadArray = uploadArray.mid(resumeAt) + uploadArray.mid(0, resumeAt);
    filesMissed = 0;

    logWeb(NivoFormat::format(L("***FTP: Upload %i starting***"), {upload_counter + 1}));
    ++upload_counter;
    doUpload();
}

// Joins the FTPURL setting and the name with one slash, so a setting ending in /www gives
// /www/index.html.
QString NivoWebGenFTP::addressOf(const QString &name) const
{
    return settings()->stringForKey(Keys::FTPURL) + u'/' + name;
}

// Gives up the whole upload, not just the file in hand. It does not end it directly, as the
// callers are still inside startFile() or pollTransfer(); it only arranges for step() to do so.
// filesMissed rises by one however many files remain, because step() only asks whether it is zero.
void NivoWebGenFTP::abortUpload(bool serverFailed)
{
    dropTransfer();
    if (upload_index < uploadArray.size()) {
        resumeFrom = uploadArray.at(upload_index);
        // Settings that are missing are the person's to mend, not an outage to mail about.
        if (serverFailed)
            ++filesMissed;
    }
    // An index past the end together with state 1 sends step() down the same path as a list that
    // was worked through. The resume point has to be taken before this, while the index still
    // names the file.
    upload_index = int(uploadArray.size());
    upload_state = 1;
}

void NivoWebGenFTP::uploadIncomplete()
{
    // One administrative mail per outage, however many uploads it spoils.
    if (outage)
        return;
    // Set before the mail setting is looked at, so switching the mails on in the middle of an
    // outage brings no late warning for it.
    outage = true;
    SettingsStore *s = settings();
    if (!s->boolForKey(Keys::sendAdminEmail))
        return;
    NSLogVerbose(QStringLiteral("Nivo: FTP warning."));
    const bool handedOver = MailManager::sharedInstance()->sendMessage(
        L("Nivo did not complete uploading to the web-server. Retrying..."), L("Nivo Admin Alert2"),
        s->stringForKey(Keys::Email1), [](bool accepted) {
            if (accepted)
                NSLogVerbose(QStringLiteral("Nivo: FTP - Sent admin email warning FTP did not "
                                            "complete."));
            else
                NSLog(QStringLiteral("Nivo: Failed to send FTP warning email."));
        });
    if (!handedOver)
        NSLog(QStringLiteral("Nivo: Failed to send FTP warning email."));
}

void NivoWebGenFTP::uploadComplete()
{
    // Cleared before the outage test, because an upload that went through must make the next one
    // start at the top of the list whether or not there was an outage.
    resumeFrom.clear();
    if (!outage)
        return;
    outage = false;
    SettingsStore *s = settings();
    if (!s->boolForKey(Keys::sendAdminEmail))
        return;
    MailManager::sharedInstance()->sendMessage(
        L("Nivo has uploaded every file to the web-server again."), L("Nivo Admin Alert2"),
        s->stringForKey(Keys::Email1), [](bool accepted) {
            if (!accepted)
                NSLog(QStringLiteral("Nivo: Failed to send the FTP recovery email."));
        });
}

// Settles a file whose transfer has ended; state 7 then makes step() move on. The digest is keyed
// by the address without user name and password, so a change of login does not make files count as
// new. A refused file loses its digest and is therefore tried again by the next upload.
void NivoWebGenFTP::finishFile(bool sent)
{
    const QString key = QUrl(myURL).adjusted(QUrl::RemoveUserInfo).toString();
    if (sent) {
        digests.remember(key, fileData);
    } else {
        digests.forget(key);
        ++filesMissed;
    }
    upload_state = 7;
}

// Lists the files from upload_index onwards, so it has to be called before abortUpload() moves the
// index to the end or resetUpload() clears the list; after either it would find nothing and log
// nothing.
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

// The one way back to idle after the last file, an abort or the quit limit. The state is 0 and the
// password gone before the signal goes out, so a listener sees isUploading() false and may start
// another upload.
void NivoWebGenFTP::endUpload()
{
    pollTimer->stop();
    dropTransfer();
    upload_state = 0;
    runPassword.fill(u'\0');
    runPassword.clear();
    havePassword = false;
    quitTicks = -1;
    Q_EMIT uploadFinished();
    // The exchange empties quitDone before the call, so the callback runs once even if it leads
    // back here.
    if (quitDone)
        std::exchange(quitDone, nullptr)();
}

// On false the caller has to carry on with the quit itself, as done is dropped. On true, quitTicks
// leaving -1 switches on the limits in step(), and endUpload() calls done. quietSince is made
// invalid so that the first tick afterwards starts the quiet period.
bool NivoWebGenFTP::finishBeforeQuit(std::function<void()> done)
{
    if (upload_state == 0)
        return false;
    quitDone = std::move(done);
    quitTicks = 0;
    quitStarted.start();
    quietSince.invalidate();
    lastActivity = -1;
    return true;
}

// Leaves one of three states for step(): 3 when a transfer has begun, 7 when the file needs none,
// and 1 after an abort. The address and user are read from the settings for each file, so a change
// takes effect with the next file, while the password is read once per upload.
void NivoWebGenFTP::startFile()
{
    const QString name = uploadArray.at(upload_index);
    logWeb(NivoFormat::format(L("FTP: Uploading %@ to FTP server."), {name}));
    SettingsStore *s = settings();
    if (s->stringForKey(Keys::FTPURL).isEmpty()) {
        logWeb(L("FTP Error: URL is blank. FTP upload aborting."));
        abortUpload(false);
        return;
    }
    myURL = addressOf(name);
    if (!FTPTransfer::validAddress(myURL)) {
        logWeb(L("FTP Error: URL is invalid."));
        abortUpload(false);
        return;
    }
    const QString user = s->stringForKey(Keys::FTPUser);
    if (user.isEmpty()) {
        logWeb(L("FTP Error: User is blank. FTP upload aborting."));
        abortUpload(false);
        return;
    }
    // Without a provider, or when reading fails, the password counts as blank and the upload is
    // aborted; the reason is logged if one was given. havePassword is set only on success, so the
    // keyring is not asked again for each file.
    if (!havePassword) {
        QString reason;
        if (!passwords || !passwords->readPassword(&runPassword, &reason))
            runPassword.clear();
        if (runPassword.isEmpty()) {
            logWeb(L("FTP Error: Password is blank. FTP upload aborting."));
            if (!reason.isEmpty())
                logWeb(NivoFormat::format(L("FTP: %@"), {reason}));
            abortUpload(false);
            return;
        }
        havePassword = true;
    }

    // A file absent from the web folder is passed over without counting as missed, so it does not
    // by itself turn the upload into an outage.
    QFile file(webFolder() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        logWeb(NivoFormat::format(L("FTP: No such file - %@!"), {name}));
        upload_state = 7;
        return;
    }
    fileData = file.readAll();
    // Compared before a connection is opened, so an unchanged file costs no network traffic and
    // step() goes straight on to the next one in the same tick.
    if (digests.unchanged(QUrl(myURL).adjusted(QUrl::RemoveUserInfo).toString(), fileData)) {
        logWeb(NivoFormat::format(L("FTP: %@ is unchanged since its last upload; not sent again."),
                                  {name}));
        upload_state = 7;
        return;
    }

    myStreamRef = std::make_unique<FTPTransfer>();
    myStreamRef->setCreateMissingFolders(true);
    QString error;
    // Rounds to the nearest second but never below 1: 80000 ms gives 80, 1600 gives 2, and 300
    // would give 0 and is raised to 1.
    const int stallSeconds = std::max(1, int((timeLimitMs + 500) / 1000));
    if (!myStreamRef->start({myURL, user, runPassword, caFile, stallSeconds}, fileData, &error)) {
        logWeb(L("FTP Error: Failed to start to open a stream to FTP server"));
        myStreamRef.reset();
        abortUpload();
        return;
    }
    wait_timer = 0;
    fileStarted.start();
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
    if (quitTicks >= 0 && upload_state != 0) {
        // While the program quits, a server that has gone quiet is not waited for: the upload
        // goes on only as long as the server keeps answering, and never beyond the limit.
        // The network keeps real time, whatever the program's clock does.
        const qint64 activity = FTPTransfer::activity();
        // The quiet period starts again whenever the activity value differs from the last tick's.
        // With the 80 second limit, a server that keeps answering is cut off 80 seconds after the
        // quit, while one that falls silent after 10 seconds is given up at about 13.
        if (activity != lastActivity || !quietSince.isValid())
            quietSince.start();
        lastActivity = activity;
        ++quitTicks;
        if (quitStarted.hasExpired(timeLimitMs) || quietSince.hasExpired(quitQuietMs)) {
            // The last word on this site before the program ends, with or without the FTP log.
            logNotSent(L("Nivo quit before the upload finished"), true);
            endUpload();
            return;
        }
    }
    // A finished file hands over to the next one in the same tick; a tick ends where a
    // transfer is under way or the upload has ended.
    for (;;) {
        switch (upload_state) {
        case 0:
            return;
        case 1:
            if (upload_index >= uploadArray.size()) {
                if (!refusedFiles.isEmpty())
                    logWeb(NivoFormat::format(L("FTP: Not sent (the server refused them): %@"),
                                              {refusedFiles.join(QStringLiteral(", "))}));
                logWeb(L("Web page upload finished."));
                // Unchanged files and files absent from the web folder are not in filesMissed;
                // refused files and uploads aborted on the server's account are.
                if (filesMissed == 0)
                    uploadComplete();
                else
                    uploadIncomplete();
                endUpload();
                return;
            }
            startFile();
            // State 7 or 1 goes round the loop again at once, so a run of unchanged files is
            // passed in a single tick, and an abort ends the upload in the same tick.
            if (upload_state == 3)
                return;
            break;
        case 3:
        case 4:
        case 6:
            pollTransfer();
            // States 3 and 4 wait here for the network until the next tick. An abort leaves state
            // 1, and the upload is then ended by the next tick.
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

// Maps the transfer's status to upload_state. Only the opening is timed here; a server that stops
// answering later comes back as an error with the failure Stalled. After abortUpload() or
// transferFailed() the stream may be gone, so nothing below may use it.
void NivoWebGenFTP::pollTransfer()
{
    const FTPTransfer::Status status = myStreamRef->poll();
    const QString name = uploadArray.at(upload_index);
    switch (status) {
    case FTPTransfer::Status::Opening:
        ++wait_timer;
        if (fileStarted.hasExpired(timeLimitMs)) {
            logWeb(L("FTP Upload timed out. Cancelling upload."));
            abortUpload();
        }
        break;
    case FTPTransfer::Status::Open:
        upload_state = 4;
        break;
    case FTPTransfer::Status::Done: {
        // The floor of a millisecond keeps the rate finite for a tiny file. 51200 bytes in 0.5
        // seconds are logged as 100.0 KB/s.
        const double seconds = std::max(myStreamRef->seconds(), 0.001);
        logWeb(NivoFormat::format(
            L("FTP: Uploaded %@ to FTP server - no errors. Wrote %i bytes (%.1f KB/s)."),
            {name, myStreamRef->bytesWritten(), myStreamRef->bytesWritten() / seconds / 1024}));
        finishFile(true);
        break;
    }
    case FTPTransfer::Status::Error:
        transferFailed();
        break;
    }
}

// The line alone is the key, so a later file with the same line but another detail adds nothing to
// the log. If three files meet the same error, it is named once and the three names appear
// together in the list at the end.
void NivoWebGenFTP::logCauseOnce(const QString &line, const QString &detail)
{
    if (causesLogged.contains(line))
        return;
    causesLogged.insert(line);
    logWeb(line);
    if (!detail.isEmpty())
        logWeb(NivoFormat::format(L("FTP: %@"), {detail}));
}

// Sorts failures into those that end the upload and those that concern one file. The reference to
// the transfer is valid only until abortUpload() destroys it, so every text is made and logged
// before that call.
void NivoWebGenFTP::transferFailed()
{
    const FTPTransfer &transfer = *myStreamRef;
    const QString detail = transfer.errorText();
    // Where the cause lies with the server or the account, every other file would meet it too:
    // it is named once and the upload ends.
    switch (transfer.failure()) {
    case FTPTransfer::Failure::LoginRefused:
        logWeb(L("FTP Error: Whilst opening stream to FTP server. Check FTP user name and "
                 "password."));
        logWeb(NivoFormat::format(L("FTP: %@"), {detail}));
        logWeb(L("FTP: The server refused the login. FTP upload aborting."));
        break;
    case FTPTransfer::Failure::Stalled:
        logWeb(NivoFormat::format(L("FTP: %@"), {detail}));
        logWeb(transfer.wasOpened()
                   ? L("FTP Error: The server stopped answering. FTP upload aborting.")
                   : L("FTP Upload timed out. Cancelling upload."));
        break;
    case FTPTransfer::Failure::Unreachable:
        logWeb(L("FTP Error: The server refused the connection or could not be reached; check "
                 "the address and port in FTPURL. FTP upload aborting."));
        logWeb(NivoFormat::format(L("FTP: %@"), {causeOf(transfer)}));
        break;
    case FTPTransfer::Failure::UnknownHost:
        logWeb(L("FTP Error: No server of that name was found; check the address in FTPURL. FTP "
                 "upload aborting."));
        logWeb(NivoFormat::format(L("FTP: %@"), {causeOf(transfer)}));
        break;
    case FTPTransfer::Failure::NoRoom:
        logWeb(NivoFormat::format(L("FTP Error: Whilst opening stream to FTP server: %@"),
                                  {causeOf(transfer)}));
        logWeb(L("FTP: The server has no room for the files. FTP upload aborting."));
        break;
    case FTPTransfer::Failure::FolderRefused: {
        // Removing the file name keeps the closing slash, so a file /www/index.html is reported
        // with the folder /www/.
        const QString folder = QUrl(myURL).adjusted(QUrl::RemoveFilename).path();
        logWeb(NivoFormat::format(L("FTP Error: The folder '%@' is missing on the server and "
                                    "could not be made, or may not be written to. FTP upload "
                                    "aborting."),
                                  {folder}));
        logWeb(NivoFormat::format(L("FTP: %@"), {detail}));
        break;
    }
    default:
        // Another file may fare better (a name the server refuses, say).
        logCauseOnce(
            transfer.wasOpened()
                ? describeError(transfer)
                : NivoFormat::format(L("FTP Error: Whilst opening stream to FTP server: %@"),
                                     {causeOf(transfer)}),
            detail);
        // The name is taken while upload_index still points at the file; step() moves the index on
        // after finishFile() has set state 7.
        refusedFiles << uploadArray.at(upload_index);
        finishFile(false);
        return;
    }
    abortUpload();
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

// Tries the server's reply code first, then the system error, then the transfer's own text. A 550
// is thus explained as a refusal even if a system error is set too; a reply code not listed falls
// through to the other two.
QString NivoWebGenFTP::causeOf(const FTPTransfer &transfer)
{
    // The server's reply says what went wrong more plainly than libcurl's code.
    switch (transfer.responseCode()) {
    case 421:
        return L("the server is busy or closing the connection (421)");
    case 450:
    case 550:
        return NivoFormat::format(
            L("the server refused the file or its folder (%i); check the folder in FTPURL and "
              "its permissions"),
            {transfer.responseCode()});
    case 451:
        return L("the server had an error of its own (451)");
    case 452:
    case 552:
        return NivoFormat::format(
            L("the server has no room for the file: its disk is full or the quota used up (%i)"),
            {transfer.responseCode()});
    case 553:
        return L("the server does not allow this file name (553)");
    default:
        break;
    }
    if (transfer.osError() != 0)
        return NivoFormat::format(L("%@ (system error %i)"),
                                  {transfer.errorText(), transfer.osError()});
    return transfer.errorText();
}

// A system error takes precedence over the transfer's result code. With osError 104 the text ends
// in "Posix Error 104"; with none, domain 3 reaches decodeFTPError()'s default branch and the
// result code is shown as an FTP error.
QString NivoWebGenFTP::describeError(const FTPTransfer &transfer)
{
    if (transfer.osError() != 0)
        return decodeFTPError(1, transfer.osError());
    return decodeFTPError(3, transfer.resultCode());
}
