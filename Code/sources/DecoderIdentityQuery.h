#pragma once
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QTimer>

// One identity query (-V) of a decoder with a time limit. The output is kept only while it is
// plain ASCII and no longer than the key readers can use; the rest is read and dropped.
class DecoderIdentityQuery final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DecoderIdentityQuery)
public:
    DecoderIdentityQuery(const QString &path, const QString &workingDirectory, int timeLimit,
                         QObject *parent = nullptr);
    ~DecoderIdentityQuery() override;

    void start();
    bool isDone() const { return done; }
    bool timedOut() const { return timeout; }
    // Why the decoder could not be started; empty when it was.
    const QString &startError() const { return startFailure; }
    // The output as text; empty when it held a byte above 127.
    QString output() const;

Q_SIGNALS:
    void finished();

private:
    void readOutput();
    void finish();
    void killGroup();

    QProcess process;
    QTimer limit;
    QByteArray collected;
    QString startFailure;
    qint64 processGroup = 0;
    bool notAscii = false;
    bool timeout = false;
    bool done = false;
};
