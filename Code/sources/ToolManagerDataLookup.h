#pragma once
#include "DecoderOutputNormaliser.h"
#include "DecoderReading.h"
#include "TaskWrapperController.h"

#include <QObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

class TaskWrapper;

// Runs one decoder in weather mode at a time, bounds its run with a watch timer and turns its
// output into the DecoderReading. Each run ends with weatherReady, after which
// get_latest_weather() holds the result; the application hands it on to the cycle.
class ToolManagerDataLookup final : public QObject, public TaskWrapperController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolManagerDataLookup)
public:
    static constexpr int defaultWatchMilliseconds = 150000;

    static ToolManagerDataLookup *sharedInstance();
    static void resetSharedInstance();
    explicit ToolManagerDataLookup(QObject *parent = nullptr);
    ~ToolManagerDataLookup() override;

    // Test seam: the watch timer's length for runs started afterwards.
    static void setWatchMilliseconds(int milliseconds);
    static int watchMilliseconds();

    // Starts a run of the named decoder with -W and the address; a decoder that is not
    // registered is logged and gives no result.
    void fetchWeather(const QString &address, const QString &toolName);
    const DecoderReading &get_latest_weather() const { return my_weather; }
    // Ends a running decoder now; its output so far is read as a normal result.
    void killAnyDecoders();
    bool isDecoderRunning() const { return task_running; }
    qint64 decoderProcessId() const;

    void startExecWatchTimer();
    void stopExecTimer();
    void toolTimedOut();

    void processStarted() override;
    void parse_chunk(const QByteArray &data) override;
    void processFinished() override;

Q_SIGNALS:
    void weatherReady();
    // The run of the named decoder took too long and is being ended.
    void decoderTimedOut(const QString &toolName);

private:
    void readWeather(const QString &output);

    QPointer<TaskWrapper> myTask;   // child of this object
    bool task_running = false;
    DecoderOutputNormaliser stdOut;   // normalised as it arrives
    QStringDecoder stdOutDecoder;
    QTimer TMExecTimer;
    bool timeout_flag = false;
    QString current_tool_name;
    DecoderReading my_weather;
};
