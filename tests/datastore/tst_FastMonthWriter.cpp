/*
 * Builds months in memory, turns them into XML and follows them back to the values they began
 * with. Expected values go through asRead(), which gives them the types a reader returns;
 * difference() then walks both trees and names the first place where they part. The random tests
 * draw from fixed seeds, so a failure comes back on the next run. The last test is about saving
 * and writes to the program's own month path, so it needs the temporary folders that
 * initTestCase() sets.
 */
#include "base/NivoTime.h"
#include "datastore/FastMonthReader.h"
#include "datastore/FastMonthWriter.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/SeventeenDigits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

// The month writer's bytes against libplist's for the same month, and what three independent
// readers (libplist, the fast reader, Python's plistlib) make of them.

namespace {

const QString python = QStringLiteral("/usr/bin/python3");
constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

QString fixture(const QString &name)
{
    // NIVO_FIXTURES_DIR has to be a string literal from the build, as it is joined to the rest at
    // compile time.
    return QStringLiteral(NIVO_FIXTURES_DIR "/month_files/") + name;
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

MonthDictionary monthOf(const QList<QVariantMap> &samples)
{
    // The samples newMonth() made are replaced, so the month holds just those given, or none for
    // an empty list.
    MonthDictionary month = MonthDictionary::newMonth(788918401.0, 789000000.5, 1);
    month.sampleArray = samples;
    return month;
}

// A sample with the usual keys, then the values given.
QVariantMap sampleWith(const QVariantMap &values)
{
    QVariantMap sample = MonthDictionary::newSampleDict();
    sample[QStringLiteral("time_of_sample")] = 788918438.75576055;
    sample[QStringLiteral("temperature_C")] = 7.8511662;
    // Given values win over the two set above and can add keys: samplesOfReals() replaces both the
    // time and the temperature.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        sample[it.key()] = it.value();
    return sample;
}

QList<QVariantMap> samplesOfReals(const QList<double> &reals)
{
    QList<QVariantMap> samples;
    // Each real is written three times, once with its sign turned: 12.5 gives a temperature and a
    // time of 12.5 and an rh of -12.5. A 0.0 therefore puts a negative zero into the file as well.
    for (double value : reals)
        samples.append(sampleWith({{QStringLiteral("temperature_C"), value},
                                   // NaN's sign is not kept (libplist writes "nan").
                                   {QStringLiteral("rh"), std::isnan(value) ? value : -value},
                                   {QStringLiteral("time_of_sample"), value}}));
    return samples;
}

// A value as the readers give it back: integers as qint64, reals as double, anything else
// libplist writes as a string.
QVariant asRead(const QVariant &value)
{
    // Without this an int(-7) in the month would differ from the qint64 -7 read back, as
    // difference() compares types first.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return qint64(value.toLongLong());
    // The float is widened exactly, so 0.1f is expected back as 0.10000000149011612 and not as
    // 0.1.
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList list;
        // Lists and maps are converted item by item at every depth; a QStringList becomes a plain
        // QVariantList on the way.
        for (const QVariant &item : value.toList())
            list.append(asRead(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap from = value.toMap();
        for (auto it = from.constBegin(); it != from.constEnd(); ++it)
            map.insert(it.key(), asRead(it.value()));
        return map;
    }
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return value;
    // Reached by the QUrl and the invalid QVariant of the "every type" row; the second becomes an
    // empty string.
    default:
        return value.toString();
    }
}

// The whole month as one root dictionary, as read.
QVariantMap rootOf(const MonthDictionary &month)
{
    // The named fields go in after otherKeys, so an entry of the same name there would be
    // replaced.
    QVariantMap root = month.otherKeys;
    root.insert(QStringLiteral("data_version"), month.data_version);
    root.insert(QStringLiteral("date_of_last_sample"), month.date_of_last_sample);
    root.insert(QStringLiteral("month_start_date"), month.month_start_date);
    root.insert(QStringLiteral("number_of_samples"), month.number_of_samples());
    QVariantList samples;
    for (const QVariantMap &sample : month.sampleArray)
        samples.append(sample);
    root.insert(QStringLiteral("sampleArray"), samples);
    return asRead(root).toMap();
}

// Type by type and bit by bit (NaN included); the first difference as text, or empty.
QString difference(const QVariant &a, const QVariant &b, const QString &where)
{
    // An integer 4 and a real 4.0 are a difference here, even though the values are equal.
    if (a.typeId() != b.typeId())
        return QStringLiteral("%1: %2 vs %3").arg(where, a.typeName(), b.typeName());
    switch (a.typeId()) {
    case QMetaType::Double:
        // Compared as bits, because == would call NaN different from itself and -0.0 equal to 0.0.
        if (std::bit_cast<quint64>(a.toDouble()) != std::bit_cast<quint64>(b.toDouble()))
            return QStringLiteral("%1: %2 vs %3")
                .arg(where)
                .arg(a.toDouble(), 0, 'g', 17)
                .arg(b.toDouble(), 0, 'g', 17);
        return {};
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // Both maps list their keys sorted, so a missing or extra key is found whatever its place
        // in the file, and each key looked up below is in both.
        if (x.keys() != y.keys())
            return QStringLiteral("%1: keys %2 vs %3")
                .arg(where, x.keys().join(u','), y.keys().join(u','));
        for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
            // The path grows on the way down, for example libplist.sampleArray[3].rh, and the
            // first difference found ends the walk at every level.
            const QString diff = difference(it.value(), y.value(it.key()), where + u'.' + it.key());
            if (!diff.isEmpty())
                return diff;
        }
        return {};
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return QStringLiteral("%1: %2 vs %3 items").arg(where).arg(x.size()).arg(y.size());
        for (qsizetype i = 0; i < x.size(); ++i) {
            const QString diff =
                difference(x.at(i), y.at(i), QStringLiteral("%1[%2]").arg(where).arg(i));
            if (!diff.isEmpty())
                return diff;
        }
        return {};
    }
    default:
        return a == b ? QString()
                      : QStringLiteral("%1: '%2' vs '%3'").arg(where, a.toString(), b.toString());
    }
}

QString sampleDifference(const WeatherSample &a, const WeatherSample &b)
{
    // Every byte of the record counts, padding and unused parts included, so both ways of making a
    // record have to fill all of it alike.
    if (std::memcmp(&a, &b, sizeof a) == 0)
        return {};
    return QStringLiteral("records differ (time %1 vs %2, conditions '%3' vs '%4')")
        .arg(a.time_of_sample, 0, 'g', 17)
        .arg(b.time_of_sample, 0, 'g', 17)
        .arg(a.conditionsString(), b.conditionsString());
}

// Turns the script's JSON back into values. Each value comes as an array of a type name and the
// value itself, so types that JSON lacks, such as dates and data, are kept apart from strings;
// dicts and arrays hold further pairs.
QVariant fromTyped(const QJsonArray &typed)
{
    const QString type = typed.at(0).toString();
    const QJsonValue value = typed.at(1);
    // toInteger() keeps all 64 bits; through a double, 9223372036854775807 would be rounded up to
    // 2^63.
    if (type == QLatin1String("int"))
        return qint64(value.toInteger());
    // Reals come as text, since JSON numbers have no NaN or infinity.
    if (type == QLatin1String("real"))
        return value.toString().toDouble();
    if (type == QLatin1String("string"))
        return value.toString();
    if (type == QLatin1String("bool"))
        return value.toBool();
    if (type == QLatin1String("data"))
        return QByteArray::fromBase64(value.toString().toLatin1());
    if (type == QLatin1String("date")) {
        QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
        // Names the zone without moving the clock time, so a text without a zone is taken as UTC
        // and not as local time.
        date.setTimeZone(QTimeZone::utc());
        return date;
    }
    if (type == QLatin1String("dict")) {
        QVariantMap map;
        const QJsonObject object = value.toObject();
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
    // An unknown type becomes a text that shows up in the comparison instead of being dropped.
    return QStringLiteral("(unexpected %1)").arg(type);
}

QVariantMap readWithPython(const QString &path, QString *error)
{
    QProcess process;
    process.start(python, {fixture(QStringLiteral("dump_month.py")), path});
    // A script that can't start or takes over a minute ends here as well. The error text may then
    // be empty, but the empty map returned still differs from the month in the caller's
    // comparison.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return fromTyped(QJsonDocument::fromJson(process.readAllStandardOutput()).array()).toMap();
}

}   // namespace

class tst_FastMonthWriter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void awkwardMonths_data();
    void awkwardMonths();
    void randomRealsAsLibplistWritesThem();
    void realsAsPrintfWritesThem();
    void changedFileIsCheckedBeforeItIsReplaced();

private:
    QTemporaryDir profile;
};

void tst_FastMonthWriter::initTestCase()
{
    QVERIFY(profile.isValid());
    // Points the config and data paths at the temporary folder, so months saved here do not land
    // in the person's own profile. It has to happen before a path is asked for.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile.filePath(QStringLiteral("data"))));
}

void tst_FastMonthWriter::awkwardMonths_data()
{
    QTest::addColumn<MonthDictionary>("month");
    QTest::addColumn<bool>("asLibplist");   // the same bytes as libplist writes
    QTest::addColumn<bool>("fastReads");    // the fast reader takes the file itself

    QTest::newRow("a new month") << MonthDictionary::newMonth(788918401.0, 0, 31) << true << true;
    QTest::newRow("no samples") << monthOf({}) << true << true;
    // Two of these literals are not doubles: 9007199254740993 becomes 9007199254740992 and
    // 123456789012345678 becomes 123456789012345680, so the rounded values are what has to come
    // back.
    QTest::newRow("ordinary reals")
        << monthOf(samplesOfReals({0.1, 12.5, 1000, -1.5e-7, 1013.25, 788918438.75576055, 1e15 - 1,
                                   1e15, 1e16, 1e17, 123456789012345678.0, 9007199254740993.0,
                                   0.30000000000000004, 2.5e-3}))
        << true << true;
    QTest::newRow("huge and tiny reals")
        << monthOf(samplesOfReals({std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(), 1e300, 1e-300,
                                   4.9406564584124654e-324, 1.7976931348623157e308}))
        << true << true;
    // Where the digits change form (exponent at 1e-5 and 1e17), round up to a power of ten,
    // reach 2^53, or come from a float.
    const QList<double> edges = {1e-5,
                                 9.9999999999999995e-6,
                                 1e-4,
                                 0.000099999999999999991,
                                 0.00010000000000000001,
                                 0.099999999999999992,
                                 0.99999999999999989,
                                 9.9999999999999982,
                                 999999.99999999988,
                                 99999999999999984.0,
                                 1e17 - 16,
                                 9007199254740991.0,
                                 9007199254740992.0,
                                 4503599627370495.5,
                                 0.5,
                                 0.25,
                                 0.125,
                                 1.5,
                                 2.5,
                                 0.1f,
                                 16.09f,
                                 967.55841f,
                                 -2.5721645f,
                                 3.4028235e38f,
                                 1.17549435e-38f,
                                 1e-45f};
    // 99999999999999984 is the largest double below 1e17 and has 17 digits, so "%.17g" writes it
    // out in full; 1e17 would need 18 and takes an exponent.
    QTest::newRow("reals at the edges of their forms")
        << monthOf(samplesOfReals(edges)) << true << true;
    // The fast reader declines these, so the row also covers the way back through the parser.
    QTest::newRow("NaN and infinities")
        << monthOf(samplesOfReals({quietNaN, infinity, -infinity})) << true << false;
    // The one row whose bytes differ from libplist's: this writer keeps the sign and writes -0.0,
    // where libplist writes 0.0.
    QTest::newRow("negative zero") << monthOf(samplesOfReals({-0.0, 0.0})) << false << true;

    const QString texts[] = {
        QString(),
        QStringLiteral("Light Rain & Drizzle <heavy> \"at times\" 'x' ]]> &amp;"),
        QStringLiteral("<plist><dict><key>x</key></dict></plist>"),
        QStringLiteral("Überwiegend bewölkt, −3 °C, 雪, 😀"),
        QStringLiteral("tab\tand\nline"),
        // 126 bytes, then a two-byte character across the 127-byte limit.
        QStringLiteral("Partly cloudy and breezy with some sunny spells later in the day, "
                       "turning wetter overnight from the west, with rain at times: é and more"),
        // 125 bytes, then a four-byte character across it.
        QString(125, u'a') + QStringLiteral("😀b"),
        QString(127, u'&'),
    };
    // The 127 ampersands that end the list above are 635 bytes once escaped but 127 when read
    // back, so they just fit the limit.
    QList<QVariantMap> textual;
    for (const QString &text : texts)
        textual.append(sampleWith(
            {{QStringLiteral("current_conditions"), text}, {QStringLiteral("user_notes"), text}}));
    QTest::newRow("texts") << monthOf(textual) << true << true;

    QList<QVariantMap> pictures;
    // The length is given because the bytes contain a zero, which would otherwise end the array
    // early.
    QByteArray picture("\x89PNG\r\n\x1a\n\0\xff", 10);
    // Sizes 1 to 3 cover each kind of base64 padding: one byte ends in ==, two in =, three in
    // none. 44 and 45 bytes both make 60 characters, while 46 make 64.
    for (int size : {0, 1, 2, 3, 44, 45, 46, 90, 1000}) {
        QByteArray bytes;
        // Adding i / 10 makes each run of ten bytes differ from the one before, so a lost or
        // swapped piece would show.
        for (int i = 0; i < size; ++i)
            bytes.append(char(picture.at(i % picture.size()) + i / 10));
        pictures.append(sampleWith({{QStringLiteral("imagery_sat"), bytes}}));
    }
    QTest::newRow("pictures") << monthOf(pictures) << true << false;

    QList<QVariantMap> typed;
    // validation and dewpoint_C are integers here, and the record read from the file still has to
    // match the one sampleAt() makes. The two limits check that no integer passes through a
    // double.
    typed.append(sampleWith({{QStringLiteral("a_true"), true},
                             {QStringLiteral("a_false"), false},
                             {QStringLiteral("validation"), qint64(4)},
                             {QStringLiteral("dewpoint_C"), qint64(-4)},
                             {QStringLiteral("big"), std::numeric_limits<qint64>::max()},
                             {QStringLiteral("small"), std::numeric_limits<qint64>::min()}}));
    // Types that do not come back as they went in; asRead() says what each is expected to become.
    typed.append(sampleWith({{QStringLiteral("an_int"), int(-7)},
                             {QStringLiteral("an_unsigned"), 7u},
                             {QStringLiteral("a_float"), 0.1f},
                             {QStringLiteral("a_url"), QUrl(QStringLiteral("https://a.b/?c&d"))},
                             {QStringLiteral("nothing"), QVariant()}}));
    // A sample with no keys at all has to keep its place in the array, or the samples after it
    // would move up by one.
    typed.append(QVariantMap());
    typed.append(sampleWith(
        {{QStringLiteral("list"), QVariantList{qint64(1), 2.5, QString()}},
         {QStringLiteral("names"), QStringList{QStringLiteral("x<y")}},
         {QStringLiteral("empty_list"), QVariantList()},
         {QStringLiteral("empty_dict"), QVariantMap()},
         {QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(1766140000, QTimeZone::utc())}}));
    QTest::newRow("every type") << monthOf(typed) << true << false;

    MonthDictionary rooted = monthOf({sampleWith({})});
    // Equal bytes mean equal key order too, so accented, escaped and empty keys have to stand
    // where libplist's output has them.
    rooted.otherKeys.insert(QStringLiteral("zz_extra"), QStringLiteral("kept"));
    rooted.otherKeys.insert(QStringLiteral("Zeta"), qint64(1));
    rooted.otherKeys.insert(QStringLiteral("é_accent"), 2.5);
    rooted.otherKeys.insert(QStringLiteral("ä"), 3.5);
    rooted.otherKeys.insert(QStringLiteral("a&b<c>"), true);
    rooted.otherKeys.insert(QString(), QStringLiteral("an empty key"));
    QVariantMap nested{{QStringLiteral("ö"), QByteArray(100, 'x')},
                       {QStringLiteral("o"), QByteArray("y")},
                       {QStringLiteral("dates"),
                        QVariantList{QDateTime::fromSecsSinceEpoch(978307200, QTimeZone::utc()),
                                     QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc())}}};
    QVariant deep = nested;
    // Nine lists around the map put its data and dates far down, so the layout at that depth has
    // to match libplist's as well.
    for (int level = 0; level < 9; ++level)
        deep = QVariantList{deep};
    rooted.otherKeys.insert(QStringLiteral("deep"), deep);
    QTest::newRow("root keys and deep data") << rooted << true << false;
}

void tst_FastMonthWriter::awkwardMonths()
{
    QFETCH(MonthDictionary, month);
    QFETCH(bool, asLibplist);
    QFETCH(bool, fastReads);

    QByteArray xml;
    QVERIFY(FastMonthWriter::toXml(month, &xml));
    // The general writer has to give the same bytes, so the checks below hold for its output too.
    QCOMPARE(MonthFileWriter::toXml(month), xml);
    const QByteArray libplist = MonthFileWriter::toXmlWithLibplist(month);
    // For the negative zero row only that one text is evened out before comparing; another
    // differing byte still fails it.
    if (asLibplist)
        QCOMPARE(xml, libplist);
    else
        QCOMPARE(QByteArray(xml).replace("<real>-0.0</real>", "<real>0.0</real>"), libplist);

    const QVariantMap written = rootOf(month);
    // Read with libplist first, so a mistake shared by the fast writer and the fast reader can't
    // cancel out.
    const MonthFileReader::LoadResult parsed = MonthFileReader::parseDictionaryWithParser(xml);
    QCOMPARE(parsed.status, MonthReadStatus::Ok);
    QString diff = difference(rootOf(parsed.month), written, QStringLiteral("libplist"));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    const std::optional<MonthFileReader::LoadResult> fast =
        MonthFileReader::parseDictionaryFast(xml);
    // An empty optional means that the fast reader declined the file. Taking a file it is expected
    // to decline fails the row just as the reverse does.
    QCOMPARE(fast.has_value(), fastReads);
    if (fast) {
        diff = difference(rootOf(fast->month), written, QStringLiteral("fast reader"));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
    // The records the program keeps: read in one pass where the fast reader takes the file,
    // else through the parser.
    MonthHeader header;
    // Room for the longest month, since the readers are given a bare pointer and no size. It is
    // kept off the stack.
    const auto records = std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
    if (!FastMonthReader::read(xml.constData(), xml.constData() + xml.size(), &header,
                               records.get()))
        QCOMPARE(MonthFileReader::readSamples(xml, &header, records.get()), MonthReadStatus::Ok);
    QCOMPARE(header.number_of_samples, month.number_of_samples());
    // sampleAt() makes its record from the month in memory, so the two sides meet only here.
    for (qsizetype i = 0; i < month.number_of_samples(); ++i) {
        diff = sampleDifference(records[i], month.sampleAt(i));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("sample %1: %2").arg(i).arg(diff)));
    }

    // Comes last, so without Python every other check of the row has already run when it is
    // skipped.
    if (!QFile::exists(python))
        QSKIP("no /usr/bin/python3");
    const QString path = profile.filePath(QStringLiteral("awkward.xml"));
    QVERIFY(writeAll(path, xml));
    QString error;
    const QVariantMap read = readWithPython(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    diff = difference(read, written, QStringLiteral("plistlib"));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Reals of every size and precision, written as libplist writes them.
void tst_FastMonthWriter::randomRealsAsLibplistWritesThem()
{
    QRandomGenerator random(2027);
    QList<double> reals;
    for (int i = 0; i < 4000; ++i) {
        const quint64 bits = random.generate64();
        // Random bits spread evenly over the exponents, so most of these values are huge or tiny.
        // An exponent of all ones means NaN or infinity, and those are left out.
        const double any = std::bit_cast<double>(bits);
        if (std::isfinite(any))
            reals.append(any);
        // And the kind a station gives: a few decimals, over a few magnitudes.
        reals.append(std::round(random.generateDouble() * 2e6 - 1e6) /
                     std::pow(10.0, random.bounded(8)));
    }
    const MonthDictionary month = monthOf(samplesOfReals(reals));
    QByteArray xml;
    QVERIFY(FastMonthWriter::toXml(month, &xml));
    QCOMPARE(xml, MonthFileWriter::toXmlWithLibplist(month));
}

// The writer's own digits against the C library's "%.17g", over every kind of value: any bit
// pattern, floats widened, readings of a few decimals, and the neighbours of powers of ten and of
// two, where the rounding and the form change.
void tst_FastMonthWriter::realsAsPrintfWritesThem()
{
    // snprintf() takes its decimal sign from LC_NUMERIC; in a locale with a comma, 0.5 would be
    // expected as "0,5" and the comparison would fail.
    std::setlocale(LC_NUMERIC, "C");   // the application took the environment's
    QRandomGenerator random(1871);
    std::vector<double> reals;
    for (int i = 0; i < 50000; ++i) {
        reals.push_back(std::bit_cast<double>(random.generate64()));
        reals.push_back(double(std::bit_cast<float>(random.generate())));
        reals.push_back(double(float(random.generateDouble() * 1200 - 100)));
        reals.push_back(std::round(random.generateDouble() * 2e6 - 1e6) /
                        std::pow(10.0, random.bounded(12)));
        // Whole numbers of up to 64 bits, moved down by up to 89 binary places. Their exact
        // decimals often run far past 17 digits, so the last digit kept depends on correct
        // rounding.
        reals.push_back(std::ldexp(double(random.generate64() >> random.bounded(64)),
                                   -int(random.bounded(90))));
    }
    for (int power = -30; power <= 30; ++power) {
        // Adds forty doubles on each side of 10^power and of 2^(2 * power), without the edge
        // itself. below and above are updated inside the calls, so each step starts from the one
        // before.
        for (const double edge : {std::pow(10.0, power), std::ldexp(1.0, power * 2)}) {
            double below = edge;
            double above = edge;
            for (int step = 0; step < 40; ++step) {
                reals.push_back(below = std::nextafter(below, 0.0));
                reals.push_back(above = std::nextafter(above, infinity));
            }
        }
    }
    int checked = 0;
    for (const double value : reals) {
        if (!std::isfinite(value))
            continue;
        // The longest text "%.17g" gives is 24 characters, as in -2.2250738585072014e-308.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.17g", value);
        char written[SeventeenDigits::maxLength];
        // write() returns the end of the digits, and the length is taken from there, so no closing
        // zero is counted on.
        const char *end = SeventeenDigits::write(written, value);
        const QByteArray got(written, end - written);
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("%1 written as %2").arg(expected, got)));
        ++checked;
    }
    // The loops above make 250000 + 9760 values and drop the few that are not finite. A list that
    // came out short would fail here instead of passing with little checked.
    QVERIFY(checked > 200000);
}

// The file the saver wrote is not parsed again before the next save, but a file changed since,
// in place to the same size or by another renamed over it, is, and left alone when rejected.
void tst_FastMonthWriter::changedFileIsCheckedBeforeItIsReplaced()
{
    const QString path = MonthFilePaths::pathForMonth(0, 2026, 3);
    MonthDictionary month = MonthDictionary::newMonth(788918401.0, 0, 31);
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::Saved);
    // Gives the second save other contents to write over the file the first one made.
    month.date_of_last_sample = 5;
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::Saved);

    // Garbage of the same size in the same file, and another file renamed over it.
    QFile file(path);
    const qint64 size = file.size();
    // ReadWrite does not empty the file, and as many bytes are written as it had, so the size
    // alone can't give the change away.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write(QByteArray(size, 'x')) == size);
    file.close();
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::TargetRejected);
    // With the bad file gone there is nothing to check, and the next save makes a file the saver
    // knows again.
    QVERIFY(QFile::remove(path));
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::Saved);
    const QString other = path + QStringLiteral(".other");
    // The text breaks off inside a key, so it is no complete plist.
    QVERIFY(writeAll(other, "<?xml version=\"1.0\"?><plist><dict><key>number_of"));
    // QFile::rename() does not replace an existing file, so the old one has to move away first.
    // What then stands at the path is another file, not the saved one rewritten.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
    QVERIFY(QFile::rename(other, path));
    QCOMPARE(MonthFileWriter::save(month, path), MonthSaveStatus::TargetRejected);
}

QTEST_GUILESS_MAIN(tst_FastMonthWriter)
#include "tst_FastMonthWriter.moc"
