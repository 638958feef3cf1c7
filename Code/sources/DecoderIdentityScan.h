#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class DecoderIdentityQuery;

// The identity queries (-V) of a set of decoders, run side by side on the event loop, each
// within its time limit, so that nothing waits for them.
class DecoderIdentityScan final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DecoderIdentityScan)
public:
    struct Answer
    {
        QString fileName;
        QString output;   // as DecoderIdentityQuery gives it
        bool timedOut = false;
        QString startError;   // why the decoder could not be started, when it could not
    };

    DecoderIdentityScan(const QString &folder, const QStringList &fileNames,
                        const QString &workingDirectory, int timeLimit, QObject *parent = nullptr);
    ~DecoderIdentityScan() override;

    // finished follows once every query has ended; before start returns when none is left out.
    void start();
    // Ends the queries still out; finished follows at once and stopped decoders give no answer.
    void stop();
    bool isRunning() const { return running; }
    bool wasStopped() const { return stopped; }
    // In the order of the file names given; decoders that were stopped are left out.
    QList<Answer> answers() const;

Q_SIGNALS:
    void finished();

private:
    void queryEnded();

    struct Candidate
    {
        QString fileName;
        std::unique_ptr<DecoderIdentityQuery> query;
    };
    std::vector<Candidate> candidates;
    bool running = false;
    bool stopped = false;
};
