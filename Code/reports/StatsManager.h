#pragma once
#include "DataManagerLookup.h"
#include "StyledText.h"
#include "datastore/DataSelector.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class NivoDataManager;

// Statistics and weather records of the places in use: the statistics text (rich for its
// window, plain for the web pages and the command line), the all-time records, and the record
// mails when a new reading beats one. The places come from whoever runs the program (the
// controller, or a command) through setDataManagers.
class StatsManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsManager)
public:
    static constexpr int versionNumber = 200;
    using DataManagers = DataManagerLookup;
    // Sends one mail; true when it was handed over for delivery.
    using Delivery =
        std::function<bool(const QString &body, const QString &subject, const QString &to)>;

    static StatsManager *sharedInstance();
    static StatsManager *existingInstance();
    static void resetSharedInstance();
    explicit StatsManager(QObject *parent = nullptr);

    // The places, for as long as owner lives.
    void setDataManagers(QObject *owner, DataManagers lookup);
    // Where record mails go; the program's mail sender unless set.
    void setDelivery(Delivery delivery);

    // More than one measured sample; more than 672 (a week) for records.
    bool enoughDataToAnalyse(int location) const;
    bool enoughDataToAnalyseForRecords(int location) const;
    // The highest or lowest measured temperature, pressure or wind speed of the cached history
    // in the person's units, and when it was measured (of equal values the newest). With
    // nothing measured: the start value (-10000 or 10000, converted) and the newest reading's
    // date.
    void findHighestOrLowest(float *value, QDateTime *date, int location, DataSelector selector,
                             bool highest) const;
    // Appends the whole statistics text; each history is read once.
    void getStatsString(StyledText *text) const;
    QString getStatsString() const;
    // Builds the text afresh and announces it to the window.
    void doStats();
    const StyledText &statsText() const { return lastText; }

    // A full reading before it is stored: mails each record it beats.
    void checkForNewRecord(float temperature, float dewpoint, float windchill, float pressure,
                           float windspeed, float precipitation, int location);
    void sendEmail(const QString &text);

Q_SIGNALS:
    void statsChanged(const StyledText &text);

private:
    NivoDataManager *dataManager(int location) const;
    // Logs failed (or sent, in the verbose console) once the outcome is known.
    void deliver(const QString &body, const QString &subject, const QString &to,
                 const QString &sent, const QString &failed) const;

    QPointer<QObject> placesOwner;
    DataManagers places;
    Delivery delivery;
    StyledText lastText;
};
