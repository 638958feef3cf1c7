/*
 * Checks the kept copies of month samples against a fresh parse of the month file they stand for.
 * The usual path is to write a month, read it through KeptMonthSamples so that a copy is left
 * behind, then compare a later read with the plain parse and look at keptUsed to learn which
 * source served it. The slots share one temporary profile that holds both the month files and the
 * cache folder. The files are written in initTestCase, which then waits, because a file changed a
 * moment ago gets no copy.
 */
#include "datastore/CacheMonthReads.h"
#include "datastore/KeptMonthSamples.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/MonthFileWriter.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <bit>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>

// The samples of month files kept in the cache folder: the same records as a parse of the file,
// and never once the file has changed or the copy is damaged.

namespace {

// The result of one read. The readers get a bare pointer with no length, so the buffer has room
// for the largest month whatever the file claims.
struct Samples
{
    MonthReadStatus status = MonthReadStatus::Missing;
    MonthHeader header;
    std::unique_ptr<WeatherSample[]> records =
        std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
};

// The reference side of the comparisons: it goes straight to the file reader, so a wrong copy
// cannot influence it.
Samples parsed(const QString &path)
{
    Samples samples;
    samples.status =
        MonthFileReader::readMonthSamples(path, &samples.header, samples.records.get());
    return samples;
}

Samples kept(const QString &path, bool *keptUsed)
{
    Samples samples;
    samples.status = KeptMonthSamples::read(path, &samples.header, samples.records.get(), keptUsed);
    return samples;
}

// Everything the readers fill in, bit for bit; the first difference as text, or empty.
QString difference(const Samples &a, const Samples &b)
{
    // The status is compared before anything else. Two reads that failed in the same way count as
    // equal, and their headers and records are left out of the comparison.
    if (a.status != b.status)
        return QStringLiteral("status %1 vs %2").arg(int(a.status)).arg(int(b.status));
    if (a.status != MonthReadStatus::Ok)
        return {};
    // Dates are compared as bit patterns: with == a NaN would differ from itself, and -0.0 would
    // pass for 0.0.
    if (a.header.data_version != b.header.data_version ||
        std::bit_cast<uint64_t>(a.header.date_of_last_sample) !=
            std::bit_cast<uint64_t>(b.header.date_of_last_sample) ||
        std::bit_cast<uint64_t>(a.header.month_start_date) !=
            std::bit_cast<uint64_t>(b.header.month_start_date) ||
        a.header.number_of_samples != b.header.number_of_samples)
        return QStringLiteral("headers differ");
    // Both counts are known to be equal here, so the count of a is a valid bound for b as well.
    for (int i = 0; i < a.header.number_of_samples; ++i) {
        const WeatherSample &x = a.records[i];
        const WeatherSample &y = b.records[i];
        // The floats are gathered into plain arrays so that one memcmp compares their bits without
        // touching any padding in the struct.
        const float xs[] = {x.temperature_C,
                            x.dewpoint_C,
                            x.windspeed_kmh,
                            x.pressure_mB,
                            x.winddirection_degrees,
                            x.windchill_C,
                            x.rh,
                            x.visibility_km,
                            x.precipitation_mm};
        const float ys[] = {y.temperature_C,
                            y.dewpoint_C,
                            y.windspeed_kmh,
                            y.pressure_mB,
                            y.winddirection_degrees,
                            y.windchill_C,
                            y.rh,
                            y.visibility_km,
                            y.precipitation_mm};
        // The whole conditions array is compared, bytes after the terminating NUL included, so a
        // copy has to reproduce the tail of the buffer too.
        if (std::memcmp(xs, ys, sizeof xs) != 0 ||
            std::bit_cast<uint64_t>(x.time_of_sample) !=
                std::bit_cast<uint64_t>(y.time_of_sample) ||
            x.validation != y.validation ||
            std::memcmp(x.conditions, y.conditions, sizeof x.conditions) != 0)
            return QStringLiteral("sample %1 differs").arg(i);
    }
    return {};
}

QVariantMap sampleOf(double time, double temperature, const QString &conditions)
{
    // Starts from the default slot and overwrites five keys. The humidity is the negated
    // temperature, which gives each sample a second field of the opposite sign: a temperature of
    // -0.0 comes with a humidity of 0.0.
    QVariantMap sample = MonthDictionary::newSampleDict();
    sample[QStringLiteral("time_of_sample")] = time;
    sample[QStringLiteral("temperature_C")] = temperature;
    sample[QStringLiteral("rh")] = -temperature;
    sample[QStringLiteral("current_conditions")] = conditions;
    sample[QStringLiteral("validation")] = qint64(4);
    return sample;
}

MonthDictionary monthOf(const QList<QVariantMap> &samples)
{
    // A new month of one day comes with 96 default slots; the assignment below replaces them, so
    // the month holds just the samples given, possibly none.
    MonthDictionary month = MonthDictionary::newMonth(788918401.0, 789000000.5, 1);
    month.sampleArray = samples;
    return month;
}

// Months the copies must give back exactly, the parser's own among them (the fast reader
// leaves NaN to it).
QList<std::pair<const char *, MonthDictionary>> awkwardMonths()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    QList<QVariantMap> full;
    // Fills the largest month allowed, one sample every 900 seconds, with "Light Rain" in slots 0,
    // 3, 6 and so on and "Fair" in the others.
    for (int slot = 0; slot < MonthFilePaths::maximumSamples; ++slot)
        full.append(sampleOf(788918401.0 + slot * 900.0, -20 + slot / 97.0,
                             slot % 3 ? QStringLiteral("Fair") : QStringLiteral("Light Rain")));
    // 1e-300 and the largest double lie outside the range of the float fields. In the texts, 127
    // ampersands grow when escaped in XML, and after 125 letters the four-byte emoji would take
    // bytes 126 to 129, across the 127-byte limit of the conditions.
    return {
        {"no samples", monthOf({})},
        {"a whole month", monthOf(full)},
        {"awkward reals", monthOf({sampleOf(1, -0.0, {}), sampleOf(2, 1e-300, {}),
                                   sampleOf(3, std::numeric_limits<double>::max(), {}),
                                   sampleOf(4, 0.30000000000000004, {})})},
        {"NaN and infinities",
         monthOf({sampleOf(nan, inf, QStringLiteral("x")), sampleOf(5, -inf, {})})},
        {"texts", monthOf({sampleOf(1, 2, QString(127, u'&')),
                           sampleOf(2, 3, QString(125, u'a') + QStringLiteral("😀b")),
                           sampleOf(3, 4, QStringLiteral("Überwiegend bewölkt <heavy> ]]> 雪"))})},
    };
}

// The second temperature, 13.5, is the text that changedFileIsReadAgain looks for and replaces.
const QList<QVariantMap> twoSamples = {sampleOf(788918438.75, 12.5, QStringLiteral("Fair")),
                                       sampleOf(788919338.75, 13.5, QStringLiteral("Mist"))};

bool writeMonth(const QString &path, const MonthDictionary &month)
{
    return MonthFileWriter::writeFileAtomically(path, MonthFileWriter::toXml(month));
}

// Swaps one text for another of the same length inside the existing file, so neither the path nor
// the size gives the change away. With keepTimes the access and modification times are restored
// too; the status change time cannot be set this way and still moves on.
bool changeInPlace(const QString &path, const QByteArray &from, const QByteArray &to,
                   bool keepTimes)
{
    // The times have to be taken before the file is written, since the write changes them.
    struct stat before = {};
    if (::stat(QFile::encodeName(path).constData(), &before) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(from);
    // A text of another length would change the file size, and a shorter one would leave old bytes
    // at the end, as the file is not truncated.
    if (at < 0 || from.size() != to.size())
        return false;
    bytes.replace(at, from.size(), to);
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes what QFile still buffers. If the times were set first, that late write would
    // move them again.
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return !keepTimes || ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

}   // namespace

class tst_KeptMonthSamples final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void sameSamplesAsTheFile_data();
    void sameSamplesAsTheFile();
    void changedFileIsReadAgain_data();
    void changedFileIsReadAgain();
    void damagedCopyIsNotUsed_data();
    void damagedCopyIsNotUsed();
    void notKept_data();
    void notKept();

private:
    QString monthPath(const QString &name) const { return profile.filePath(name + ".xml"); }
    QTemporaryDir profile;
};

// Points the cache folder into the temporary profile before the first copy is made. The file names
// double as row names in the data functions, and the rows that change a file or its copy have one
// of their own, so they cannot disturb each other.
void tst_KeptMonthSamples::initTestCase()
{
    QVERIFY(profile.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(profile.filePath(QStringLiteral("cache"))));
    for (const auto &[name, month] : awkwardMonths())
        QVERIFY(writeMonth(monthPath(QString::fromLatin1(name)), month));
    for (const char *name : {"replaced", "in place", "times put back", "emptied", "removed",
                             "flipped", "cut short", "empty copy", "another month's copy"})
        QVERIFY(writeMonth(monthPath(QString::fromLatin1(name)), monthOf(twoSamples)));
    // Files are kept once they have not changed for a while.
    QThread::msleep(2100);
}

void tst_KeptMonthSamples::sameSamplesAsTheFile_data()
{
    QTest::addColumn<QString>("path");
    for (const auto &[name, month] : awkwardMonths())
        QTest::newRow(name) << monthPath(QString::fromLatin1(name));
}

void tst_KeptMonthSamples::sameSamplesAsTheFile()
{
    QFETCH(QString, path);
    const Samples reference = parsed(path);
    QCOMPARE(reference.status, MonthReadStatus::Ok);
    // Starts as true so that the check after the first read proves the reader cleared it. That
    // first read parses the file and leaves the copy which the second read then uses.
    bool keptUsed = true;
    QCOMPARE(difference(kept(path, &keptUsed), reference), QString());
    QVERIFY(!keptUsed);
    QVERIFY(QFile::exists(KeptMonthSamples::keptPathOf(path)));
    QCOMPARE(difference(kept(path, &keptUsed), reference), QString());
    QVERIFY(keptUsed);
    // As the cache build reads a month.
    Samples build;
    build.status = CacheMonthReads::readMonth(path, true, &build.header, build.records.get());
    QCOMPARE(difference(build, reference), QString());
}

void tst_KeptMonthSamples::changedFileIsReadAgain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<MonthReadStatus>("status");
    QTest::newRow("replaced by a save of the same size") << "replaced" << MonthReadStatus::Ok;
    QTest::newRow("rewritten in place") << "in place" << MonthReadStatus::Ok;
    QTest::newRow("rewritten in place, its times put back")
        << "times put back" << MonthReadStatus::Ok;
    QTest::newRow("emptied") << "emptied" << MonthReadStatus::Empty;
    QTest::newRow("removed") << "removed" << MonthReadStatus::Missing;
}

void tst_KeptMonthSamples::changedFileIsReadAgain()
{
    QFETCH(QString, name);
    QFETCH(MonthReadStatus, status);
    const QString path = monthPath(name);
    bool keptUsed = false;
    // The first read leaves a copy and the second shows that it is in use. Without this, the later
    // check that the copy was not used would also pass for a file that never had one.
    kept(path, &keptUsed);
    kept(path, &keptUsed);
    QVERIFY(keptUsed);

    if (name == QLatin1String("replaced")) {
        // 14.5 is as long as 13.5 when written out, so the new file has the size of the old one.
        QList<QVariantMap> changed = twoSamples;
        changed[1][QStringLiteral("temperature_C")] = 14.5;
        QVERIFY(writeMonth(path, monthOf(changed)));
    } else if (name == QLatin1String("emptied")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    } else if (name == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else {
        // The humidity of that sample is written as -13.5, so the search text with its opening tag
        // matches the temperature alone.
        QVERIFY(changeInPlace(path, "<real>13.5</real>", "<real>14.5</real>",
                              name == QLatin1String("times put back")));
    }

    const Samples reference = parsed(path);
    QCOMPARE(reference.status, status);
    QCOMPARE(difference(kept(path, &keptUsed), reference), QString());
    QVERIFY(!keptUsed);
    // Confirms that the change reached the file; otherwise two equal reads of the old contents
    // would pass.
    if (status == MonthReadStatus::Ok)
        QCOMPARE(reference.records[1].temperature_C, 14.5f);
}

void tst_KeptMonthSamples::damagedCopyIsNotUsed_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a byte flipped") << "flipped";
    QTest::newRow("cut short") << "cut short";
    QTest::newRow("empty") << "empty copy";
    QTest::newRow("another month's copy") << "another month's copy";
}

void tst_KeptMonthSamples::damagedCopyIsNotUsed()
{
    QFETCH(QString, name);
    const QString path = monthPath(name);
    const QString copy = KeptMonthSamples::keptPathOf(path);
    bool keptUsed = false;
    kept(path, &keptUsed);
    QVERIFY(QFile::exists(copy));

    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The flipped bit leaves the length as it was, so the damage shows in the contents alone,
    // while the next two cases change the length.
    if (name == QLatin1String("flipped"))
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
    else if (name == QLatin1String("cut short"))
        bytes.chop(5);
    else if (name == QLatin1String("empty copy"))
        bytes.clear();
    else {
        // This copy is undamaged but was made from another month file, so a check of the bytes by
        // themselves would accept it.
        const QString other = monthPath(QStringLiteral("texts"));
        kept(other, &keptUsed);
        QFile otherCopy(KeptMonthSamples::keptPathOf(other));
        QVERIFY(otherCopy.open(QIODevice::ReadOnly));
        bytes = otherCopy.readAll();
        QVERIFY(!bytes.isEmpty());
    }
    file.close();
    QVERIFY(QFile::remove(copy));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    // The month file itself was not touched, so its parse still gives the right samples while the
    // copy is bad.
    const Samples reference = parsed(path);
    QCOMPARE(difference(kept(path, &keptUsed), reference), QString());
    QVERIFY(!keptUsed);
    // A good copy takes its place.
    QCOMPARE(difference(kept(path, &keptUsed), reference), QString());
    QVERIFY(keptUsed);
}

void tst_KeptMonthSamples::notKept_data()
{
    QTest::addColumn<bool>("fresh");
    QTest::newRow("a file changed just now") << true;
    QTest::newRow("no cache folder can be made") << false;
}

void tst_KeptMonthSamples::notKept()
{
    QFETCH(bool, fresh);
    const QString path = monthPath(QStringLiteral("fresh"));
    QVERIFY(writeMonth(path, monthOf(twoSamples)));
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const QString blocked = profile.filePath(QStringLiteral("a file, not a folder"));
    if (!fresh) {
        // Waits as initTestCase does, so that the age of the file is not what prevents a copy. The
        // cache folder is then placed under a regular file, where no folder can be made.
        QThread::msleep(2100);
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked));
    }
    const Samples reference = parsed(path);
    bool keptUsed = true;
    // Two reads are needed: had the first one left a copy, the second would report using it.
    for (int read = 0; read < 2; ++read) {
        QCOMPARE(difference(kept(path, &keptUsed), reference), QString());
        QVERIFY(!keptUsed);
    }
    // Has to run before the cache variable is put back, because the path of the copy is looked up
    // under the current setting.
    QVERIFY(!QFile::exists(KeptMonthSamples::keptPathOf(path)));
    qputenv("XDG_CACHE_HOME", cacheHome);
}

QTEST_GUILESS_MAIN(tst_KeptMonthSamples)
#include "tst_KeptMonthSamples.moc"
