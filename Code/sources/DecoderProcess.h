#pragma once
#include <QProcessEnvironment>
#include <QString>

class QProcess;

// How every decoder is started and stopped: in a process group of its own, so that stopping it
// ends whatever it started as well, and with the program's "now" in its environment, so that a
// decoder that simulates the weather follows a run under a chosen clock.
class DecoderProcess final
{
public:
    DecoderProcess() = delete;

    static constexpr const char *timeVariable = "NIVO_SIMULATED_TIME";

    // The program's environment with the program's time (ISO 8601, UTC).
    static QProcessEnvironment environment();
    // Call before start(): the environment, and a new process group led by the decoder.
    static void prepare(QProcess &process);
    // Call right after start(); the parent sets the group too, so a stop that follows at once
    // cannot miss the decoder.
    static qint64 started(const QProcess &process);
    // Sends signal to the group led by processGroup; false when there is no such group.
    static bool signalGroup(qint64 processGroup, int signal);
    // Ends the decoder and everything it started, at once.
    static void killAll(QProcess &process, qint64 processGroup);
};
