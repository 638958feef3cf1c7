#pragma once
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

class TaskWrapperController;

// Runs one decoder as a child process, standard output and standard error together, and
// reports its output to a controller as it arrives. A stop ends the decoder's whole process
// group: whatever it started goes with it.
class TaskWrapper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskWrapper)
public:
    // How long a stopped process may take to end before it is killed.
    static constexpr int killGraceMilliseconds = 2000;

    TaskWrapper(TaskWrapperController *controller, QStringList arguments,
                QObject *parent = nullptr);
    ~TaskWrapper() override;

    void startProcess();
    // Asks the process to end, delivers the output read so far and tells the controller
    // processFinished; safe to call twice, the controller hears processFinished once.
    void stopProcess();
    // Forgets the controller without telling it anything (a run that was replaced).
    void detachController() { controller = nullptr; }
    bool isRunning() const { return task.state() != QProcess::NotRunning; }
    qint64 processId() const { return task.processId(); }
    // Why the process could not be started; empty when it was.
    const QString &startError() const { return startFailure; }
    // How a run that ended by itself failed (a crash or a non-zero exit status); empty when it
    // exited with status 0, was stopped, or is still running.
    const QString &exitFailure() const { return exitProblem; }

private:
    void getData();
    void killAll();

    QProcess task;
    QTimer killTimer;
    qint64 processGroup = 0;
    QString startFailure;
    QString exitProblem;
    QMetaObject::Connection finishedConnection;
    TaskWrapperController *controller = nullptr;   // not owned
    QStringList arguments;                         // [0] is the executable
};
