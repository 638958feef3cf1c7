#pragma once
#include "SpeechHost.h"

#include <QObject>
#include <QString>
#include <memory>

class Speaker;

// Speaks a short report about the chosen location after each reading, and a sentence naming the
// new choice when the speech switches change. The settings are read at each decision; when no
// engine can speak, that is logged once and nothing else happens.
class SpeechManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeechManager)
public:
    static SpeechManager *sharedInstance();
    static void resetSharedInstance();
    explicit SpeechManager(QObject *parent = nullptr);
    ~SpeechManager() override;

    // The application's view of the locations; must come before the first report.
    static void register_controller(std::unique_ptr<SpeechHost> host);
    // Replaces the speech engine (the default one is made on the first text).
    void setSpeaker(std::unique_ptr<Speaker> newSpeaker);

    // The report after a reading of the location.
    void speak_weather(int locationIndex);
    // The preferences' new switch states, before they are stored.
    void speak_speech_prefs_changes(bool speechCurrent, bool speechDeltas, bool speechTime);

    void speak_current(int locationIndex, const QString &city);
    void speak_deltas(int locationIndex, const QString &city);
    void speak_combined(int locationIndex, const QString &city);
    void speak_time();

    // Starts speaking any text (an announcement) and returns at once.
    void Speak(const QString &text);

    // "falling", "rising" or "steady" for the change from an hour ago to now.
    static QString trendWord(float now, float hourAgo);

private:
    QString timeText() const;

    std::unique_ptr<SpeechHost> host;
    std::unique_ptr<Speaker> speaker;
    bool problemLogged = false;
};
