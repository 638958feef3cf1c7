/*
 * Runs one decoder for a weather reading and turns what it prints into my_weather. fetchWeather
 * starts a TaskWrapper with this object as its controller; the wrapper feeds parse_chunk as output
 * arrives and calls processFinished once, where the text is read and weatherReady goes out. The
 * watch timer or killAnyDecoders may end the run earlier, and timeout_flag tells processFinished
 * that it was the timer. A finished wrapper stays in myTask until the next fetch, so its failure
 * texts can still be asked.
 */
#include "ToolManagerDataLookup.h"
#include "DecoderFrame.h"
#include "NivoToolManager.h"
#include "TaskWrapper.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/SharedServices.h"
#include "settings/SettingsStore.h"

#include <memory>

namespace {
int &watchLength()
{
    static int milliseconds = ToolManagerDataLookup::defaultWatchMilliseconds;
    return milliseconds;
}

}   // namespace

ToolManagerDataLookup *ToolManagerDataLookup::sharedInstance()
{
    return SharedInstance<ToolManagerDataLookup>::get();
}

void ToolManagerDataLookup::resetSharedInstance()
{
    SharedInstance<ToolManagerDataLookup>::reset();
}

// Zero or less brings back the default: 0 gives 150000. A watch already running keeps its length,
// as the value is read when the timer starts.
void ToolManagerDataLookup::setWatchMilliseconds(int milliseconds)
{
    watchLength() = milliseconds > 0 ? milliseconds : defaultWatchMilliseconds;
}

int ToolManagerDataLookup::watchMilliseconds()
{
    return watchLength();
}

ToolManagerDataLookup::ToolManagerDataLookup(QObject *parent)
    : QObject(parent), stdOutDecoder(QStringDecoder::Utf8)
{
    TMExecTimer.setSingleShot(true);
    connect(&TMExecTimer, &QTimer::timeout, this, &ToolManagerDataLookup::toolTimedOut);
}

ToolManagerDataLookup::~ToolManagerDataLookup()
{
    // The wrapper is a child, deleted by the QObject destructor after this class's members are
    // gone; detached, it cannot call back into them.
    if (myTask)
        myTask->detachController();
}

qint64 ToolManagerDataLookup::decoderProcessId() const
{
    return myTask ? myTask->processId() : 0;
}

void ToolManagerDataLookup::fetchWeather(const QString &address, const QString &toolName)
{
    const QString path = NivoToolManager::sharedInstance()->getToolPath(toolName);
    // An unknown decoder returns before any state is touched: a run in progress goes on and no
    // weatherReady follows.
    if (path.isEmpty()) {
        const QString text = NivoFormat::format(
            L("ERROR: Couldn't find decoder named '%@'. Please re-install Nivo."), {toolName});
        LogManager::sharedInstance()->do_log_entry(text, LogPriority::Error);
        return;
    }

    // A run replaced by a new one reports nothing: its result would be taken for this one's.
    if (myTask) {
        myTask->detachController();
        myTask->deleteLater();   // its destructor ends the process
        myTask = nullptr;
    }
    current_tool_name = toolName;

    myTask = new TaskWrapper(this, {path, QStringLiteral("-W"), address}, this);
    task_running = true;
    // Text and UTF-8 state left by the previous run must go before the start, or they would be
    // joined to this run's first chunk.
    stdOut.clear();
    stdOutDecoder.resetState();
    startExecWatchTimer();
    myTask->startProcess();
}

// stopProcess delivers what waits in the pipe and calls processFinished before it returns. A
// stopped run has no exitFailure, so its output is read; a run that has already ended reports
// nothing again.
void ToolManagerDataLookup::killAnyDecoders()
{
    stopExecTimer();
    if (myTask)
        myTask->stopProcess();
}

void ToolManagerDataLookup::startExecWatchTimer()
{
    TMExecTimer.start(watchLength());
    timeout_flag = false;
}

void ToolManagerDataLookup::stopExecTimer()
{
    TMExecTimer.stop();
}

void ToolManagerDataLookup::toolTimedOut()
{
    if (!myTask) {
        timeout_flag = false;
        return;
    }
    // Set before stopProcess, which calls processFinished synchronously; there the flag discards
    // the partial output.
    timeout_flag = true;
    const QString entry =
        L("ToolManager: Decoder has timed out; terminating it with extreme prejudice.");
    LogManager::sharedInstance()->do_log_entry(entry, LogPriority::Warning);

    // Sent before the stop, because processFinished clears current_tool_name.
    Q_EMIT decoderTimedOut(current_tool_name);

    stopExecTimer();
    myTask->stopProcess();
    timeout_flag = false;
}

void ToolManagerDataLookup::processStarted()
{
    task_running = true;
}

void ToolManagerDataLookup::parse_chunk(const QByteArray &data)
{
    if (stdOut.truncated())
        return;
    // The decoder keeps an unfinished character between calls: é arriving as C3 in one chunk and
    // A9 in the next still becomes one character.
    stdOut.append(QString(stdOutDecoder.decode(data)));
}

void ToolManagerDataLookup::processFinished()
{
    if (myTask && !myTask->startError().isEmpty()) {
        logError(NivoFormat::format(L("ERROR: The decoder '%@' could not be started: %@"),
                                    {current_tool_name, myTask->startError()}));
    }
    // What a decoder printed before it failed may be half a frame: it is no reading.
    const QString failure = myTask ? myTask->exitFailure() : QString();
    if (!failure.isEmpty()) {
        logError(NivoFormat::format(
            L("ERROR: The decoder '%@' failed (%@); its output is not taken as a reading."),
            {current_tool_name, failure}));
    }
    current_tool_name.clear();
    task_running = false;
    stopExecTimer();

    // The numbers keep the values of an earlier run; only their flags are cleared, so a reader has
    // to check the flag first.
    if (timeout_flag || !failure.isEmpty()) {
        my_weather.temperature_received = false;
        my_weather.dewpoint_received = false;
        my_weather.pressure_received = false;
        my_weather.precipitation_received = false;
        my_weather.windspeed_received = false;
        my_weather.winddirection_received = false;
        my_weather.conditions_received = false;
        my_weather.conditions = L("N/A");
    } else {
        readWeather(stdOut.text());
    }
    stdOut.clear();
    Q_EMIT weatherReady();
}

void ToolManagerDataLookup::readWeather(const QString &output)
{
    struct NumberKey
    {
        const char *key;
        float *value;
        bool *received;
    };
    const NumberKey numbers[] = {
        {"OBS.temperature:", &my_weather.temperature, &my_weather.temperature_received},
        {"OBS.dewpoint:", &my_weather.dewpoint, &my_weather.dewpoint_received},
        {"OBS.pressure:", &my_weather.pressure, &my_weather.pressure_received},
        {"OBS.precipitation:", &my_weather.precipitation, &my_weather.precipitation_received},
        {"OBS.windspeed:", &my_weather.windspeed, &my_weather.windspeed_received},
        {"OBS.winddirection:", &my_weather.winddirection, &my_weather.winddirection_received},
    };
    for (const NumberKey &entry : numbers) {
        // A local takes the number, so a missing key leaves the old value in my_weather and clears
        // only its flag.
        float value = 0;
        *entry.received =
            DecoderFrame::decode_float(output, QString::fromLatin1(entry.key), &value);
        if (*entry.received)
            *entry.value = value;
    }
    QString conditions;
    my_weather.conditions_received =
        DecoderFrame::decode_string(output, QStringLiteral("OBS.currentconditions:"), &conditions);
    // Cut after the clean-up, so that the byte limit holds for the text as stored.
    my_weather.conditions =
        my_weather.conditions_received
            ? DecoderFrame::cutToUtf8Bytes(DecoderFrame::printableText(conditions),
                                           DecoderReading::conditionsBytes)
            : L("N/A");
}
