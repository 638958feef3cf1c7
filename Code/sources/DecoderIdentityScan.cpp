/*
 * Holds one query for each file name, starts them together and emits finished once none is
 * outstanding. Each query's end leads to queryEnded(), which checks the whole set, and the running
 * flag makes a pass report its end once. Answers are then read from the queries, which stay alive
 * until stopped or destroyed with the scan.
 */
#include "DecoderIdentityScan.h"
#include "DecoderIdentityQuery.h"

#include <algorithm>

DecoderIdentityScan::DecoderIdentityScan(const QString &folder, const QStringList &fileNames,
                                         const QString &workingDirectory, int timeLimit,
                                         QObject *parent)
    : QObject(parent)
{
    for (const QString &fileName : fileNames) {
        auto query = std::make_unique<DecoderIdentityQuery>(folder + u'/' + fileName,
                                                            workingDirectory, timeLimit);
        connect(query.get(), &DecoderIdentityQuery::finished, this,
                &DecoderIdentityScan::queryEnded);
        candidates.push_back({fileName, std::move(query)});
    }
}

DecoderIdentityScan::~DecoderIdentityScan() = default;

void DecoderIdentityScan::start()
{
    if (running)
        return;
    running = true;
    stopped = false;
    // A decoder that cannot be started ends its query inside start(); every query exists
    // before the first starts, so such an end never looks like the last one too early.
    for (Candidate &candidate : candidates)
        candidate.query->start();
    // Needed for an empty list, where no query would ever report; if the last query already ended
    // the pass, running is false and this does nothing.
    queryEnded();
}

void DecoderIdentityScan::stop()
{
    if (!running)
        return;
    stopped = true;
    for (Candidate &candidate : candidates) {
        // Destroying a query emits no finished, hence the explicit check after the loop.
        if (candidate.query && !candidate.query->isDone())
            candidate.query.reset();   // ends the decoder
    }
    queryEnded();
}

void DecoderIdentityScan::queryEnded()
{
    if (!running)
        return;
    const bool allDone = std::all_of(candidates.begin(), candidates.end(), [](const Candidate &c) {
        return !c.query || c.query->isDone();
    });
    if (!allDone)
        return;
    // Cleared before the signal, so a listener sees the scan as ended.
    running = false;
    Q_EMIT finished();
}

QList<DecoderIdentityScan::Answer> DecoderIdentityScan::answers() const
{
    QList<Answer> result;
    for (const Candidate &candidate : candidates) {
        if (candidate.query)
            result.append({candidate.fileName, candidate.query->output(),
                           candidate.query->timedOut(), candidate.query->startError()});
    }
    return result;
}
