#pragma once
#include <QByteArray>

// What a TaskWrapper reports to: the start, every piece of output in order, and the end once.
class TaskWrapperController
{
public:
    virtual void processStarted() = 0;
    virtual void parse_chunk(const QByteArray &data) = 0;
    virtual void processFinished() = 0;

protected:
    TaskWrapperController() = default;
    ~TaskWrapperController() = default;
    Q_DISABLE_COPY_MOVE(TaskWrapperController)
};
