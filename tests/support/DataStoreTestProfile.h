#pragma once
#include "ManualClock.h"
#include "TestProfile.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

// A throw-away profile for data store tests: a test profile with the registered defaults, the
// Europe/London zone, and a manual clock on 2 March 2007. Month files are written with the
// program's own writer.
class DataStoreTestProfile final
{
    Q_DISABLE_COPY_MOVE(DataStoreTestProfile)
public:
    DataStoreTestProfile();
    ~DataStoreTestProfile();

    bool isValid() const { return !profile.path().isEmpty(); }
    QString path(const QString &relative = QString()) const;
    QString dataDir() const;   // the NivoData folder

    // Seconds since 2001-01-01 UTC of a local time.
    static double local(int year, int month, int day, int hour, int minute, int second = 0);
    void setNow(double seconds);
    double now() const;
    ManualClock *clock() const { return profile.clock(); }

    // A sample dictionary marked with its place: temperature = slot, dew point = month,
    // wind speed = year - 2000.
    static QVariantMap marked(int year, int month, int slot, int validation = 4);
    // Writes a month file whose given slots hold samples and all others are empty; the month
    // says its newest reading is at lastSample (seconds since 2001; 0: the month's start).
    static bool writeMonth(int location, int year, int month, const QMap<int, QVariantMap> &samples,
                           double lastSample = 0);
    // Slots 0 ... lastSlot hold marked readings (lastSlot -1: the whole month).
    static bool writeMarkedMonth(int location, int year, int month, int lastSlot = -1);

private:
    static QDateTime startTime();   // also sets the zone

    TestProfile profile;
};
