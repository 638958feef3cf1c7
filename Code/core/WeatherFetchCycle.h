#pragma once
#include "datastore/DataSelector.h"
#include "datastore/Reading.h"
#include "settings/SettingsKeys.h"

#include <QObject>
#include <QString>
#include <functional>

class NivoDataManager;
class ProgramTimer;

// What the fetch cycle needs from its owner: the places' stores and names, their conditions
// text, the unit labels and the few things a cycle asks for on its way.
struct FetchCycleHost
{
    std::function<NivoDataManager *(int locationIndex)> store;   // null while not loaded
    std::function<bool(int locationIndex)> isInUse;
    std::function<QString(int locationIndex)> locationName;
    std::function<QString(int locationIndex)> conditions;
    std::function<void(int locationIndex, const QString &text)> setConditions;
    std::function<QString(DataSelector selector)> unitsLabel;   // in the units of location 1
    std::function<void()> beforeCycle;                          // as a cycle starts
    std::function<void()> grabWebCamFrame;
    std::function<void(const QString &text)> showStatus;
    std::function<void()> redraw;
    // A reading just stored, before anything that follows readingStored.
    std::function<void(const Reading &reading)> checkAlerts;
};

// The 15-minute fetch cycle: walks the locations in order, runs each one's decoders (primary,
// then the backups while nothing useful arrives), checks and completes the reading and stores
// it. Driven by the event loop: a decoder's result is taken 0.1 seconds after the decoder has
// answered, when decoderHandOver() fires.
class WeatherFetchCycle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeatherFetchCycle)
public:
    // What a stored reading was: temperature, dew point and pressure received; some of them
    // (the rest the last known); none (a synthesized sample, which raises no alert).
    enum class ReadingKind
    {
        Full,
        Partial,
        Synthesized
    };
    Q_ENUM(ReadingKind)

    explicit WeatherFetchCycle(FetchCycleHost host, QObject *parent = nullptr);

    // Starts a cycle unless one runs; false when the request was dropped.
    bool update_weather();
    void get_weather(int step);
    void tryBackupDecoder();
    void weather_is_ready();
    void process_weather();
    // Range checks of the received values: one outside its range is logged and counts as not
    // received. Always true.
    bool fixUpData();
    void get_next_weather();

    bool isFetching() const { return fetching_weather; }
    int get_current_site() const { return current_location; }
    int checkCount() const { return check_count; }
    int currentFetchStep() const { return current_fetch_step; }
    // The reading being processed, or the last one, each quantity with where it came from.
    const Reading &currentReading() const { return reading; }
    // Started (beside any earlier one still due) as a decoder run finishes.
    ProgramTimer *decoderHandOver() const { return handOver; }

Q_SIGNALS:
    void stepStarted(int step);
    void cycleFinished(int checkCount);
    // A reading is in the location's month and cache (index 0). What follows a reading (records,
    // alerts, speech, statistics, redraws) connects here, in that order.
    void readingStored(int locationIndex, WeatherFetchCycle::ReadingKind kind);
    // A full reading, checked and about to be stored: the records compare it with the history
    // it is not yet part of.
    void fullReadingChecked(float temperature, float dewpoint, float windchill, float pressure,
                            float windspeed, float precipitation, int locationIndex);

private:
    QString decoderKey(int decoder) const;
    QString addressKey(int decoder) const;
    QString settingForLocation(const Keys::PlaceKeys<StringKey> &family) const;
    void logSummary(const char *formatKey);
    void checkWindchill();
    int previousSlotIndex() const;
    // The decoder's last reading, received quantities as Received and the rest Missing.
    void takeDecoderReading();
    // Temperature, dew point or pressure not measured: the place's last measured value, or
    // Missing when it has none.
    void carryOverLastMeasured();
    // Windchill and relative humidity from what the reading has.
    void computeDerived();
    // Moves to the location's next configured decoder; false when none is left.
    bool advanceToNextDecoder();

    FetchCycleHost host;
    ProgramTimer *handOver = nullptr;   // child
    NivoDataManager *Nivocurrent_DataManager = nullptr;
    QString fetching_decoder_name;
    int current_fetch_step = 0;
    int current_location = 0;
    int current_decoder = 0;
    int check_count = 0;
    bool fetching_weather = false;
    bool waitingForDecoder = false;
    Reading reading;
};
