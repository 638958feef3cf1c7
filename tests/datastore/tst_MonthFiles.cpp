/*
 * Tests month files from path to disk: where they lie, how dates map to slots, how months are
 * written as property lists and how they are read back. Two readers take part, a fast one that may
 * decline a file and a full parser that then decides; wherever the fast one accepts, both must
 * give the same values to the bit. Python's plistlib serves as an independent reader and writer.
 * The saving tests cover replacement, failure, the save worker and a writer killed midway. For
 * that last case the program starts itself again as a child, which is why it has its own main.
 */
#include "base/NivoTime.h"
#include "datastore/FastMonthReader.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/MonthSaveWorker.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <bit>
#include <charconv>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// The tests that need the interpreter skip themselves when it is not at this path.
const QString python = QStringLiteral("/usr/bin/python3");

// The folder comes from a macro that must expand to a string literal, since it is joined to the
// next literal at compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(NIVO_FIXTURES_DIR "/month_files/") + name;
}

// A file that cannot be opened and an empty file both give an empty array, so a caller that cares
// about the difference has to check for it separately.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes straight into the target, with no temporary file and no check of what was there. The
// tests use it to plant contents that MonthFileWriter would not produce.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Comparing bits keeps -0.0 apart from 0.0 and lets a NaN equal another NaN with the same bits,
// neither of which == would do.
bool sameFloat(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Field by field, exact to the bit; the first difference as text, or empty.
QString difference(const WeatherSample &a, const WeatherSample &b)
{
    // Pairing the values with their names lets the loop below report which field differs and how.
    const std::pair<const char *, std::pair<float, float>> floats[] = {
        {"temperature_C", {a.temperature_C, b.temperature_C}},
        {"dewpoint_C", {a.dewpoint_C, b.dewpoint_C}},
        {"windspeed_kmh", {a.windspeed_kmh, b.windspeed_kmh}},
        {"pressure_mB", {a.pressure_mB, b.pressure_mB}},
        {"winddirection_degrees", {a.winddirection_degrees, b.winddirection_degrees}},
        {"windchill_C", {a.windchill_C, b.windchill_C}},
        {"rh", {a.rh, b.rh}},
        {"visibility_km", {a.visibility_km, b.visibility_km}},
        {"precipitation_mm", {a.precipitation_mm, b.precipitation_mm}},
    };
    for (const auto &[name, values] : floats) {
        if (!sameFloat(values.first, values.second))
            return QStringLiteral("%1: %2 vs %3")
                .arg(QLatin1String(name))
                .arg(values.first)
                .arg(values.second);
    }
    // Seventeen significant digits are enough to tell any two different doubles apart in the
    // message.
    if (std::bit_cast<uint64_t>(a.time_of_sample) != std::bit_cast<uint64_t>(b.time_of_sample))
        return QStringLiteral("time_of_sample: %1 vs %2")
            .arg(a.time_of_sample, 0, 'g', 17)
            .arg(b.time_of_sample, 0, 'g', 17);
    if (a.validation != b.validation)
        return QStringLiteral("validation: %1 vs %2").arg(a.validation).arg(b.validation);
    // Compares the full buffer and not just the text up to the NUL, so leftover bytes after a
    // short text count as a difference.
    if (std::memcmp(a.conditions, b.conditions, sizeof a.conditions) != 0)
        return QStringLiteral("conditions: '%1' vs '%2'")
            .arg(a.conditionsString(), b.conditionsString());
    return {};
}

// Room for the largest month, because the readers are given no buffer length. The status is not
// stored here; readBoth returns it.
struct Samples
{
    MonthHeader header;
    std::unique_ptr<WeatherSample[]> records =
        std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
};

// Reads bytes with both readers; they must agree. Returns the full reader's status.
MonthReadStatus readBoth(const QByteArray &bytes, Samples *fast, Samples *full, bool *fastAccepted,
                         QString *mismatch)
{
    // An exact-size copy, so any read past the end lands outside the allocation.
    const auto exact = std::make_unique<char[]>(size_t(std::max<qsizetype>(bytes.size(), 1)));
    // QByteArray keeps a NUL after its data, which would hide a read one byte too far. The copy
    // has no such byte, so a memory checker can see it; empty input still gets a one-byte
    // allocation to point at.
    std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
    *fastAccepted = FastMonthReader::read(exact.get(), exact.get() + bytes.size(), &fast->header,
                                          fast->records.get());
    const MonthReadStatus status =
        MonthFileReader::readSamples(bytes, &full->header, full->records.get());
    mismatch->clear();
    // When the fast reader declines there is nothing to compare, and whatever status the parser
    // gives is fine. The rule runs one way: the parser may take files the fast reader declines,
    // but not the reverse.
    if (*fastAccepted) {
        if (status != MonthReadStatus::Ok) {
            *mismatch = QStringLiteral("fast reader accepted what the parser rejects");
            return status;
        }
        // The header values are compared as numbers here, so a NaN date would be reported as a
        // difference, unlike the sample fields below.
        if (fast->header.number_of_samples != full->header.number_of_samples ||
            fast->header.data_version != full->header.data_version ||
            fast->header.date_of_last_sample != full->header.date_of_last_sample ||
            fast->header.month_start_date != full->header.month_start_date) {
            *mismatch = QStringLiteral("headers differ");
            return status;
        }
        for (int i = 0; i < full->header.number_of_samples; ++i) {
            const QString diff = difference(fast->records[i], full->records[i]);
            if (!diff.isEmpty()) {
                *mismatch = QStringLiteral("sample %1: %2").arg(i).arg(diff);
                return status;
            }
        }
    }
    return status;
}

// Builds a sample whose contents follow from k alone, so tests can predict any slot. The choices
// repeat at different intervals, which mixes the cases: slot 0 has an integer wind chill, no
// humidity, no pressure and image data, while slot 1 has all of its numbers and a wind chill of
// -1.5e-7.
QVariantMap sampleDict(qsizetype k)
{
    QVariantMap s = MonthDictionary::newSampleDict();
    s[QStringLiteral("validation")] = qint64(k % 3 == 0 ? 4 : 1);
    s[QStringLiteral("temperature_C")] = -12.345678901234 + double(k) / 7.0;
    s[QStringLiteral("dewpoint_C")] = double(float(-20.5f + float(k % 40)));
    // Every fourth sample stores the wind chill as an integer and the rest as a real, so both
    // types occur under the same key.
    s[QStringLiteral("wind_chill_C")] = k % 4 == 0 ? QVariant(qint64(-3)) : QVariant(-1.5e-7);
    s[QStringLiteral("rh")] = 55.25 + double(k % 30);
    s[QStringLiteral("pressure_mB")] = 1013.25 - double(k % 50) / 3.0;
    s[QStringLiteral("windspeed_kph")] = k % 5 == 0 ? 0.0 : 3.4e1 + double(k) * 1e-3;
    s[QStringLiteral("winddirection_degrees")] = double((k * 37) % 360);
    s[QStringLiteral("precipitation_mm")] = k % 6 == 0 ? 2.5e-3 : 0.0;
    s[QStringLiteral("visibility_km")] = 1.0e1;
    s[QStringLiteral("time_of_sample")] = 788918400.123456789 + 900.0 * double(k);
    const QString texts[] = {
        QStringLiteral("Light Rain & Drizzle <heavy> \"at times\""),
        QStringLiteral("Überwiegend bewölkt, −3 °C, 雪"),
        QString(),
        // 126 bytes, then a two-byte character across the 127-byte limit.
        QStringLiteral("Partly cloudy and breezy with some sunny spells later in the day, "
                       "turning wetter overnight from the west, with rain at times: é and more"),
    };
    s[QStringLiteral("current_conditions")] = texts[k % 4];
    // The key was set above and is taken out again here, so slots 0, 9, 18 and so on must fall
    // back to the default humidity when read.
    if (k % 9 == 0)
        s.remove(QStringLiteral("rh"));
    if (k % 10 == 0)
        s.remove(QStringLiteral("pressure_mB"));
    // The length is given because the bytes contain a NUL, at which a plain literal would end. Ten
    // bytes repeated 20 times make 200 bytes of binary data.
    if (k % 11 == 0)
        s[QStringLiteral("imagery_sat")] = QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10).repeated(20);
    return s;
}

// Fills all the slots of the month, 96 a day, with sampleDict, so 31 days give 2976 samples. The
// two dates are fixed, and several tests rely on them.
MonthDictionary sampleMonth(int days)
{
    MonthDictionary month = MonthDictionary::newMonth(788918401.0, 789000000.5, days);
    for (qsizetype k = 0; k < month.sampleArray.size(); ++k)
        month.sampleArray[k] = sampleDict(k);
    return month;
}

// Returns false if the interpreter does not start, takes longer than a minute, crashes or exits
// with an error; its error text then goes to the test log. The output is handed over only on
// success.
bool runPython(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(python, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Flushes at once because the parent waits for this line. Left in a buffer, it would not arrive
// and the parent would run into its timeout.
void tellSaved()
{
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write("saved\n");
    out.flush();
}

// The child side of savesSurviveAKilledWriter: saves two versions in turn, forever, itself or
// (two saves queued at a time) through the save worker.
int runWriterChild(const QString &path, bool onTheWorker)
{
    // The two versions differ only in date_of_last_sample, 789000000.5 against 2.0, which is how
    // the parent recognises a whole version of either kind.
    MonthDictionary a = sampleMonth(31);
    MonthDictionary b = sampleMonth(31);
    b.date_of_last_sample = 2.0;
    if (!onTheWorker) {
        // Even rounds save a and odd rounds save b. The loop has no end of its own: it stops when
        // a save fails or when the parent kills the process.
        for (qint64 round = 0;; ++round) {
            if (MonthFileWriter::save(round % 2 ? b : a, path) != MonthSaveStatus::Saved)
                return 1;
            tellSaved();
        }
    }
    bool failed = false;
    MonthSaveWorker worker([&failed](const MonthSaveWorker::Outcome &outcome) {
        if (outcome.status == MonthSaveStatus::Saved)
            tellSaved();
        else
            failed = true;
    });
    // Each turn queues two saves, tickets 1 and 2, then 3 and 4, and waits for them, so the queue
    // does not grow without limit.
    for (quint64 ticket = 1; !failed; ticket += 2) {
        worker.save(ticket, path, a);
        worker.save(ticket + 1, path, b);
        worker.waitUntilIdle();
    }
    return 1;
}

// Type by type and bit by bit (NaN included); the first difference as text, or empty.
QString variantDifference(const QVariant &a, const QVariant &b, const QString &where)
{
    // The type has to match before the value is looked at, so an integer -4 and a real -4.0 are
    // different even though they are equal as numbers.
    if (a.typeId() != b.typeId())
        return QStringLiteral("%1: %2 vs %3").arg(where, a.typeName(), b.typeName());
    if (a.typeId() == QMetaType::Double) {
        if (std::bit_cast<uint64_t>(a.toDouble()) != std::bit_cast<uint64_t>(b.toDouble()))
            return QStringLiteral("%1: %2 vs %3").arg(where).arg(a.toDouble()).arg(b.toDouble());
        return {};
    }
    // Compares the key lists first, so a missing or extra key is reported as such, and then
    // descends into the values. The location grows on the way, for example to "sample 1.rh".
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.keys() != y.keys())
            return QStringLiteral("%1: keys %2 vs %3")
                .arg(where, x.keys().join(u','), y.keys().join(u','));
        for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
            const QString diff =
                variantDifference(it.value(), y.value(it.key()), where + u'.' + it.key());
            if (!diff.isEmpty())
                return diff;
        }
        return {};
    }
    // Integers, strings, booleans and byte arrays end up here, where plain equality is already
    // exact.
    return a == b ? QString()
                  : QStringLiteral("%1: '%2' vs '%3'").arg(where, a.toString(), b.toString());
}

// Runs through the parts in order and stops at the first difference. The root keys the program has
// no field for, held in otherKeys, are compared as well, so a reader that drops them does not
// pass.
QString dictionaryDifference(const MonthDictionary &a, const MonthDictionary &b)
{
    if (a.data_version != b.data_version)
        return QStringLiteral("data_version");
    QString diff = variantDifference(a.date_of_last_sample, b.date_of_last_sample,
                                     QStringLiteral("date_of_last_sample"));
    if (diff.isEmpty())
        diff = variantDifference(a.month_start_date, b.month_start_date,
                                 QStringLiteral("month_start_date"));
    if (diff.isEmpty())
        diff = variantDifference(a.otherKeys, b.otherKeys, QStringLiteral("root"));
    if (diff.isEmpty() && a.sampleArray.size() != b.sampleArray.size())
        diff =
            QStringLiteral("%1 vs %2 samples").arg(a.sampleArray.size()).arg(b.sampleArray.size());
    // The sizes are known to be equal by now, since an earlier difference would have ended the
    // loop before its first turn.
    for (qsizetype i = 0; diff.isEmpty() && i < a.sampleArray.size(); ++i)
        diff = variantDifference(a.sampleArray.at(i), b.sampleArray.at(i),
                                 QStringLiteral("sample %1").arg(i));
    return diff;
}

// Three samples with the thirteen keys our writer writes, so that the file is in its layout.
MonthDictionary layoutMonth()
{
    MonthDictionary month = MonthDictionary::newMonth(788918401.0, 789000000.5, 1);
    // Keeps the first three of the 96 slots made by newMonth.
    month.sampleArray.resize(3);
    for (qsizetype k = 0; k < 3; ++k) {
        QVariantMap &s = month.sampleArray[k];
        s[QStringLiteral("validation")] = qint64(4);
        s[QStringLiteral("temperature_C")] = 7.8511662 + double(k);
        // An integer under a key that elsewhere holds reals: a reader that turned it into a double
        // would fail the type check in variantDifference.
        s[QStringLiteral("dewpoint_C")] = qint64(-4);
        s[QStringLiteral("wind_chill_C")] = -1.5e-7;
        s[QStringLiteral("rh")] = 76.85967;
        s[QStringLiteral("pressure_mB")] = 1024.8818;
        s[QStringLiteral("windspeed_kph")] = 13.362072;
        s[QStringLiteral("winddirection_degrees")] = 161.0;
        s[QStringLiteral("precipitation_mm")] = 0.0;
        s[QStringLiteral("visibility_km")] = 16.09;
        s[QStringLiteral("time_of_sample")] = 788918438.75576055 + 900.0 * double(k);
        s[QStringLiteral("current_conditions")] = QStringLiteral("Partly Cloudy");
        // "Middle" occurs in one sample, so the data rows can replace that string and be sure
        // which sample they change.
        s[QStringLiteral("user_notes")] = k == 1 ? QStringLiteral("Middle") : QString();
    }
    return month;
}

}   // namespace

class tst_MonthFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void paths();
    void daysInMonth_data();
    void daysInMonth();
    void slotOfDate_data();
    void slotOfDate();
    void firstSecondOfMonth();
    void newMonth();

    void ourFilesReadTheSameThroughBothReaders();
    void dictionaryRoundTrip();
    void dictionaryFromEitherReader_data();
    void dictionaryFromEitherReader();
    void pythonWrittenFileReadsTheSame();
    void pythonReadsOurFiles();
    void sameMonthFromTwoWriters();
    void fastReaderDecodesWhatTheParserDecodes();
    void numbersRoundAsTheCLibraryRounds();
    void leavingOurLayoutMidSample_data();
    void leavingOurLayoutMidSample();
    void fallbackToTheParser_data();
    void fallbackToTheParser();
    void fallbackAfterTheFastReaderGaveItsPagesBack();
    void rejectedFiles_data();
    void rejectedFiles();
    void truncatedAtEveryByte();
    void garbageNeverCrashes();
    void missingAndEmptyFiles();

    void saveReplacesWhole();
    void failedSaveLeavesOldFile();
    void saveIntoUnwritablePlaceFails();
    void workerSavesInTheOrderGiven();
    void savesSurviveAKilledWriter_data();
    void savesSurviveAKilledWriter();
    void rejectedFileIsNeverOverwritten();

private:
    QTemporaryDir profile;
    QString dataDir() const { return profile.filePath(QStringLiteral("data/Nivostat/NivoData")); }
};

// The variables have to be set before any path is asked for, so that the month files end up in the
// temporary profile and not in the user's own folders.
void tst_MonthFiles::initTestCase()
{
    QVERIFY(profile.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile.filePath(QStringLiteral("data"))));
}

// Runs after each test row, including one that failed halfway. It clears the failure switch, which
// would otherwise break later saves, and removes the data folder, so each test starts without year
// or location folders.
void tst_MonthFiles::cleanup()
{
    MonthFileWriter::setFailBeforeRenameForTesting(false);
    QDir(dataDir()).removeRecursively();
}

void tst_MonthFiles::paths()
{
    const QDateTime march2007(QDate(2007, 3, 14), QTime(12, 0), Qt::LocalTime);
    // Locations count from 0, so index 1 is the folder Location2. An index outside the known
    // locations gives an empty path.
    QCOMPARE(MonthFilePaths::getCorePath(1), dataDir() + QStringLiteral("/Location2"));
    QVERIFY(MonthFilePaths::getCorePath(3).isEmpty());
    QVERIFY(MonthFilePaths::getCorePath(-1).isEmpty());

    // The last argument decides whether missing folders are made. Without it a missing folder
    // gives an empty path; with it the folders appear but the file does not. Afterwards the path
    // is given either way, as only the folders matter.
    QVERIFY(MonthFilePaths::getPathForDate(1, march2007, false).isEmpty());   // no folders yet
    const QString expected = dataDir() + QStringLiteral("/Location2/2007/3_Nivo_Data.xml");
    QCOMPARE(MonthFilePaths::getPathForDate(1, march2007, true), expected);
    QVERIFY(QDir(dataDir() + QStringLiteral("/Location2/2007")).exists());
    QVERIFY(!QFile::exists(expected));
    QCOMPARE(MonthFilePaths::getPathForDate(1, march2007, false),
             expected);   // only the file missing

    // The location folder exists but not the year's.
    QVERIFY(MonthFilePaths::getPathForDate(1, march2007.addYears(1), false).isEmpty());
    // pathForMonth just builds the name: no folder of location 0 exists at this point and the path
    // still comes back.
    QCOMPARE(MonthFilePaths::pathForMonth(0, 2026, 12),
             dataDir() + QStringLiteral("/Location1/2026/12_Nivo_Data.xml"));
    // Asking for the folders to be made does not help an unknown location.
    QVERIFY(MonthFilePaths::getPathForDate(5, march2007, true).isEmpty());

    // The year and month are local: 00:30 on 1 July BST is still 30 June in UTC.
    const QDateTime julyLocal(QDate(2026, 7, 1), QTime(0, 30), Qt::LocalTime);
    QVERIFY(MonthFilePaths::getPathForDate(0, julyLocal.toUTC(), true)
                .endsWith(QStringLiteral("/2026/7_Nivo_Data.xml")));
}

// Century years are leap years only when 400 divides them, so 2000 has 29 days in February while
// 1900 and 2100 have 28.
void tst_MonthFiles::daysInMonth_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("February 2000") << 2000 << 2 << 29;
    QTest::newRow("February 1900") << 1900 << 2 << 28;
    QTest::newRow("February 2004") << 2004 << 2 << 29;
    QTest::newRow("February 2007") << 2007 << 2 << 28;
    QTest::newRow("February 2100") << 2100 << 2 << 28;
    QTest::newRow("January") << 2026 << 1 << 31;
    QTest::newRow("April") << 2026 << 4 << 30;
    QTest::newRow("December") << 2026 << 12 << 31;
}

void tst_MonthFiles::daysInMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    QCOMPARE(MonthFilePaths::daysInMonth(year, month), days);
    const QDateTime date(QDate(year, month, 10), QTime(12, 0), Qt::LocalTime);
    QCOMPARE(MonthFilePaths::getDaysInMonth(date), days);
    // A day has 96 slots of a quarter of an hour, so a February of 28 days has 2688.
    QCOMPARE(MonthDictionary::newMonth(0, 0, days).number_of_samples(), qint64(days) * 96);
}

// A slot is the number of whole quarter hours since the month began. 01:00 on the 2nd is 96 + 4 =
// 100, and 23:59 on the 31st is 30 * 96 + 95 = 2975, the last slot a month can have. 00:15 already
// belongs to slot 1.
void tst_MonthFiles::slotOfDate_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<int>("slot");
    QTest::newRow("00:10 on the 1st")
        << QDateTime(QDate(2026, 3, 1), QTime(0, 10), Qt::LocalTime) << 0;
    QTest::newRow("23:59 on the 31st")
        << QDateTime(QDate(2026, 3, 31), QTime(23, 59), Qt::LocalTime) << 2975;
    QTest::newRow("01:00 on the 2nd")
        << QDateTime(QDate(2026, 3, 2), QTime(1, 0), Qt::LocalTime) << 100;
    QTest::newRow("00:15") << QDateTime(QDate(2026, 3, 1), QTime(0, 15), Qt::LocalTime) << 1;
}

void tst_MonthFiles::slotOfDate()
{
    QFETCH(QDateTime, date);
    QFETCH(int, slot);
    QCOMPARE(MonthFilePaths::slotOfDate(date), slot);
}

void tst_MonthFiles::firstSecondOfMonth()
{
    // The result is one second past midnight, 00:00:01, and not midnight itself.
    const QDateTime first = MonthFilePaths::firstSecondOfMonth(
        QDateTime(QDate(2026, 7, 19), QTime(15, 42), Qt::LocalTime));
    QCOMPARE(first, QDateTime(QDate(2026, 7, 1), QTime(0, 0, 1), Qt::LocalTime));
}

void tst_MonthFiles::newMonth()
{
    const MonthDictionary month = MonthDictionary::newMonth(10.0, 20.0, 30);
    // 30 days of 96 slots give 2880, so 2879 below is the last valid index.
    QCOMPARE(month.number_of_samples(), 2880);
    QCOMPARE(month.data_version, 3);
    const QVariantMap slot = month.sampleArray.at(2879);
    // The default slot mixes types: the temperature is an integer and the pressure a real. The
    // types matter because they decide which element is written to the file.
    QCOMPARE(slot.value(QStringLiteral("temperature_C")).typeId(), int(QMetaType::LongLong));
    QCOMPARE(slot.value(QStringLiteral("pressure_mB")).typeId(), int(QMetaType::Double));
    QCOMPARE(slot.value(QStringLiteral("current_conditions")), QVariant(QStringLiteral("N/A")));
    QVERIFY(!slot.contains(QStringLiteral("rh")));
    // A default slot has no humidity key, so the record gets 0 for it, while the other values come
    // from the dictionary.
    const WeatherSample sample = month.sampleAt(5);
    QCOMPARE(sample.temperature_C, 10.0f);
    QCOMPARE(sample.windchill_C, 10.0f);
    QCOMPARE(sample.pressure_mB, 1000.0f);
    QCOMPARE(sample.winddirection_degrees, 180.0f);
    QCOMPARE(sample.rh, 0.0f);
    QCOMPARE(sample.validation, 0);
    QCOMPARE(sample.conditionsString(), QStringLiteral("N/A"));

    // Missing keys take the defaults.
    const WeatherSample bare = MonthDictionary::sampleFromDict({});
    QCOMPARE(bare.dewpoint_C, 10.0f);
    QCOMPARE(bare.pressure_mB, 1000.0f);
    QCOMPARE(bare.winddirection_degrees, 180.0f);
    QCOMPARE(bare.windspeed_kmh, 0.0f);
    QCOMPARE(bare.visibility_km, 0.0f);
    QCOMPARE(bare.time_of_sample, 0.0);
    QCOMPARE(bare.conditions[0], '\0');
}

// Sends a full month through the writer and both readers. The records are then compared with what
// sampleAt makes of the same dictionaries in memory, so an error shared by both readers would
// still show.
void tst_MonthFiles::ourFilesReadTheSameThroughBothReaders()
{
    const MonthDictionary month = sampleMonth(31);
    const QByteArray xml = MonthFileWriter::toXml(month);
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    Samples fast, full;
    bool accepted = false;
    QString mismatch;
    QCOMPARE(readBoth(xml, &fast, &full, &accepted, &mismatch), MonthReadStatus::Ok);
    QVERIFY(accepted);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(full.header.number_of_samples, 2976);
    QCOMPARE(full.header.data_version, 3);
    QCOMPARE(full.header.month_start_date, 788918401.0);
    QCOMPARE(full.header.date_of_last_sample, 789000000.5);
    for (int i = 0; i < 2976; ++i) {
        const QString diff = difference(full.records[i], month.sampleAt(i));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("sample %1: %2").arg(i).arg(diff)));
    }
    // Spot checks against the written values.
    QCOMPARE(full.records[1].windchill_C, float(-1.5e-7));
    // Slot 0 stores this value as an integer, which must arrive as the float -3.
    QCOMPARE(full.records[0].windchill_C, -3.0f);
    QCOMPARE(full.records[0].rh, 0.0f);                // no rh key
    QCOMPARE(full.records[10].pressure_mB, 1000.0f);   // no pressure key
    QCOMPARE(full.records[1].conditionsString(), QStringLiteral("Überwiegend bewölkt, −3 °C, 雪"));
    QCOMPARE(full.records[0].conditionsString(),
             QStringLiteral("Light Rain & Drizzle <heavy> \"at times\""));
    // 127 bytes at most, cut before the two-byte é that straddles the limit.
    QCOMPARE(qstrlen(full.records[3].conditions), 126u);
    QCOMPARE(full.records[3].time_of_sample, 788918400.123456789 + 900.0 * 3);
}

// Writes a month and loads it again as dictionaries. Unlike the sample records, this form has to
// keep the value types, the keys without a field and the image data, since a loaded month may be
// saved again.
void tst_MonthFiles::dictionaryRoundTrip()
{
    MonthDictionary month = sampleMonth(2);
    month.otherKeys.insert(QStringLiteral("zz_extra"), QStringLiteral("kept"));
    month.otherKeys.insert(QStringLiteral("a_flag"), true);
    const QByteArray xml = MonthFileWriter::toXml(month);

    const MonthFileReader::LoadResult loaded = MonthFileReader::parseDictionary(xml);
    QCOMPARE(loaded.status, MonthReadStatus::Ok);
    QCOMPARE(loaded.month.data_version, month.data_version);
    QCOMPARE(loaded.month.date_of_last_sample, month.date_of_last_sample);
    QCOMPARE(loaded.month.month_start_date, month.month_start_date);
    QCOMPARE(loaded.month.otherKeys, month.otherKeys);
    QCOMPARE(loaded.month.number_of_samples(), month.number_of_samples());
    // Key lists, types and values are checked separately: an integer read back as an equal real
    // would pass a comparison of the numbers alone.
    for (qsizetype i = 0; i < month.sampleArray.size(); ++i) {
        const QVariantMap &written = month.sampleArray.at(i);
        const QVariantMap &read = loaded.month.sampleArray.at(i);
        QCOMPARE(read.keys(), written.keys());
        for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
            QCOMPARE(read.value(it.key()).typeId(), it.value().typeId());
            QCOMPARE(read.value(it.key()), it.value());
        }
    }

    // Keys in ascending order, root and samples alike.
    const auto keysOf = [](const QByteArray &text) {
        QList<QByteArray> keys;
        // Collects the text between each <key> and the next '<'. The 5 is the length of "<key>";
        // the search goes on one character after the last match.
        for (qsizetype at = text.indexOf("<key>"); at >= 0; at = text.indexOf("<key>", at + 1))
            keys.append(text.mid(at + 5, text.indexOf('<', at + 5) - at - 5));
        return keys;
    };
    // The root keys are taken from the text before the array. That is why zz_extra is missing from
    // the expected list: it sorts after sampleArray and so is written behind the array.
    const qsizetype arrayStart = xml.indexOf("<array>");
    const QList<QByteArray> rootKeys = keysOf(xml.left(arrayStart));
    QCOMPARE(rootKeys, (QList<QByteArray>{"a_flag", "data_version", "date_of_last_sample",
                                          "month_start_date", "number_of_samples", "sampleArray"}));
    // The first closing tag after the start of the array ends the first sample, whose keys are
    // enough to judge the order.
    const qsizetype firstDictEnd = xml.indexOf("</dict>", arrayStart);
    QList<QByteArray> sampleKeys = keysOf(xml.mid(arrayStart, firstDictEnd - arrayStart));
    QList<QByteArray> sorted = sampleKeys;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sampleKeys, sorted);
    QVERIFY(xml.endsWith("</plist>\n"));
}

// Each row is a file the parser accepts, with a flag for whether the fast reader should take it
// too. All but a few are made by changing one thing in the layout month, so a failure points at
// that change.
void tst_MonthFiles::dictionaryFromEitherReader_data()
{
    const QByteArray xml = MonthFileWriter::toXml(layoutMonth());
    // Replaces the first match only. A text that is not found stops the program, because the row
    // would otherwise test the unchanged file and still pass.
    const auto changed = [&xml](const QByteArray &from, const QByteArray &to) {
        if (!xml.contains(from))
            qFatal("no %s in the month", from.constData());
        return QByteArray(xml).replace(xml.indexOf(from), from.size(), to);
    };
    MonthDictionary textual = layoutMonth();
    textual.sampleArray[0][QStringLiteral("current_conditions")] =
        QStringLiteral("Light Rain & Drizzle <heavy> \"at times\" 'x'");
    textual.sampleArray[1][QStringLiteral("current_conditions")] =
        QStringLiteral("Überwiegend bewölkt, −3 °C, 雪");
    MonthDictionary withData = layoutMonth();
    withData.sampleArray[2][QStringLiteral("imagery_sat")] = QByteArray("\x89PNG", 4);
    MonthDictionary withRootKey = layoutMonth();
    withRootKey.otherKeys.insert(QStringLiteral("zz_extra"), QStringLiteral("kept"));
    const QByteArray lead = "\n\t\t\t";

    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("fastReads");   // else only the parser reads it
    QTest::newRow("our layout") << xml << true;
    QTest::newRow("a month of sample dictionaries")
        << MonthFileWriter::toXml(MonthDictionary::newMonth(788918401.0, 0, 31)) << true;
    QTest::newRow("references in strings") << MonthFileWriter::toXml(textual) << true;
    QTest::newRow("numeric references")
        << changed("<string>Middle</string>", "<string>&#233;&#x1F600;</string>") << true;
    // Removes one key with its value. The number is 76.85967 as the writer puts it, in 17 digits.
    QTest::newRow("a key missing")
        << changed(lead + "<key>rh</key>" + lead + "<real>76.859669999999994</real>", {}) << true;
    // These two keys are neighbours in ascending order, so the text can be swapped in one piece.
    QTest::newRow("keys in another order")
        << changed(lead + "<key>dewpoint_C</key>" + lead + "<integer>-4</integer>" + lead +
                       "<key>precipitation_mm</key>" + lead + "<real>0.0</real>",
                   lead + "<key>precipitation_mm</key>" + lead + "<real>0.0</real>" + lead +
                       "<key>dewpoint_C</key>" + lead + "<integer>-4</integer>")
        << true;
    QTest::newRow("extra keys, booleans")
        << changed("<key>rh</key>", "<key>a_flag</key><true/><key>b</key><false/><key>rh</key>")
        << true;
    const QByteArray count = "<key>number_of_samples</key>\n\t<integer>";
    // The count goes from 3 to 4 along with the added element, as a count that disagrees with the
    // array would get the file rejected.
    QTest::newRow("empty sample")
        << changed("<array>", "<array><dict/>").replace(count + "3<", count + "4<") << true;
    QTest::newRow("CRLF line ends") << QByteArray(xml).replace("\n", "\r\n") << true;
    QTest::newRow("no month_start_date")
        << changed("<key>month_start_date</key>\n\t<real>788918401</real>", {}) << true;
    // Image data is something the fast reader leaves to the parser, together with the whole file.
    QTest::newRow("data value") << MonthFileWriter::toXml(withData) << false;
    QTest::newRow("root key the program does not use")
        << MonthFileWriter::toXml(withRootKey) << false;
    QTest::newRow("duplicate key")
        << changed("<key>rh</key>", "<key>rh</key><real>1</real><key>rh</key>") << false;
    // The number is 2 to the power of 64 less 1, which does not fit a signed 64-bit integer.
    QTest::newRow("integer beyond 64 bits")
        << changed("<integer>-4</integer>", "<integer>18446744073709551615</integer>") << false;
    QTest::newRow("CR inside a string")
        << changed("<string>Middle</string>", "<string>Mid\rdle</string>") << false;
    QTest::newRow("date value") << changed("<string>Middle</string>",
                                           "<date>2026-12-18T10:00:00Z</date>")
                                << false;
}

// The fast reader's month, where it takes a file, is the parser's month to the bit and type.
void tst_MonthFiles::dictionaryFromEitherReader()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, fastReads);
    // The file is read three ways: by the parser alone as the reference, by the fast reader alone
    // to see whether it takes the file, and by the normal entry point, whose month must equal the
    // reference whichever reader produced it.
    const MonthFileReader::LoadResult parsed = MonthFileReader::parseDictionaryWithParser(file);
    QCOMPARE(parsed.status, MonthReadStatus::Ok);
    const std::optional<MonthFileReader::LoadResult> fast =
        MonthFileReader::parseDictionaryFast(file);
    // Checked in both directions. A fast reader that declined everything would still give right
    // results through the parser, so the comparison below could not notice it.
    QCOMPARE(fast.has_value(), fastReads);
    const MonthFileReader::LoadResult either = MonthFileReader::parseDictionary(file);
    QCOMPARE(either.status, MonthReadStatus::Ok);
    const QString diff = dictionaryDifference(either.month, parsed.month);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

namespace {

// Rebuilds a value from a pair of type name and value. JSON does not keep integers and reals
// apart, so the type travels beside the value; reals come as text and binary data as base64. An
// unknown type gives an invalid variant, which fails the later comparisons.
QVariant fromTyped(const QJsonArray &typed)
{
    const QString type = typed.at(0).toString();
    const QJsonValue value = typed.at(1);
    if (type == QLatin1String("int"))
        return qint64(value.toInteger());
    if (type == QLatin1String("real"))
        return value.toString().toDouble();
    if (type == QLatin1String("string"))
        return value.toString();
    if (type == QLatin1String("bool"))
        return value.toBool();
    if (type == QLatin1String("data"))
        return QByteArray::fromBase64(value.toString().toLatin1());
    if (type == QLatin1String("dict")) {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        // The members of a dictionary are pairs of the same kind, hence the recursion; arrays
        // below work alike.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), fromTyped(it.value().toArray()));
        return map;
    }
    if (type == QLatin1String("array")) {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(fromTyped(item.toArray()));
        return list;
    }
    return {};
}

// The month as Python's plistlib reads it.
QVariantMap readWithPython(const QString &path)
{
    // If the script fails the map is empty, and the caller notices by the missing values.
    QByteArray json;
    if (!runPython({fixture(QStringLiteral("dump_month.py")), path}, &json))
        return {};
    return fromTyped(QJsonDocument::fromJson(json).array()).toMap();
}

}   // namespace

void tst_MonthFiles::pythonWrittenFileReadsTheSame()
{
    if (!QFile::exists(python))
        QSKIP("no /usr/bin/python3");
    const QString path = profile.filePath(QStringLiteral("python_month.xml"));
    // The script writes a month of 31 days, which must come out as 31 * 96 = 2976 samples below.
    QVERIFY(runPython({fixture(QStringLiteral("write_month.py")), path, QStringLiteral("31")}));
    const QByteArray bytes = readAll(path);

    Samples fast, full;
    bool accepted = false;
    QString mismatch;
    QCOMPARE(readBoth(bytes, &fast, &full, &accepted, &mismatch), MonthReadStatus::Ok);
    QVERIFY2(accepted, "the fast reader takes plistlib's output");
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(full.header.number_of_samples, 2976);

    // And the values are the ones Python put there.
    const QVariantMap python = readWithPython(path);
    const QVariantList array = python.value(QStringLiteral("sampleArray")).toList();
    QCOMPARE(array.size(), 2976);
    // The expected records are built from the values Python reported, through sampleFromDict, so
    // they do not depend on either of our readers having parsed the file.
    for (int i = 0; i < 2976; ++i) {
        const QString diff =
            difference(full.records[i], MonthDictionary::sampleFromDict(array.at(i).toMap()));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("sample %1: %2").arg(i).arg(diff)));
    }
    QCOMPARE(full.records[0].conditions[0], '\0');   // key absent in slot 0
    QCOMPARE(full.records[2].conditionsString(), QStringLiteral("<cloudy> \"fog\" 'mist'"));
    QCOMPARE(full.records[7].pressure_mB, 1000.0f);

    // The image data is checked through the dictionary load, because the sample comparison above
    // does not cover it.
    const MonthFileReader::LoadResult loaded = MonthFileReader::loadDictionary(path);
    QCOMPARE(loaded.status, MonthReadStatus::Ok);
    QCOMPARE(
        loaded.month.sampleArray.at(13).value(QStringLiteral("imagery_sat")).toByteArray().size(),
        768);
}

// The opposite direction of the previous test: a file saved by MonthFileWriter is read by
// plistlib, and keys, types and values must match what was written.
void tst_MonthFiles::pythonReadsOurFiles()
{
    if (!QFile::exists(python))
        QSKIP("no /usr/bin/python3");
    MonthDictionary month = sampleMonth(2);
    const QString path = MonthFilePaths::pathForMonth(0, 2026, 2);
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::Saved);

    const QVariantMap python = readWithPython(path);
    QCOMPARE(python.value(QStringLiteral("data_version")), QVariant(qint64(3)));
    // Two days of 96 slots. The comparison is with an integer, as the count must not be written as
    // a real.
    QCOMPARE(python.value(QStringLiteral("number_of_samples")), QVariant(qint64(192)));
    QCOMPARE(python.value(QStringLiteral("month_start_date")), QVariant(month.month_start_date));
    QCOMPARE(python.value(QStringLiteral("date_of_last_sample")),
             QVariant(month.date_of_last_sample));
    const QVariantList array = python.value(QStringLiteral("sampleArray")).toList();
    QCOMPARE(array.size(), month.sampleArray.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QVariantMap read = array.at(i).toMap();
        const QVariantMap &written = month.sampleArray.at(i);
        QCOMPARE(read.keys(), written.keys());
        for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
            QCOMPARE(read.value(it.key()).typeId(), it.value().typeId());
            QCOMPARE(read.value(it.key()), it.value());
        }
    }
}

// The same four samples written by plistlib and by our writer (kept as fixtures, so this runs
// without Python): both files, through both readers, give one set of records.
void tst_MonthFiles::sameMonthFromTwoWriters()
{
    // Holds the records of the first file while the loop moves on, since fast and full are new in
    // each turn.
    Samples reference;
    for (const QString &name :
         {QStringLiteral("small_month_plistlib.xml"), QStringLiteral("small_month_libplist.xml")}) {
        Samples fast, full;
        bool accepted = false;
        QString mismatch;
        QCOMPARE(readBoth(readAll(fixture(name)), &fast, &full, &accepted, &mismatch),
                 MonthReadStatus::Ok);
        QVERIFY2(accepted, qPrintable(name));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(full.header.number_of_samples, 4);
        // The plistlib file comes first in the list and only fills the reference; the second file
        // is then compared with it. Turning the order round would compare against empty records.
        if (name.contains(QLatin1String("plistlib"))) {
            reference.header = full.header;
            std::copy_n(full.records.get(), 4, reference.records.get());
            continue;
        }
        QCOMPARE(full.header.date_of_last_sample, reference.header.date_of_last_sample);
        for (int i = 0; i < 4; ++i) {
            const QString diff = difference(full.records[i], reference.records[i]);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }
    QCOMPARE(reference.records[0].conditionsString(), QStringLiteral("Light Rain & Drizzle"));
    QCOMPARE(reference.records[1].conditionsString(), QStringLiteral("Überwiegend bewölkt"));
    QCOMPARE(reference.records[3].temperature_C, float(3.5411772727966309 - 3));
    QCOMPARE(reference.records[2].windchill_C, float(-1.25e-7));
    QCOMPARE(reference.records[1].time_of_sample, 788918407.91694319 + 900);
}

void tst_MonthFiles::fastReaderDecodesWhatTheParserDecodes()
{
    // A hand-written file with forms our writer does not use. It has no data_version, so the
    // header must give 0, and its second sample is an empty element, so that record consists of
    // defaults.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>number_of_samples</key>
	<integer>2</integer>
	<key>sampleArray</key>
	<array>
		<dict>
			<key>current_conditions</key>
			<string>x &amp; y &lt;z&gt; &#233;&#xe9; &#x1F600; &apos;&quot;</string>
			<key>temperature_C</key>
			<real>-0.0</real>
			<key>validation</key>
			<real>4.9</real>
		</dict>
		<dict/>
	</array>
</dict>
</plist>
)";
    Samples fast, full;
    bool accepted = false;
    QString mismatch;
    QCOMPARE(readBoth(xml, &fast, &full, &accepted, &mismatch), MonthReadStatus::Ok);
    QVERIFY(accepted);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Named, decimal and hexadecimal references must all be decoded, including one for a character
    // outside the 16-bit range.
    QCOMPARE(fast.records[0].conditionsString(), QStringLiteral("x & y <z> éé 😀 '\""));
    // The file has 4.9 as a real here; the fraction is cut off, not rounded.
    QCOMPARE(fast.records[0].validation, 4);
    // Comparing with 0.0 would not show a lost sign, as -0.0 and 0.0 are equal.
    QVERIFY(std::signbit(fast.records[0].temperature_C));
    QCOMPARE(fast.records[1].temperature_C, 10.0f);
    QCOMPARE(fast.header.data_version, 0);
}

// Compares parseReal with strtod on 300000 generated numbers and a list of special ones. The two
// must agree to the last bit, since the full reader and the fast one would otherwise disagree on
// rare values.
void tst_MonthFiles::numbersRoundAsTheCLibraryRounds()
{
    // A fixed seed makes a failing number turn up again in the next run.
    QRandomGenerator random(2026);
    char text[64];
    const auto check = [&](const char *candidate) {
        const size_t length = std::strlen(candidate);
        double fast = 0;
        const bool accepted = FastMonthReader::parseReal(candidate, candidate + length, &fast);
        char *last = nullptr;
        const double library = std::strtod(candidate, &last);
        // Declining is allowed, but only with a reason: the text is not a number from end to end,
        // it overflows to infinity, or its value is zero. Declining any other number would fail
        // the test.
        if (!accepted)
            return last != candidate + length || std::isinf(library) || library == 0;
        return last == candidate + length &&
               std::bit_cast<uint64_t>(fast) == std::bit_cast<uint64_t>(library);
    };
    for (int i = 0; i < 300000; ++i) {
        double value = 0;
        switch (i % 4) {
        case 0: {   // any finite double
            // Random bits can also form a NaN or an infinity, so the draw is repeated until the
            // value is finite.
            do {
                value = std::bit_cast<double>(random.generate64());
            } while (!std::isfinite(value));
            std::snprintf(text, sizeof text, "%.17g", value);
            break;
        }
        case 1:   // a float as the program stores it
            // Widening a float to a double and printing it with 17 digits gives the long decimals
            // typical of stored values.
            value = double(float(random.generateDouble() * 2000 - 1000));
            std::snprintf(text, sizeof text, "%.17g", value);
            break;
        case 2: {   // shortest form, as Python writes it
            // The exponent runs from -20 to 19, which covers small and large magnitudes of either
            // sign.
            value = (random.generateDouble() - 0.5) * std::pow(10.0, int(random.bounded(40)) - 20);
            // to_chars writes no terminating NUL, so one byte of the buffer is held back for it.
            const auto result = std::to_chars(text, text + sizeof text - 1, value);
            *result.ptr = '\0';
            break;
        }
        default: {   // random digit strings, with and without a point and an exponent
            // Up to 22 digits go beyond the 17 a double needs, so the digits past that point must
            // still affect the rounding correctly.
            const int digits = 1 + int(random.bounded(22));
            int at = 0;
            for (int d = 0; d < digits; ++d)
                text[at++] = char('0' + random.bounded(10));
            if (random.bounded(2)) {
                // The point may land before the first digit or after the last, giving forms such
                // as ".12" and "12.". The digits behind it move up by one; memmove is needed
                // because the two ranges overlap.
                const int point = int(random.bounded(digits + 1));
                std::memmove(text + point + 1, text + point, size_t(digits - point));
                text[point] = '.';
                ++at;
            }
            // Adds an exponent from -40 to 39. With at most 22 digits and a point the text stays
            // far below the 64 bytes of the buffer.
            if (random.bounded(2))
                at += std::snprintf(text + at, 16, "e%d", int(random.bounded(80)) - 40);
            text[at] = '\0';
            break;
        }
        }
        QVERIFY2(check(text), text);
    }
    // Limits of the format: 9007199254740993 is 2 to the power of 53 plus 1 and lies halfway
    // between two doubles, and the last two are the smallest normal and the largest finite double.
    for (const char *odd : {"-0.0", "0", "1e22", "1e23", "9007199254740993", "0.1", "-1.5e-7",
                            "2.2250738585072014e-308", "1.7976931348623157e308"})
        QVERIFY2(check(odd), odd);
    // strtod takes several of these whole, such as "+1", " 1", "inf" and "0x10". The fast reader
    // must decline them, so they cannot go through the comparison above.
    for (const char *bad : {"", "-", ".", "e5", "1e", "1.5e+", "inf", "nan", "+1", " 1", "1 ",
                            "0x10", "1,5", "--1"}) {
        double value = 0;
        QVERIFY2(!FastMonthReader::parseReal(bad, bad + std::strlen(bad), &value), bad);
    }
}

namespace {

// Puts raw fragments into an otherwise correct file. Nothing is checked here, so the count may
// disagree with the samples or not be a number at all, which is what the rows need.
QByteArray smallMonth(const QByteArray &countElement, const QByteArray &samples,
                      const QByteArray &before = {}, const QByteArray &declaration = {})
{
    QByteArray xml = declaration.isEmpty()
                         ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
                         : declaration;
    xml += "\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    xml += before;
    xml += "\t<key>data_version</key>\n\t<integer>3</integer>\n";
    xml += "\t<key>number_of_samples</key>\n\t" + countElement + "\n";
    xml += "\t<key>sampleArray</key>\n\t<array>\n" + samples + "\t</array>\n</dict>\n</plist>\n";
    return xml;
}

const QByteArray oneSample =
    "\t\t<dict>\n\t\t\t<key>temperature_C</key>\n\t\t\t<real>21.5</real>\n\t\t</dict>\n";

}   // namespace

void tst_MonthFiles::leavingOurLayoutMidSample_data()
{
    // Three samples as our writer lays them out (all thirteen keys, float values in reals);
    // each row changes only the middle one, so the reader has to leave its fast path for our
    // layout midway and find its way back for the third.
    MonthDictionary month = MonthDictionary::newMonth(788918401.0, 789000000.5, 1);
    // Keeps three of the 96 slots, enough to have one before and one after the changed sample.
    month.sampleArray.resize(3);
    for (qsizetype k = 0; k < 3; ++k) {
        QVariantMap &s = month.sampleArray[k];
        s[QStringLiteral("validation")] = qint64(4);
        // The float is widened before it is stored, so the file shows all the digits of its exact
        // value and not the short form typed here.
        s[QStringLiteral("temperature_C")] = double(7.8511662f + float(k));
        s[QStringLiteral("dewpoint_C")] = double(-4.0452304f);
        s[QStringLiteral("wind_chill_C")] = double(3.6067979f);
        s[QStringLiteral("rh")] = double(76.85967f);
        s[QStringLiteral("pressure_mB")] = double(1024.8818f);
        s[QStringLiteral("windspeed_kph")] = double(13.362072f);
        s[QStringLiteral("winddirection_degrees")] = 161.0;
        s[QStringLiteral("precipitation_mm")] = 0.0;
        s[QStringLiteral("visibility_km")] = double(16.09f);
        s[QStringLiteral("time_of_sample")] = 788918438.75576055 + 900.0 * double(k);
        s[QStringLiteral("current_conditions")] =
            k == 1 ? QStringLiteral("Middle") : QStringLiteral("Partly Cloudy");
    }
    const QByteArray xml = MonthFileWriter::toXml(month);
    // Finds the start of the sample that contains "Middle" by searching backwards from it. The 7
    // is the length of "</dict>", so the end lies just behind the closing tag.
    const qsizetype start = xml.lastIndexOf("<dict>", xml.indexOf("<string>Middle</string>"));
    const qsizetype end = xml.indexOf("</dict>", start) + 7;
    // Edits the middle sample alone. This is needed because texts such as "<real>161</real>" occur
    // in all three samples. Within the middle one every match is replaced, and a text that is
    // missing stops the program.
    const auto middle = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray sample = xml.mid(start, end - start);
        if (!sample.contains(from))
            qFatal("no %s in the middle sample", from.constData());
        return xml.left(start) + sample.replace(from, to) + xml.mid(end);
    };
    const QByteArray lead = "\n\t\t\t";

    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("fastReads");   // else the file goes to the parser
    QTest::newRow("unchanged") << xml << true;
    QTest::newRow("first key missing")
        << middle(lead + "<key>current_conditions</key>" + lead + "<string>Middle</string>", {})
        << true;
    QTest::newRow("a key missing")
        << middle(lead + "<key>user_notes</key>" + lead + "<string></string>", {}) << true;
    // Cuts the sample off at its last key and puts the closing tag back by hand. windspeed_kph is
    // the last one in ascending order.
    QByteArray lastMissing = xml.mid(start, end - start);
    lastMissing = xml.left(start) +
                  lastMissing.left(lastMissing.indexOf(lead + "<key>windspeed_kph</key>")) +
                  "\n\t\t</dict>" + xml.mid(end);
    QTest::newRow("last key missing") << lastMissing << true;
    QTest::newRow("extra key") << middle("<key>rh</key>", "<key>rh_extra</key>" + lead +
                                                              "<integer>1</integer>" + lead +
                                                              "<key>rh</key>")
                               << true;
    QTest::newRow("extra key at the end")
        << middle("\n\t\t</dict>", lead + "<key>zzz</key>" + lead + "<true/>\n\t\t</dict>") << true;
    // The digits are -4.0452304 stored as a float and written as a double. This pair and the next
    // are neighbours in the file, so they can be swapped as one text.
    const QByteArray dewpoint =
        lead + "<key>dewpoint_C</key>" + lead + "<real>-4.0452303886413574</real>";
    const QByteArray precipitation =
        lead + "<key>precipitation_mm</key>" + lead + "<real>0.0</real>";
    QTest::newRow("keys in another order")
        << middle(dewpoint + precipitation, precipitation + dewpoint) << true;
    QTest::newRow("entity in the conditions") << middle("Middle", "Mid &amp; &#233;dle") << true;
    // An entity in the notes sends the whole file to the parser, whereas one in the conditions, as
    // in the row above, is decoded by the fast reader.
    QTest::newRow("entity in the notes")
        << middle("<string></string>", "<string>a &lt; b</string>") << false;
    QTest::newRow("empty conditions") << middle("<string>Middle</string>", "<string/>") << true;
    QTest::newRow("CRLF line ends") << QByteArray(xml).replace("\n", "\r\n") << true;
    QTest::newRow("spaces for tabs")
        << middle(lead + "<key>rh</key>", "\n      <key>rh</key>") << true;
    QTest::newRow("integer for a real")
        << middle("<real>161</real>", "<integer>-161</integer>") << true;
    QTest::newRow("real for an integer")
        << middle("<integer>4</integer>", "<real>4.75</real>") << true;
    QTest::newRow("exponent form") << middle("<real>161</real>", "<real>1.61E2</real>") << true;
    QTest::newRow("negative zero") << middle("<real>0.0</real>", "<real>-0.0</real>") << true;
    QTest::newRow("leading dot") << middle("<real>0.0</real>", "<real>.5</real>") << true;
    QTest::newRow("trailing dot") << middle("<real>0.0</real>", "<real>5.</real>") << true;
    // With the leading 161 the digits exceed what a 64-bit integer can hold, so the number cannot
    // simply be gathered in one.
    QTest::newRow("twenty digits")
        << middle("<real>161</real>", "<real>161.00000000000000000123</real>") << true;
    QTest::newRow("seventeen whole digits")
        << middle("<real>161</real>", "<real>12345678901234567.5</real>") << true;
    QTest::newRow("halfway between two doubles")
        << middle("<real>161</real>", "<real>9007199254740993</real>") << true;
    // The fast reader must decline malformed numbers and signs it does not know, and not read a
    // part of them as a value.
    QTest::newRow("number with a space")
        << middle("<real>161</real>", "<real>16 1</real>") << false;
    QTest::newRow("number with a sign") << middle("<real>161</real>", "<real>+161</real>") << false;
    QTest::newRow("two dots") << middle("<real>161</real>", "<real>1.6.1</real>") << false;
    // Leaves "16" of the number and, in the next row, "<key>r" of the key, so the input ends in
    // the middle of a token.
    QTest::newRow("cut inside a number") << xml.left(xml.indexOf("161", start) + 2) << false;
    QTest::newRow("cut inside a key") << xml.left(xml.indexOf("<key>rh</key>", start) + 6) << false;
}

void tst_MonthFiles::leavingOurLayoutMidSample()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, fastReads);
    Samples fast, full;
    bool accepted = false;
    QString mismatch;
    // readBoth has already compared all the samples if the fast reader accepted, so what remains
    // is whether it accepted the right files.
    const MonthReadStatus status = readBoth(file, &fast, &full, &accepted, &mismatch);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(accepted, fastReads);
    // Some rows are files the parser may reject as well, and their records say nothing. For the
    // others the third sample shows that reading went on correctly after the change.
    if (status == MonthReadStatus::Ok) {
        QCOMPARE(full.header.number_of_samples, 3);
        QCOMPARE(full.records[2].conditionsString(), QStringLiteral("Partly Cloudy"));
    }
}

// Each row is a file with one sample that the fast reader must leave to the parser and that the
// parser accepts.
void tst_MonthFiles::fallbackToTheParser_data()
{
    QTest::addColumn<QByteArray>("xml");
    const QByteArray count1 = "<integer>1</integer>";
    QTest::newRow("count not a plain number") << smallMonth("<integer>1x</integer>", oneSample);
    QTest::newRow("count with a plus sign") << smallMonth("<integer>+1</integer>", oneSample);
    QTest::newRow("comment") << smallMonth(count1, "<!-- a note -->\n" + oneSample);
    QTest::newRow("single-quoted declaration")
        << smallMonth(count1, oneSample, {}, "<?xml version='1.0' encoding='UTF-8'?>");
    // Here the array comes before the count, so the count is not yet known when the samples are
    // reached.
    QTest::newRow("keys out of order")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
                      "<key>sampleArray</key><array>" +
                      oneSample +
                      "</array>"
                      "<key>number_of_samples</key><integer>1</integer></dict></plist>\n");
    QTest::newRow("real nan") << smallMonth(
        count1, "<dict><key>temperature_C</key><real>nan</real></dict>");
    QTest::newRow("padded real") << smallMonth(
        count1, "<dict><key>temperature_C</key><real> 21.5 </real></dict>");
    QTest::newRow("nested value of an unknown key")
        << smallMonth(count1, "<dict><key>extra</key><dict><key>a</key><true/></dict>"
                              "<key>temperature_C</key><real>21.5</real></dict>");
    QTest::newRow("CDATA text") << smallMonth(
        count1, "<dict><key>current_conditions</key><string><![CDATA[a<b]]></string></dict>");
    // The length 42 is given because the literal contains two NULs, at which the text would
    // otherwise end inside the key.
    QTest::newRow("NUL in a key") << smallMonth(
        count1, QByteArray("<dict><key>rh\0\0</key><real>5</real></dict>", 42));
    QTest::newRow("duplicate key") << smallMonth(
        count1, "<dict><key>rh</key><real>1</real><key>rh</key><real>2</real></dict>");
}

void tst_MonthFiles::fallbackToTheParser()
{
    QFETCH(QByteArray, xml);
    const QString path = profile.filePath(QStringLiteral("fallback.xml"));
    QVERIFY(writeAll(path, xml));
    Samples samples;
    // Starts as true, so the check below proves that the reader reported its choice and did not
    // just leave the variable alone.
    bool usedFast = true;
    QCOMPARE(
        MonthFileReader::readMonthSamples(path, &samples.header, samples.records.get(), &usedFast),
        MonthReadStatus::Ok);
    QVERIFY(!usedFast);
    QCOMPARE(samples.header.number_of_samples, 1);
}

// The fast reader gives the pages it has read back to the system as it goes; when it declines
// only at the very end, the parser reads the same file again and must see all of it.
void tst_MonthFiles::fallbackAfterTheFastReaderGaveItsPagesBack()
{
    // 2500 samples make the file large enough to cover many pages. The temperature rises by 0.02
    // from -20 in slot 0 to 29.98 in slot 2499, so a sample out of place would be noticed.
    QByteArray samples;
    constexpr int count = 2500;
    for (int k = 0; k < count; ++k)
        samples += "\t\t<dict>\n\t\t\t<key>temperature_C</key>\n\t\t\t<real>" +
                   QByteArray::number(-20.0 + k / 50.0) + "</real>\n\t\t</dict>\n";
    const QByteArray plain =
        smallMonth("<integer>" + QByteArray::number(count) + "</integer>", samples);
    const QString fastPath = profile.filePath(QStringLiteral("plain.xml"));
    const QString fallbackPath = profile.filePath(QStringLiteral("trailing-comment.xml"));
    QVERIFY(writeAll(fastPath, plain));
    // The only difference is a comment after the closing tag, so the fast reader has been through
    // all the samples by the time it meets it.
    QVERIFY(writeAll(fallbackPath, plain + "<!-- written by hand -->\n"));

    Samples fast;
    Samples fallback;
    bool usedFast = false;
    QCOMPARE(
        MonthFileReader::readMonthSamples(fastPath, &fast.header, fast.records.get(), &usedFast),
        MonthReadStatus::Ok);
    QVERIFY(usedFast);
    QCOMPARE(MonthFileReader::readMonthSamples(fallbackPath, &fallback.header,
                                               fallback.records.get(), &usedFast),
             MonthReadStatus::Ok);
    QVERIFY(!usedFast);
    QCOMPARE(fallback.header.number_of_samples, count);
    // The same samples read by the fast reader serve as the reference; a page lost on the way to
    // the parser would show as a difference or a failed parse.
    for (int k = 0; k < count; ++k)
        QCOMPARE(difference(fallback.records[k], fast.records[k]), QString());
    QCOMPARE(fallback.records[count - 1].temperature_C, float(-20.0 + (count - 1) / 50.0));
}

void tst_MonthFiles::rejectedFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    // One sample more than the 31 * 96 = 2976 a month can hold. The count in that row agrees with
    // the array, so the limit is the only reason to reject it.
    QByteArray many;
    for (int i = 0; i < 2977; ++i)
        many += oneSample;
    QTest::newRow("negative count") << smallMonth("<integer>-1</integer>", {});
    QTest::newRow("more than 2976 samples") << smallMonth("<integer>2977</integer>", many);
    QTest::newRow("count larger than the array") << smallMonth("<integer>2</integer>", oneSample);
    QTest::newRow("count smaller than the array")
        << smallMonth("<integer>1</integer>", oneSample + oneSample);
    // The number is right but its type is not: the count has to be an integer.
    QTest::newRow("count as a real") << smallMonth("<real>1</real>", oneSample);
    QTest::newRow("sample not a dictionary")
        << smallMonth("<integer>1</integer>", "<string>x</string>");
    QTest::newRow("no sample array")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                      "<key>number_of_samples</key><integer>0</integer></dict></plist>");
    QTest::newRow("root is an array") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array/></plist>");
    QTest::newRow("not XML") << QByteArray("Nivo weather data\n\x01\x02\x03");
    QTest::newRow("whitespace") << QByteArray("   \n");
    // The broken entity stands in a value the sample records do not use. A reader that skips such
    // values unseen would accept a file that is not well-formed.
    QTest::newRow("bad entity in a skipped value") << smallMonth(
        "<integer>1</integer>", "<dict><key>user_notes</key><string>&amapos;p;</string></dict>");
    QTest::newRow("unknown entity")
        << smallMonth("<integer>1</integer>",
                      "<dict><key>current_conditions</key><string>&nbsp;</string></dict>");
}

// All the ways in must refuse the file: the fast reader, the sample reader and the dictionary
// load.
void tst_MonthFiles::rejectedFiles()
{
    QFETCH(QByteArray, xml);
    Samples fast, full;
    // Starts as true so that a reader that did not report at all could not pass the check below.
    bool accepted = true;
    QString mismatch;
    QCOMPARE(readBoth(xml, &fast, &full, &accepted, &mismatch), MonthReadStatus::Rejected);
    QVERIFY(!accepted);
    QCOMPARE(MonthFileReader::parseDictionary(xml).status, MonthReadStatus::Rejected);
}

void tst_MonthFiles::truncatedAtEveryByte()
{
    MonthDictionary month = sampleMonth(1);
    // Four samples keep the file short, as it is read again for each of its lengths.
    month.sampleArray.resize(4);
    const QByteArray xml = MonthFileWriter::toXml(month);
    for (qsizetype length = 0; length < xml.size(); ++length) {
        Samples fast, full;
        bool accepted = false;
        QString mismatch;
        // The returned status is ignored; what counts is that the readers agree and that the fast
        // one accepts no shortened file but the one named below.
        readBoth(xml.left(length), &fast, &full, &accepted, &mismatch);
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("at %1: %2").arg(length).arg(mismatch)));
        // Only the final line end may go.
        QCOMPARE(accepted, length == xml.size() - 1);
    }
    const QByteArray layout = MonthFileWriter::toXml(layoutMonth());
    // The same for the dictionary form, which has its own entry into the fast reader. Again the
    // last line end is the one byte that may be missing.
    for (qsizetype length = 1; length < layout.size(); ++length)
        QCOMPARE(MonthFileReader::parseDictionaryFast(layout.left(length)).has_value(),
                 length == layout.size() - 1);
}

void tst_MonthFiles::garbageNeverCrashes()
{
    QRandomGenerator random(4711);
    // Made of the characters and names that occur in month files, so the damaged input stays close
    // to real markup and gets further into the readers than random bytes would.
    const QByteArray alphabet = "<>/&;#\"'x0123456789.-e \n\tkeydictstringrealinteger";
    // Applies one to four changes: overwriting a byte, removing up to eight bytes or inserting
    // eight characters from the alphabet. The array is taken by value, so the original serves for
    // all rounds.
    const auto mutated = [&](QByteArray bytes) {
        const int changes = 1 + int(random.bounded(4));
        for (int c = 0; c < changes; ++c) {
            const qsizetype at = random.bounded(bytes.size());
            switch (random.bounded(3)) {
            case 0:
                bytes[at] = alphabet.at(random.bounded(alphabet.size()));
                break;
            case 1:
                bytes.remove(at, 1 + random.bounded(8));
                break;
            default:
                bytes.insert(at, alphabet.mid(random.bounded(alphabet.size() - 8), 8));
                break;
            }
        }
        return bytes;
    };
    MonthDictionary month = sampleMonth(1);
    month.sampleArray.resize(6);
    const QByteArray xml = MonthFileWriter::toXml(month);
    int mismatches = 0;
    QString first;
    // Damage may leave a valid file, so acceptance by itself is no error here. Disagreement
    // between the readers is.
    for (int round = 0; round < 3000; ++round) {
        const QByteArray bytes = mutated(xml);
        Samples fast, full;
        bool accepted = false;
        QString mismatch;
        readBoth(bytes, &fast, &full, &accepted, &mismatch);
        // The count goes up for each mismatch, but only the first is kept, together with its
        // input, so that it can be reproduced.
        if (!mismatch.isEmpty() && mismatches++ == 0)
            first = mismatch + QStringLiteral("\n") + QString::fromUtf8(bytes);
    }
    QVERIFY2(mismatches == 0,
             qPrintable(QString::number(mismatches) + QStringLiteral(": ") + first));

    // Whatever the fast reader makes a month of, the parser makes the same month of.
    const QByteArray layout = MonthFileWriter::toXml(layoutMonth());
    for (int round = 0; round < 3000; ++round) {
        const QByteArray bytes = mutated(layout);
        const std::optional<MonthFileReader::LoadResult> fast =
            MonthFileReader::parseDictionaryFast(bytes);
        // Declined input has no month to compare. The parser is run just for the files the fast
        // reader accepted.
        if (!fast)
            continue;
        const MonthFileReader::LoadResult parsed =
            MonthFileReader::parseDictionaryWithParser(bytes);
        const QString diff = parsed.status != MonthReadStatus::Ok
                                 ? QStringLiteral("the parser rejects it")
                                 : dictionaryDifference(fast->month, parsed.month);
        if (!diff.isEmpty() && mismatches++ == 0)
            first = diff + QStringLiteral("\n") + QString::fromUtf8(bytes);
    }
    QVERIFY2(mismatches == 0,
             qPrintable(QString::number(mismatches) + QStringLiteral(": ") + first));

    // Up to 4095 random bytes. In every second round they follow a correct opening, so that the
    // readers get past the first line and meet the garbage inside the dictionary.
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(qsizetype(random.bounded(4096)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        if (round % 2)
            bytes.prepend(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>");
        Samples fast, full;
        bool accepted = false;
        QString mismatch;
        readBoth(bytes, &fast, &full, &accepted, &mismatch);
        QVERIFY(!accepted);
    }
}

// A missing file and an empty one have a status each, different from a rejected file, in both the
// sample reader and the dictionary load.
void tst_MonthFiles::missingAndEmptyFiles()
{
    Samples samples;
    const QString missing = profile.filePath(QStringLiteral("no_such_month.xml"));
    QCOMPARE(MonthFileReader::readMonthSamples(missing, &samples.header, samples.records.get()),
             MonthReadStatus::Missing);
    QCOMPARE(MonthFileReader::loadDictionary(missing).status, MonthReadStatus::Missing);

    const QString empty = profile.filePath(QStringLiteral("empty_month.xml"));
    QVERIFY(writeAll(empty, {}));
    QCOMPARE(MonthFileReader::readMonthSamples(empty, &samples.header, samples.records.get()),
             MonthReadStatus::Empty);
    QCOMPARE(MonthFileReader::loadDictionary(empty).status, MonthReadStatus::Empty);
}

void tst_MonthFiles::saveReplacesWhole()
{
    const QString path = MonthFilePaths::pathForMonth(2, 2026, 3);
    MonthDictionary month = sampleMonth(31);
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::Saved);
    // The second version is much shorter, 96 samples after 2976, so any rest of the first one left
    // in the file would show.
    month.sampleArray.resize(96);
    month.date_of_last_sample = 42.0;
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::Saved);

    const MonthFileReader::LoadResult loaded = MonthFileReader::loadDictionary(path);
    QCOMPARE(loaded.status, MonthReadStatus::Ok);
    QCOMPARE(loaded.month.date_of_last_sample, 42.0);
    QCOMPARE(loaded.month.number_of_samples(), 96);
    // Hidden files are listed too, so a temporary file left behind by a save would be found.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("3_Nivo_Data.xml")});
}

void tst_MonthFiles::failedSaveLeavesOldFile()
{
    const QString path = MonthFilePaths::pathForMonth(0, 2026, 4);
    const MonthDictionary first = sampleMonth(30);
    QCOMPARE(MonthFileWriter::save(first, path), MonthSaveStatus::Saved);
    // The exact bytes are kept, as the file must be untouched and not just still readable.
    const QByteArray before = readAll(path);

    MonthDictionary second = first;
    second.date_of_last_sample = 7.0;
    // Makes the save fail at the last moment, when the new contents are written but not yet in
    // place.
    MonthFileWriter::setFailBeforeRenameForTesting(true);
    QCOMPARE(MonthFileWriter::save(second, path), MonthSaveStatus::WriteFailed);
    MonthFileWriter::setFailBeforeRenameForTesting(false);

    QCOMPARE(readAll(path), before);
    // The month file is the only entry left, so the failed save has also removed what it had
    // written.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_MonthFiles::saveIntoUnwritablePlaceFails()
{
    // A file where the year folder should be.
    const QString core = MonthFilePaths::getCorePath(1);
    // With a regular file in its place the folder 2026 cannot be made. This half works for any
    // user, root included, so it comes before the skip.
    QVERIFY(QDir().mkpath(core));
    QVERIFY(writeAll(core + QStringLiteral("/2026"), "not a folder"));
    QCOMPARE(MonthFileWriter::save(sampleMonth(1), MonthFilePaths::pathForMonth(1, 2026, 5)),
             MonthSaveStatus::WriteFailed);

    if (::geteuid() == 0)
        QSKIP("file permissions do not bind root");
    const QString path = MonthFilePaths::pathForMonth(1, 2025, 5);
    QCOMPARE(MonthFileWriter::save(sampleMonth(1), path), MonthSaveStatus::Saved);
    const QByteArray before = readAll(path);
    const QString folder = QFileInfo(path).absolutePath();
    // Without write permission on the folder no file can be created or renamed in it, although the
    // month file itself could still be written.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const MonthSaveStatus status = MonthFileWriter::save(sampleMonth(2), path);
    // The permissions are put back before the checks: a failed check leaves the function at once,
    // and cleanup could then not remove the folder.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(status, MonthSaveStatus::WriteFailed);
    QCOMPARE(readAll(path), before);
}

void tst_MonthFiles::workerSavesInTheOrderGiven()
{
    const QString path = MonthFilePaths::pathForMonth(0, 2026, 2);
    QList<quint64> outcomes;
    MonthSaveWorker worker([&outcomes](const MonthSaveWorker::Outcome &outcome) {
        QCOMPARE(outcome.status, MonthSaveStatus::Saved);
        outcomes.append(outcome.ticket);
    });
    // One dictionary is reused for all 12 saves, with the version number as its date, so the file
    // on disk tells which save came last.
    MonthDictionary month = sampleMonth(28);
    for (quint64 version = 1; version <= 12; ++version) {
        month.date_of_last_sample = double(version);
        worker.save(version, path, month);   // the worker's copy, changed here afterwards
    }
    // The outcomes and the file are looked at only after the queue has run dry.
    worker.waitUntilIdle();
    // Each save reports for itself and in order; saves to the same path are not merged into one.
    QCOMPARE(outcomes, QList<quint64>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    QCOMPARE(MonthFileReader::loadDictionary(path).month.date_of_last_sample, 12.0);
}

void tst_MonthFiles::savesSurviveAKilledWriter_data()
{
    QTest::addColumn<bool>("onTheWorker");
    QTest::newRow("on the saving thread") << false;
    QTest::newRow("on the save worker") << true;
}

void tst_MonthFiles::savesSurviveAKilledWriter()
{
    QFETCH(bool, onTheWorker);
    const QString path = MonthFilePaths::pathForMonth(0, 2026, 1);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QRandomGenerator random(99);
    // All rounds use the same path, so from the second round on the child starts with the file its
    // killed predecessor left.
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable makes main in the child run the writer instead of the tests, and it carries
        // the path to write to.
        environment.insert(QStringLiteral("NIVO_MONTH_WRITER_CHILD"), path);
        if (onTheWorker)
            environment.insert(QStringLiteral("NIVO_MONTH_WRITER_ON_WORKER"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000));   // at least one complete save
        // A random pause of 0 to 39 milliseconds makes the kill fall at different points of a
        // save. SIGKILL cannot be caught, so the child has no chance to tidy up.
        QTest::qSleep(int(random.bounded(40)));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));

        // Whatever the child was doing, the path must hold one whole month: all 2976 samples and
        // the date of one of the two versions.
        const MonthFileReader::LoadResult loaded = MonthFileReader::loadDictionary(path);
        QCOMPARE(loaded.status, MonthReadStatus::Ok);
        QCOMPARE(loaded.month.number_of_samples(), 2976);
        QVERIFY(loaded.month.date_of_last_sample == 2.0 ||
                loaded.month.date_of_last_sample == 789000000.5);
    }
}

void tst_MonthFiles::rejectedFileIsNeverOverwritten()
{
    const QString path = MonthFilePaths::pathForMonth(1, 2026, 6);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Cut off inside a key, so it cannot be read as a month. The loop tries an empty file as well,
    // which must be protected in the same way.
    const QByteArray garbage = "<?xml version=\"1.0\"?><plist><dict><key>number_of";
    for (const QByteArray &bad : {garbage, QByteArray()}) {
        QVERIFY(writeAll(path, bad));
        // The save reads what is there before replacing it and refuses if that is no month, so
        // data that might still be recovered by hand is not lost.
        QCOMPARE(MonthFileWriter::save(sampleMonth(30), path), MonthSaveStatus::TargetRejected);
        QCOMPARE(readAll(path), bad);
    }

    QVERIFY(writeAll(path, garbage));
    // Moves the file aside under a new name next to the old one. The path is free afterwards, and
    // the same save that was refused before now succeeds.
    const QString kept = MonthFileWriter::keepRejectedFile(path, QDateTime::currentDateTime());
    QVERIFY(kept.startsWith(path + QStringLiteral(".corrupt-")));
    QCOMPARE(readAll(kept), garbage);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(MonthFileWriter::save(sampleMonth(30), path), MonthSaveStatus::Saved);

    // A second rejected file in the same second gets its own name.
    QVERIFY(writeAll(path, garbage));
    const QString keptAgain = MonthFileWriter::keepRejectedFile(path, QDateTime::currentDateTime());
    QVERIFY(!keptAgain.isEmpty());
    QVERIFY(keptAgain != kept);
    QVERIFY(QFile::exists(kept));
    // The previous call has moved the file away, so there is none at the path, and the empty name
    // says so.
    QVERIFY(MonthFileWriter::keepRejectedFile(path, QDateTime::currentDateTime())
                .isEmpty());   // nothing left to keep
}

// Written out instead of using the QTest macro because the same program also serves as the writer
// that savesSurviveAKilledWriter starts and kills. The variable has to be checked before the tests
// are run, or the child would start the whole test again.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("NIVO_MONTH_WRITER_CHILD"))
        return runWriterChild(qEnvironmentVariable("NIVO_MONTH_WRITER_CHILD"),
                              qEnvironmentVariableIsSet("NIVO_MONTH_WRITER_ON_WORKER"));
    tst_MonthFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MonthFiles.moc"
