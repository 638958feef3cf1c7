/*
 * Runs a program once with -V, gathers what it prints and reports the end through one finished
 * signal. Normal exit, failure to start and timeout all lead to finish(), where the done flag lets
 * the first through and ignores later ones. The constructor wires everything up and start() sets
 * it going, with the limit armed first so that an early failure can stop it.
 */
#include "DecoderIdentityQuery.h"
#include "DecoderOutputNormaliser.h"
#include "DecoderProcess.h"

DecoderIdentityQuery::DecoderIdentityQuery(const QString &path, const QString &workingDirectory,
                                           int timeLimit, QObject *parent)
    : QObject(parent)
{
    process.setProgram(path);
    process.setArguments({QStringLiteral("-V")});
    process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    DecoderProcess::prepare(process);
    limit.setSingleShot(true);
    limit.setInterval(timeLimit);

    connect(&process, &QProcess::readyReadStandardOutput, this, &DecoderIdentityQuery::readOutput);
    connect(&process, &QProcess::finished, this, [this] {
        // Fetches bytes that arrived after the last readyRead, before listeners look at the
        // output.
        readOutput();
        finish();
    });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            startFailure = process.errorString();
            finish();
        }
    });
    connect(&limit, &QTimer::timeout, this, [this] {
        timeout = true;
        killGroup();
        finish();
    });
}

DecoderIdentityQuery::~DecoderIdentityQuery()
{
    // Cut first, so that waitForFinished below cannot call back into an object being destroyed.
    process.disconnect(this);
    if (process.state() != QProcess::NotRunning) {
        killGroup();
        process.waitForFinished(1000);
    }
}

void DecoderIdentityQuery::start()
{
    limit.start();
    process.start(QIODevice::ReadOnly);
    processGroup = DecoderProcess::started(process);
}

void DecoderIdentityQuery::killGroup()
{
    DecoderProcess::killAll(process, processGroup);
}

void DecoderIdentityQuery::readOutput()
{
    const QByteArray data = process.readAllStandardOutput();
    for (const char byte : data) {
        if (static_cast<unsigned char>(byte) > 127) {
            notAscii = true;
            break;
        }
    }
    // Bytes past the room are read but not kept, so the pipe keeps draining: with 10 left and 25
    // arriving, 10 are stored.
    const qsizetype room = DecoderOutputNormaliser::defaultCapacity - collected.size();
    if (room > 0)
        collected.append(data.first(std::min(room, data.size())));
}

void DecoderIdentityQuery::finish()
{
    if (done)
        return;
    done = true;
    limit.stop();
    Q_EMIT finished();
}

QString DecoderIdentityQuery::output() const
{
    if (notAscii)
        return {};
    return QString::fromLatin1(collected);
}
