#pragma once
#include "TestProfile.h"
#include "base/NivoPaths.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

// A test profile whose decoder folder holds the real simulated station alone, so that place
// look-ups run through a real decoder and never reach a network. The clock stands at 1 March
// 2026, 12:00 local time; the standard defaults are registered.
class SimulatedStationProfile final
{
    Q_DISABLE_COPY_MOVE(SimulatedStationProfile)
public:
    SimulatedStationProfile()
        : profile(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), TestProfile::ClockKind::Manual)
    {
        const QString decoders = resources() + QStringLiteral("/Decoders");
        QDir().mkpath(decoders);
        for (const char *name : {"simulated_station.py", "nivo_decoder_common.py"}) {
            const QString file = QString::fromLatin1(name);
            QFile::copy(QStringLiteral(NIVO_RESOURCES_DIR "/Decoders/") + file,
                        decoders + u'/' + file);
        }
        QFile::copy(QStringLiteral(NIVO_RESOURCES_DIR "/Localizable.json"),
                    resources() + QStringLiteral("/Localizable.json"));
        NivoPaths::setResourceDir(resources());
        TestProfile::registerDefaults();
    }

    QString path() const { return profile.path(); }
    QString resources() const { return profile.filePath(QStringLiteral("resources")); }
    QString dataDir() const { return profile.filePath(QStringLiteral("data/Nivostat/NivoData")); }
    TestProfile &testProfile() { return profile; }

    // The temperatures of the readings (validation 4) in a month file, as Python's plistlib
    // reads them; empty when the file cannot be read.
    static QStringList pythonTemperatures(const QString &path)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import plistlib, sys\n"
                                     "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                     "print(' '.join('%g' % s['temperature_C'] for s in "
                                     "root['sampleArray'] if s['validation'] == 4))\n"),
                      path});
        if (!python.waitForFinished(30000) || python.exitCode() != 0)
            return {};
        return QString::fromUtf8(python.readAllStandardOutput())
            .trimmed()
            .split(u' ', Qt::SkipEmptyParts);
    }

private:
    TestProfile profile;
};
