#include "TaskWrapper.h"
#include "TaskWrapperController.h"

TaskWrapper::TaskWrapper(TaskWrapperController *taskController, QStringList taskArguments,
                         QObject *parent)
    : QObject(parent), controller(taskController), arguments(std::move(taskArguments))
{
    killTimer.setSingleShot(true);
    killTimer.setInterval(killGraceMilliseconds);
    connect(&killTimer, &QTimer::timeout, this, [this] {
        if (isRunning())
            task.kill();
    });
}

TaskWrapper::~TaskWrapper()
{
    task.disconnect(this);
    if (isRunning()) {
        task.kill();
        task.waitForFinished(1000);
    }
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
    connect(&task, &QProcess::readyReadStandardOutput, this, &TaskWrapper::getData);
    finishedConnection = connect(&task, &QProcess::finished, this, [this] {
        killTimer.stop();
        getData();
        stopProcess();
    });
    connect(&task, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            stopProcess();
    });
    task.start(QIODevice::ReadOnly);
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
        task.terminate();
        killTimer.start();
    }
    getData();
    TaskWrapperController *finishedController = controller;
    controller = nullptr;
    finishedController->processFinished();
}
