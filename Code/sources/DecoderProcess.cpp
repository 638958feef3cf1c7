/*
 * Sets up, signals and kills child processes by group: prepare() comes before the start, started()
 * right after it, and the id that returns is what signalGroup() and killAll() need.
 */
#include "DecoderProcess.h"
#include "base/TimeBaseManager.h"

#include <QProcess>
#include <csignal>
#include <unistd.h>

QProcessEnvironment DecoderProcess::environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDateTime now = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    environment.insert(QString::fromLatin1(timeVariable), now.toUTC().toString(Qt::ISODateWithMs));
    return environment;
}

void DecoderProcess::prepare(QProcess &process)
{
    process.setProcessEnvironment(environment());
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

qint64 DecoderProcess::started(const QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::setpgid(pid_t(pid), pid_t(pid));   // fails harmlessly once the decoder runs
    return pid;
}

bool DecoderProcess::signalGroup(qint64 processGroup, int signal)
{
    // Refuses 0 and 1, since kill would take -0 as the caller's own group and -1 as every process
    // it may signal.
    return processGroup > 1 && ::kill(-pid_t(processGroup), signal) == 0;
}

void DecoderProcess::killAll(QProcess &process, qint64 processGroup)
{
    signalGroup(processGroup, SIGKILL);
    // Still reaches the process itself when the group signal failed.
    if (process.state() != QProcess::NotRunning)
        process.kill();
}
