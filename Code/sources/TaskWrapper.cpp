#include "TaskWrapper.h"
#include "DecoderProcess.h"
#include "TaskWrapperController.h"

#include <csignal>

TaskWrapper::TaskWrapper(TaskWrapperController *taskController, QStringList taskArguments,
                         QObject *parent)
    : QObject(parent), controller(taskController), arguments(std::move(taskArguments))
{
    killTimer.setSingleShot(true);
    killTimer.setInterval(killGraceMilliseconds);
    // Also when the decoder itself has gone: what it started may ignore the request to end.
    connect(&killTimer, &QTimer::timeout, this, &TaskWrapper::killAll);
}

TaskWrapper::~TaskWrapper()
{
    task.disconnect(this);
    if (isRunning() || killTimer.isActive()) {
        killAll();
        task.waitForFinished(1000);
    }
}

void TaskWrapper::killAll()
{
    DecoderProcess::killAll(task, processGroup);
}

void TaskWrapper::startProcess()
{
    if (arguments.isEmpty())
        return;
    if (controller)
        controller->processStarted();
    task.setProgram(arguments.first());
    task.setArguments(arguments.mid(1));
    task.setProcessChannelMode(QProcess::MergedChannels);
    task.setStandardInputFile(QProcess::nullDevice());
    DecoderProcess::prepare(task);
    connect(&task, &QProcess::readyReadStandardOutput, this, &TaskWrapper::getData);
    finishedConnection = connect(
        &task, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            killTimer.stop();
            if (status == QProcess::CrashExit)
                exitProblem = QStringLiteral("it crashed");
            else if (exitCode != 0)
                exitProblem = QStringLiteral("it exited with status %1").arg(exitCode);
            getData();
            // What the decoder started and left behind ends with its run: asked first, then
            // killed after the grace should it stay.
            if (DecoderProcess::signalGroup(processGroup, SIGTERM))
                killTimer.start();
            stopProcess();
        });
    connect(&task, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            startFailure = task.errorString();
            stopProcess();
        }
    });
    task.start(QIODevice::ReadOnly);
    processGroup = DecoderProcess::started(task);
}

void TaskWrapper::getData()
{
    // Read even when nobody listens any more, so the output of a stopped process is drained.
    const QByteArray data = task.readAllStandardOutput();
    if (!data.isEmpty() && controller)
        controller->parse_chunk(data);
}

void TaskWrapper::stopProcess()
{
    if (!controller)
        return;
    QObject::disconnect(finishedConnection);
    if (isRunning()) {
        // Take in what already waits in the pipe (without waiting for more), then end it.
        for (int polls = 0; polls < 16 && task.waitForReadyRead(0); ++polls) {
        }
        if (!DecoderProcess::signalGroup(processGroup, SIGTERM))
            task.terminate();
        killTimer.start();
    }
    getData();
    TaskWrapperController *finishedController = controller;
    controller = nullptr;
    finishedController->processFinished();
}
