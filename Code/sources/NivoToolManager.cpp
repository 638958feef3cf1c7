/*
 * Keeps the list of usable decoders, runs location lookups through them and manages the kicker
 * script. A scan asks each executable in the decoder folder for its identity, and finishScan()
 * registers those whose answer is acceptable. A lookup then goes through toolsArray by index, lets
 * each decoder write to a file and turns that text into rows that carry the same index. Both the
 * blocking scan and the lookup spin a local event loop, so other code can call in meanwhile; the
 * scanning and lookupRunning flags turn away a second entry.
 */
#include "NivoToolManager.h"
#include "DecoderFrame.h"
#include "DecoderIdentityScan.h"
#include "DecoderOutputNormaliser.h"
#include "DecoderProcess.h"
#include "DecoderRegistryFile.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"
#include "base/SharedServices.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>
#include <csignal>

namespace {
// A function-local static, so the limit can be changed before any manager exists; a scan takes the
// value when it creates its queries.
int &identityLimit()
{
    static int milliseconds = NivoToolManager::defaultIdentityMilliseconds;
    return milliseconds;
}

int &lookupLimit()
{
    static int milliseconds = NivoToolManager::defaultLookupMilliseconds;
    return milliseconds;
}

// Creates the folder on each call, so it is there again even if it was removed between two runs.
QString workingDirectory()
{
    const QString dir = NivoPaths::decoderWorkingDir();
    QDir().mkpath(dir);
    return dir;
}

// Runs a decoder in lookup mode with its standard output into outputFile; false when it did
// not finish within the time limit and was killed. *startError tells why it could not start.
bool runLookupDecoder(const QString &path, const QString &argument, const QString &outputFile,
                      QString *startError)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments({QStringLiteral("-L"), argument});
    process.setWorkingDirectory(workingDirectory());
    process.setStandardInputFile(QProcess::nullDevice());
    // The output goes straight to the file, so there is no pipe to drain while the loop below
    // waits.
    process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    DecoderProcess::prepare(process);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool ended = false;
    bool timedOut = false;
    // Quitting a loop that has not begun has no effect, so ended also records an end that comes
    // during process.start().
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    QObject::connect(&process, &QProcess::finished, &loop, end);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        // Only this error ends the wait, because no finished signal follows it; after a crash,
        // finished arrives by itself.
        if (error == QProcess::FailedToStart) {
            *startError = process.errorString();
            end();
        }
    });
    // Captured by reference: the timeout handler sees the value assigned after the start, and the
    // initial 0 is refused by signalGroup().
    qint64 processGroup = 0;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        DecoderProcess::killAll(process, processGroup);
        end();
    });
    limit.start(lookupLimit());
    process.start(QIODevice::ReadOnly);
    processGroup = DecoderProcess::started(process);
    // Without this test a decoder that failed to start at once would leave the loop waiting for
    // the time limit.
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The handlers refer to local variables, so they are cut before the last wait and before those
    // variables go away.
    process.disconnect();
    if (process.state() != QProcess::NotRunning) {
        DecoderProcess::killAll(process, processGroup);
        process.waitForFinished(1000);
    }
    // Also true when the decoder could not start, so the caller has to look at startError first.
    return !timedOut;
}
}   // namespace

NivoToolManager *NivoToolManager::sharedInstance()
{
    if (NivoToolManager *manager = SharedInstance<NivoToolManager>::existing())
        return manager;
    // Stored before the scan, so a caller reached from the scan's event loop finds it.
    NivoToolManager *manager =
        SharedInstance<NivoToolManager>::install(std::make_unique<NivoToolManager>());
    // Blocks until the scan has ended; a nested caller gets the manager from the branch above,
    // with a list that may still be incomplete.
    manager->scanDecoderFolder();
    return manager;
}

NivoToolManager *NivoToolManager::existingInstance()
{
    return SharedInstance<NivoToolManager>::existing();
}

// Creates the manager if needed but leaves the scan to the caller, for instance through
// startScan(), which does not block.
NivoToolManager *NivoToolManager::unscannedInstance()
{
    return SharedInstance<NivoToolManager>::get();
}

void NivoToolManager::resetSharedInstance()
{
    SharedInstance<NivoToolManager>::reset();
}

void NivoToolManager::setIdentityMilliseconds(int milliseconds)
{
    // Zero or a negative value brings back the default, so a scan cannot be given a limit that
    // expires at once.
    identityLimit() = milliseconds > 0 ? milliseconds : defaultIdentityMilliseconds;
}

void NivoToolManager::setLookupMilliseconds(int milliseconds)
{
    lookupLimit() = milliseconds > 0 ? milliseconds : defaultLookupMilliseconds;
}

NivoToolManager::NivoToolManager(QObject *parent) : QObject(parent) {}

NivoToolManager::~NivoToolManager()
{
    // Destroying the scan ends its queries; without the connection nothing can reach finishScan()
    // on a manager that is going away.
    if (identityScan)
        identityScan->disconnect(this);
    if (kickerTask) {
        kickerTask->disconnect(this);
        // Ending with the program, not restarting it: the script ends on SIGTERM.
        if (kickerTask->state() != QProcess::NotRunning) {
            kickerTask->terminate();
            kickerTask->waitForFinished(1000);
        }
    }
}

// Begins a scan and returns without waiting. The old list is emptied here, so until finishScan()
// has run, lookups and getToolPath() find no decoders. A call during a scan is ignored.
void NivoToolManager::startScan()
{
    if (scanning)
        return;
    scanning = true;
    toolsArray.clear();
    logEntry(NivoFormat::format(L("Nivo ToolManager Version %i."), {toolManagerVersion}));

    extToolPath = NivoPaths::decoderDir();
    // Sorted by name, so that the first of two decoders with the same name is the same on
    // every machine.
    dirContent =
        QDir(extToolPath)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    QStringList executables;
    // The listing includes hidden entries, which dirContent keeps; names with a leading dot are
    // passed over only when choosing what to run.
    for (const QString &fileName : std::as_const(dirContent)) {
        if (fileName.startsWith(u'.'))
            continue;
        // QFileInfo follows symbolic links, so a link to an executable is accepted and one with a
        // missing target fails exists().
        const QFileInfo info(extToolPath + u'/' + fileName);
        if (!info.exists() || info.isDir() || !info.isExecutable())
            continue;
        executables.append(fileName);
    }

    if (identityScan)   // its finished signal may be on the stack
        identityScan.release()->deleteLater();
    identityScan = std::make_unique<DecoderIdentityScan>(extToolPath, executables,
                                                         workingDirectory(), identityLimit());
    // Connected before the start, because with no executables, or when none can be started,
    // finished is emitted inside start().
    connect(identityScan.get(), &DecoderIdentityScan::finished, this, &NivoToolManager::finishScan);
    identityScan->start();
}

void NivoToolManager::stopScan()
{
    // The scan emits finished within stop(), so finishScan() has already run when this returns.
    if (scanning && identityScan)
        identityScan->stop();
}

void NivoToolManager::finishScan()
{
    // Stopped: the program is ending, and a partial registry would only mislead.
    if (!identityScan->wasStopped()) {
        // Answers come in file name order whatever the order in which the decoders replied, so the
        // indexes in toolsArray do not depend on their speed.
        for (const DecoderIdentityScan::Answer &answer : identityScan->answers()) {
            if (!answer.startError.isEmpty()) {
                logEntry(
                    NivoFormat::format(L("Decoder '%@' could not be started (%@) and is not used."),
                                       {answer.fileName, answer.startError}));
                continue;
            }
            if (answer.timedOut) {
                // Whole seconds: a limit of 2500 milliseconds is logged as 2.
                logEntry(NivoFormat::format(
                    L("Decoder '%@' did not answer within %i seconds and is not used."),
                    {answer.fileName, identityLimit() / 1000}));
                continue;
            }
            decode_version(answer.output, answer.fileName);
        }
    }
    // Cleared before the signal, so that a listener may start the next scan straight away.
    scanning = false;
    Q_EMIT scanFinished();
}

void NivoToolManager::scanDecoderFolder()
{
    // With a scan already under way this returns at once and does not wait for it.
    if (scanning)
        return;
    startScan();
    // A scan that ended inside startScan() has already sent its signal, and a loop entered now
    // would never be told to quit.
    if (!scanning)
        return;
    QEventLoop loop;
    connect(this, &NivoToolManager::scanFinished, &loop, &QEventLoop::quit);
    // User input is held back while waiting; timers and process events still run, and the scan
    // depends on them.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString NivoToolManager::getToolPath(const QString &name) const
{
    // The first match wins, so of two decoders with the same name the one whose file name sorts
    // first is used. An unknown name gives an empty path.
    for (const QVariantMap &tool : toolsArray) {
        if (tool.value(QStringLiteral("decoderName")).toString() == name)
            return tool.value(QStringLiteral("decoderPath")).toString();
    }
    return {};
}

QString NivoToolManager::removeNewlines(const QString &text)
{
    return DecoderFrame::removeNewlines(text);
}

bool NivoToolManager::decode_int(const QString &output, const QString &key, int *int_return)
{
    return DecoderFrame::decode_int(output, key, int_return);
}

bool NivoToolManager::decode_float(const QString &output, const QString &key, float *float_return)
{
    return DecoderFrame::decode_float(output, key, float_return);
}

bool NivoToolManager::decode_string(const QString &output, const QString &key,
                                    QString *string_return)
{
    return DecoderFrame::decode_string(output, key, string_return);
}

// Decides whether a decoder is registered: the answer must give protocolversion 1 and a quoted
// decodername. Author, version and comment may be missing and are then stored as empty text. An
// empty answer, which is also what output with a byte above 127 turns into, fails both tests and
// is passed over without a log entry.
void NivoToolManager::decode_version(const QString &output, const QString &fileName)
{
    // The key readers work on normalised text, so this has to come before the first decode call.
    const QString text = removeNewlines(output);
    int protocol = 0;
    const bool gotProtocol = decode_int(text, QStringLiteral("protocolversion:"), &protocol);
    QString name;
    QString author;
    QString version;
    QString comment;
    const bool gotName = decode_string(text, QStringLiteral("decodername:"), &name);
    if (gotName) {
        decode_string(text, QStringLiteral("authorname:"), &author);
        decode_string(text, QStringLiteral("decoderversionnumber:"), &version);
        decode_string(text, QStringLiteral("decodercomment:"), &comment);
    }
    if (gotProtocol && protocol == 1 && gotName)
        addtoValidToolsList(extToolPath + u'/' + fileName, name, version, author, comment);
}

void NivoToolManager::addtoValidToolsList(const QString &path, const QString &name,
                                          const QString &version, const QString &author,
                                          const QString &comment)
{
    logEntry(NivoFormat::format(L("Registered %@"), {name}));
    // The position in this list is the decoder's number in lookups and in the "server" field of
    // their rows.
    toolsArray.append(QVariantMap{
        {QStringLiteral("decoderPath"), path},
        {QStringLiteral("decoderName"), name},
        {QStringLiteral("decoderVersion"), version},
        {QStringLiteral("decoderAuthor"), author},
        {QStringLiteral("decoderComment"), comment},
    });
    // Written anew after each registration: three decoders mean three writes, and a scan that
    // registers none leaves the earlier file as it was.
    DecoderRegistryFile::write(toolsArray);   // nothing reads it back; a failure is harmless
}

// Asks the decoders one after another and returns their rows in registration order. Each decoder
// may take up to the lookup limit, so the longest wait grows with their number.
QList<QVariantMap> NivoToolManager::getLocationLookup(const QString &searchText)
{
    QList<QVariantMap> result;
    // The event loop of a running lookup can bring a second call here; it gets an empty list and
    // no finish signal, and it would otherwise overwrite the shared lookup file.
    if (lookupRunning)
        return result;
    lookupRunning = true;
    // The count is read afresh in each round, since a scan may change the list while a decoder
    // runs.
    for (int i = 0; i < getNumberOfDecoders(); ++i)
        get_lookup_result(searchText, i, &result);
    lookupRunning = false;
    Q_EMIT finishLocationLookupIndicator();
    return result;
}

void NivoToolManager::get_lookup_result(const QString &searchText, int tool_id,
                                        QList<QVariantMap> *result)
{
    if (tool_id < 0 || tool_id >= getNumberOfDecoders())
        return;
    const QVariantMap &tool = toolsArray.at(tool_id);
    const QString name = tool.value(QStringLiteral("decoderName")).toString();
    logEntry(NivoFormat::format(L("Looking up %@ with %@."), {searchText, name}));

    // One file serves every decoder in turn, so its rows must be read before the next one starts.
    const QString lookupFile = workingDirectory() + QStringLiteral("/lookup.txt");
    {
        // Emptied before the run as well, so that a decoder that cannot be started does not leave
        // the rows of the previous one to be read as its own.
        QFile file(lookupFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
    }
    // One argument, passed as it stands: no shell ever sees the search text.
    const QString argument = u'"' + searchText + u'"';
    QString startError;
    const bool finished = runLookupDecoder(tool.value(QStringLiteral("decoderPath")).toString(),
                                           argument, lookupFile, &startError);
    if (!startError.isEmpty()) {
        logError(NivoFormat::format(L("Decoder %@ could not be started for the lookup: %@"),
                                    {name, startError}));
    } else if (!finished) {
        logEntry(NivoFormat::format(
            L("Decoder %@ did not finish the lookup within %i seconds and was stopped."),
            {name, lookupLimit() / 1000}));
    }
    // Reached after a failed start or a timeout too: complete groups written before the stop still
    // become rows, and the progress signal is sent in each case.
    decodeNormalisedLocationResult(result, readLookupFile(lookupFile), tool_id);
}

QString NivoToolManager::readLookupFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    DecoderOutputNormaliser normaliser;
    // Keeps an incomplete UTF-8 sequence between calls, so a character that straddles two chunks
    // of 65536 bytes is decoded whole.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Stops early once the normaliser has dropped text, as further chunks would add nothing.
    while (!file.atEnd() && !normaliser.truncated()) {
        const QByteArray chunk = file.read(65536);
        // A failed read gives no data without necessarily reaching the end of the file; leaving
        // here prevents an endless loop.
        if (chunk.isEmpty())
            break;
        normaliser.append(QString(decoder.decode(chunk)));
    }
    return normaliser.text();
}

// For output that is still raw; text from readLookupFile() is already normalised and goes to the
// next method directly.
void NivoToolManager::decodeLocationResult(QList<QVariantMap> *result, const QString &output,
                                           int decoder_ref)
{
    decodeNormalisedLocationResult(result, removeNewlines(output), decoder_ref);
}

void NivoToolManager::decodeNormalisedLocationResult(QList<QVariantMap> *result,
                                                     const QString &text, int decoder_ref)
{
    // Sent before any parsing, so a decoder without rows still moves the progress on.
    Q_EMIT incrementLocationLookupIndicator();
    const QString decoderName =
        decoder_ref >= 0 && decoder_ref < getNumberOfDecoders()
            ? toolsArray.at(decoder_ref).value(QStringLiteral("decoderName")).toString()
            : QString();

    // Each group is service:, location: and url:, each followed by its quoted text.
    const QString keys[] = {QStringLiteral("service:"), QStringLiteral("location:"),
                            QStringLiteral("url:")};
    // Starts at the second character, the rule for the key readers; a key at the very first
    // character is not found.
    qsizetype position = 1;
    for (;;) {
        QString values[3];
        for (int k = 0; k < 3; ++k) {
            // Each search starts just after the previous closing quote, so the keys count only in
            // this order and a key name inside an accepted value is not matched. After a leading
            // blank, service: "A" location: "B" url: "C" service: "D" gives the row A, B, C; D has
            // no location after it, so the method returns and drops it.
            const qsizetype at = DecoderFrame::keyPosition(text, keys[k], position);
            if (at < 0 || !DecoderFrame::quotedText(text, at, &values[k], &position))
                return;
        }
        // Appended only when all three values are there. A decoder_ref outside the list still
        // gives rows, with that number and an empty decoder name.
        result->append(QVariantMap{
            {QStringLiteral("serverName"), values[0]},
            {QStringLiteral("server"), decoder_ref},
            {QStringLiteral("city"), values[1]},
            {QStringLiteral("code"), values[2]},
            {QStringLiteral("decoderName"), decoderName},
        });
    }
}

bool NivoToolManager::isKickerRunning() const
{
    return kickerTask && kickerTask->state() != QProcess::NotRunning;
}

// Gives 0 when there is no kicker process, the value QProcess itself reports when nothing is
// running.
qint64 NivoToolManager::kickerProcessId() const
{
    return kickerTask ? kickerTask->processId() : 0;
}

void NivoToolManager::launchKicker()
{
    // Does nothing unless the setting is on and no kicker is running, so repeated calls do not add
    // a second script.
    if (!SettingsStore::sharedInstance()->boolForKey(Keys::kicker) || isKickerRunning())
        return;
    if (!qEnvironmentVariableIsEmpty("INVOCATION_ID")) {
        // Under systemd the service manager restarts the program; a second restarter would
        // start a second copy beside the one it starts.
        logEntry(L("Started by systemd: restarting the program is left to it; the kicker is not "
                   "launched."));
        return;
    }
    logEntry(L("Launching kicker"));
    NSLogVerbose(QStringLiteral("Launching Nivo kicker"));

    const QString folder = NivoPaths::resourceDir() + QStringLiteral("/Support_Applications");
    // The script restarts the program as it was started: same executable, same arguments.
    QStringList arguments{QCoreApplication::applicationFilePath()};
    // The first argument is the program name, already covered by the full path: "nivo -a b" passes
    // the path, "-a" and "b".
    arguments += QCoreApplication::arguments().mid(1);

    // Replaces a QProcess left from a kicker that has ended; the running check above ensures that
    // no live script is destroyed here.
    kickerTask = std::make_unique<QProcess>();
    kickerTask->setProgram(folder + QStringLiteral("/reboot_nivo.py"));
    kickerTask->setArguments(arguments);
    kickerTask->setWorkingDirectory(folder);
    kickerTask->setStandardInputFile(QProcess::nullDevice());
    // No pipes to us: the script must outlive this process without a broken pipe.
    kickerTask->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(kickerTask.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && kickerTask)
            NSLog(QStringLiteral("Nivo kicker could not be started: ") + kickerTask->errorString());
    });
    kickerTask->start(QIODevice::ReadOnly);
}

// Asks the script to end, forces it if it has not done so within a second, and forgets it. The
// wait blocks the caller, for about two seconds at the longest.
void NivoToolManager::quitKicker()
{
    if (!isKickerRunning()) {
        // Drops the object of a script that ended by itself; with no kicker at all this has no
        // effect.
        kickerTask.reset();
        return;
    }
    logEntry(L("Quitting kicker"));
    NSLogVerbose(QStringLiteral("Quitting Nivo kicker"));
    kickerTask->disconnect(this);
    kickerTask->terminate();
    // A short wait, so the script has ended before this process does and cannot take the
    // program's end for a hang to recover from.
    if (!kickerTask->waitForFinished(1000)) {
        // SIGKILL cannot be ignored; the second wait lets QProcess collect the ended child before
        // the object is destroyed.
        kickerTask->kill();
        kickerTask->waitForFinished(1000);
    }
    kickerTask.reset();
}
