/*
 * Runs short shell commands through TaskWrapper and records the callbacks its controller receives.
 * The tests check that processFinished() arrives exactly once, whether the run ends by itself, is
 * stopped or never starts, and that neither the process nor its children keep running. Output and
 * process ends arrive through the event loop, so the tests wait with the QTRY macros before they
 * compare.
 */
#include "sources/TaskWrapper.h"
#include "sources/TaskWrapperController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

namespace {
// Records the callbacks in the order they arrive.
class RecordingController final : public TaskWrapperController
{
public:
    QStringList calls;
    QByteArray output;

    void processStarted() override { calls << QStringLiteral("started"); }
    void parse_chunk(const QByteArray &data) override
    {
        // One entry per chunk. How the output is split depends on the pipes, so the tests compare
        // the joined output and not the number of chunks.
        calls << QStringLiteral("chunk");
        output += data;
    }
    void processFinished() override { calls << QStringLiteral("finished"); }
};

bool processExists(qint64 pid)
{
    // Signal 0 only asks whether the process is there. Zombies pass this check, which is why
    // processRuns() looks further.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Alive and not a zombie waiting for a parent that may never reap it.
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!processExists(pid) || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The line reads like "12 (sh) S 1", with the state two places after the bracket: 6 + 2 = 8.
    // The last bracket is searched for because the command name may itself contain one. Without a
    // bracket the sum is -1 + 2 = 1, which the next line refuses.
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state > 1 && state < line.size() && line.at(state) != 'Z';
}
}   // namespace

class tst_TaskWrapper final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothStreamsArriveInOrderThenOneFinish();
    void secondStopCallsNothing();
    void stopEndsARunningProcess();
    void missingProgramStillFinishesOnce();
    void stopEndsWhatTheProcessStarted();
    void aFinishedRunEndsWhatItLeftBehind_data();
    void aFinishedRunEndsWhatItLeftBehind();
};

void tst_TaskWrapper::bothStreamsArriveInOrderThenOneFinish()
{
    RecordingController controller;
    // The two streams are separate pipes with no common order. The pauses keep the three pieces
    // apart in time, so that they can be expected in the order written.
    TaskWrapper wrapper(&controller, {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                      QStringLiteral("printf one; sleep 0.1; printf two >&2; "
                                                     "sleep 0.1; printf three")});
    wrapper.startProcess();
    // "started" must already be there when startProcess() returns. value(0) gives an empty string
    // for an empty list, where first() would not be allowed.
    QCOMPARE(controller.calls.value(0), QStringLiteral("started"));
    QTRY_COMPARE(controller.calls.last(), QStringLiteral("finished"));
    QCOMPARE(controller.output, QByteArray("onetwothree"));
    QCOMPARE(controller.calls.count(QStringLiteral("finished")), 1);
}

void tst_TaskWrapper::secondStopCallsNothing()
{
    RecordingController controller;
    TaskWrapper wrapper(&controller, {QStringLiteral("/bin/true")});
    wrapper.startProcess();
    QTRY_COMPARE(controller.calls.count(QStringLiteral("finished")), 1);
    // Both calls come after the run has ended by itself, and neither may report the end again.
    wrapper.stopProcess();
    wrapper.stopProcess();
    QCOMPARE(controller.calls.count(QStringLiteral("finished")), 1);
}

void tst_TaskWrapper::stopEndsARunningProcess()
{
    RecordingController controller;
    // exec turns the shell into the sleep, so processId() names the sleeping process itself. The
    // word "ready" shows that the script is running before it is stopped.
    TaskWrapper wrapper(&controller, {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                      QStringLiteral("echo ready; exec sleep 600")});
    wrapper.startProcess();
    QTRY_COMPARE(controller.output, QByteArray("ready\n"));
    const qint64 pid = wrapper.processId();
    QVERIFY(processExists(pid));

    wrapper.stopProcess();
    // No events are handled between the stop and this check, so the callback has to come from
    // within stopProcess().
    QCOMPARE(controller.calls.count(QStringLiteral("finished")), 1);
    QTRY_VERIFY(!wrapper.isRunning());
    // The process may end later than the callback. Its actual end must not produce a second one.
    QCOMPARE(controller.calls.count(QStringLiteral("finished")), 1);
}

void tst_TaskWrapper::missingProgramStillFinishesOnce()
{
    RecordingController controller;
    TaskWrapper wrapper(&controller, {QStringLiteral("/nonexistent/decoder")});
    wrapper.startProcess();
    QTRY_COMPARE(controller.calls.count(QStringLiteral("finished")), 1);
    QVERIFY(controller.output.isEmpty());
    QVERIFY(!wrapper.startError().isEmpty());
    // Gives a late second callback time to arrive before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(controller.calls.count(QStringLiteral("finished")), 1);
}

void tst_TaskWrapper::stopEndsWhatTheProcessStarted()
{
    RecordingController controller;
    // The shell prints the process id of its background child and then waits, so both are alive
    // when the run is stopped.
    TaskWrapper wrapper(&controller, {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                      QStringLiteral("sleep 600 & echo $!; wait")});
    wrapper.startProcess();
    // A chunk could end in the middle of the number; only the line end shows that the id is
    // complete.
    QTRY_VERIFY(controller.output.endsWith('\n'));
    const qint64 child = controller.output.trimmed().toLongLong();
    QVERIFY(processRuns(child));
    QVERIFY(wrapper.startError().isEmpty());

    wrapper.stopProcess();
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(child), 10000);
    QTRY_VERIFY(!wrapper.isRunning());
}

void tst_TaskWrapper::aFinishedRunEndsWhatItLeftBehind_data()
{
    QTest::addColumn<QString>("script");
    // The child's output goes to /dev/null, so it does not hold the run's pipes while the shell
    // prints the id and exits.
    QTest::newRow("a child that ends when asked") << QStringLiteral("sleep 600 >/dev/null 2>&1 & "
                                                                    "echo $!");
    // An ignored signal stays ignored across exec, so SIGTERM does nothing to this sleep and it
    // takes SIGKILL to end it.
    QTest::newRow("a child that ignores the request")
        << QStringLiteral("(trap '' TERM; exec sleep 600) >/dev/null 2>&1 & echo $!");
}

void tst_TaskWrapper::aFinishedRunEndsWhatItLeftBehind()
{
    QFETCH(QString, script);
    RecordingController controller;
    TaskWrapper wrapper(&controller, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), script});
    wrapper.startProcess();
    QTRY_COMPARE(controller.calls.count(QStringLiteral("finished")), 1);
    const qint64 child = controller.output.trimmed().toLongLong();
    // Text that is no number converts to 0, and processRuns(0) is false, so without this check the
    // last one would pass with no child at all.
    QVERIFY(child > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(child), 10000);
}

QTEST_GUILESS_MAIN(tst_TaskWrapper)
#include "tst_TaskWrapper.moc"
