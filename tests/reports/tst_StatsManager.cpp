/*
 * Builds histories from a function that gives a reading for each quarter hour, writes them as
 * month files and starts a place and its statistics on them at a fixed time. The same figures are
 * then checked in several forms: plain text, month tables, record mails, styled text and web page.
 * The order matters throughout: settings and month files come first, then startPlace(), then the
 * questions. Samples with a validation of 4 count as measured and those with 1 as synthesized,
 * which is how the tests make gaps in a history that has a sample in every slot.
 */
#include "DataStoreTestProfile.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "reports/HistoryScan.h"
#include "reports/StatsManager.h"
#include "reports/StatsReport.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace {
using Reading = std::function<QVariantMap(const QDateTime &slotTime)>;

// A measured sample; the dew point is two below the temperature, the windchill equal to it.
QVariantMap measured(double temperature, double pressure = 1010, double wind = 10,
                     double direction = 200, double precipitation = 0)
{
    // The default values are unremarkable ones, so a test states only the readings it is about.
    QVariantMap sample = MonthDictionary::newSampleDict();
    sample.insert(QStringLiteral("validation"), qint64(4));
    sample.insert(QStringLiteral("temperature_C"), temperature);
    // Derived from the temperature, so that these two values move with it when a test makes an
    // extreme reading.
    sample.insert(QStringLiteral("dewpoint_C"), temperature - 2);
    sample.insert(QStringLiteral("wind_chill_C"), temperature);
    sample.insert(QStringLiteral("rh"), 80.0);
    sample.insert(QStringLiteral("pressure_mB"), pressure);
    sample.insert(QStringLiteral("windspeed_kph"), wind);
    sample.insert(QStringLiteral("winddirection_degrees"), direction);
    sample.insert(QStringLiteral("precipitation_mm"), precipitation);
    return sample;
}

// The number of quarter hours since 00:00 on the 1st: 2 March, 01:00 is 24 * 4 + 4 = slot 100.
int slotOf(const QDateTime &time)
{
    return MonthFilePaths::slotOfDate(time);
}

// Month files of location 1 holding a reading for every slot from first to last (local times),
// and empty slots elsewhere.
bool writeHistory(const QDateTime &first, const QDateTime &last, const Reading &reading)
{
    // Counting from the first day of a month keeps addMonths() from landing on a shortened date,
    // as it would when starting from the 31st.
    QDate month(first.date().year(), first.date().month(), 1);
    const QDate lastMonth(last.date().year(), last.date().month(), 1);
    for (; month <= lastMonth; month = month.addMonths(1)) {
        const int slotCount = month.daysInMonth() * 96;
        // Only the first and the last month can be partial; those between run from slot 0 to their
        // end, such as 28 * 96 - 1 = 2687 for February 2007. When both ends lie in one month, both
        // limits apply to it.
        const int from =
            month == QDate(first.date().year(), first.date().month(), 1) ? slotOf(first) : 0;
        const int to = month == lastMonth ? slotOf(last) : slotCount - 1;
        QMap<int, QVariantMap> samples;
        // The reading gets the exact start of its slot, so a test can pick out single slots by
        // comparing times, provided those times lie on a quarter hour.
        for (int slot = from; slot <= to; ++slot)
            samples.insert(slot,
                           reading(HistoryScan::dateOfSlot(month.year(), month.month(), slot)));
        // Stops at the first failed month. The callers check the result, so no statistics are
        // taken from half a history.
        if (!DataStoreTestProfile::writeMonth(0, month.year(), month.month(), samples))
            return false;
    }
    return true;
}

QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}
}   // namespace

// Statistics over month files written by the program's own writer and read as a start-up
// reads them.
class tst_StatsManager final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enoughData_data();
    void enoughData();
    void newestOfEqualRecordsWins_data();
    void newestOfEqualRecordsWins();
    void monthTables_data();
    void monthTables();
    void windDirectionAverage_data();
    void windDirectionAverage();
    void recordMail_data();
    void recordMail();
    void periodWithoutReadingsShowsNA();
    void fontsOfTheText();
    void webFormHasHeadingsAndTables();

private:
    // Starts location 1 (the others not in use) at now and hands it to the statistics.
    void startPlace(const QDateTime &now);

    // The order of these members is the order in which they are built; cleanup() takes them down
    // the other way round.
    std::unique_ptr<DataStoreTestProfile> profile;
    std::unique_ptr<NivoDataManager> place;
    std::unique_ptr<StatsManager> stats;
    // Passed along with the lookup of places. It outlives each StatsManager, because cleanup()
    // destroys that before the test object itself goes.
    QObject owner;

private Q_SLOTS:
    // QtTest calls these two around every test function and every data row, so each row starts
    // with a fresh profile.
    void init();
    void cleanup();
};

void tst_StatsManager::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    SettingsStore *settings = SettingsStore::sharedInstance();
    // Leaves location 1 as the only place in the text, so that a line found there can only be
    // about it.
    settings->setBool(false, QStringLiteral("Location2InUse"));
    settings->setBool(false, QStringLiteral("Location3InUse"));
    settings->setObject(QStringLiteral("Testville"), QStringLiteral("Location1"));
}

void tst_StatsManager::cleanup()
{
    // The statistics look up the place, and the place uses the profile's clock, so they are taken
    // down in this order.
    stats.reset();
    place.reset();
    profile.reset();
}

void tst_StatsManager::startPlace(const QDateTime &now)
{
    // The clock is set before the place is made, because the place starts up at the clock's time
    // and slots are counted back from it.
    profile->setNow(NivoTime::fromDateTime(now));
    place = std::make_unique<NivoDataManager>(0, TimeBaseManager::sharedInstance()->clock());
    // Reads the month files, so writeHistory() must have run by now. A file written later would
    // not be part of this start-up.
    place->init();
    stats = std::make_unique<StatsManager>();
    // Index 0 is location 1; the lookup returns null for the others. It reads the member each time
    // it is called, so it follows whatever place currently points to.
    stats->setDataManagers(&owner,
                           [this](int index) { return index == 0 ? place.get() : nullptr; });
}

// Measured samples in the history; synthesized ones beside them do not count.
void tst_StatsManager::enoughData_data()
{
    QTest::addColumn<int>("measuredSamples");
    QTest::addColumn<bool>("enough");
    QTest::newRow("none") << 0 << false;
    // Two measured samples is the threshold, so the rows stand at none, just below it and exactly
    // on it.
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << true;
}

void tst_StatsManager::enoughData()
{
    QFETCH(int, measuredSamples);
    QFETCH(bool, enough);
    const QDateTime now = local(2007, 3, 2, 1, 0);
    int count = 0;
    // Synthesized samples for the last two days, the newest ones measured.
    QVERIFY(writeHistory(now.addDays(-2), now, [&](const QDateTime &time) {
        QVariantMap sample = measured(5);
        // Counts back from now: with 2 wanted, the slots at 0 and 900 seconds are below 1800 and
        // the one at 1800 is not. With 0 wanted, not even the slot of now qualifies.
        const bool real = time.secsTo(now) < 900 * measuredSamples;
        sample.insert(QStringLiteral("validation"), qint64(real ? 4 : 1));
        count += real ? 1 : 0;
        return sample;
    }));
    // Makes sure that the history really holds the intended number before the statistics are
    // judged by it.
    QCOMPARE(count, measuredSamples);
    startPlace(now);

    QCOMPARE(stats->enoughDataToAnalyse(0), enough);
    const QString text = stats->getStatsString();
    QVERIFY2(text.startsWith(QStringLiteral("Statistics as of 01:00:00 2 Mar 2007\n\nTestville")),
             qPrintable(text.left(200)));
    // Exactly one of the two appears: the notice while data are short, the records once there are
    // enough.
    QCOMPARE(text.contains(QStringLiteral("\nNot enough data for statistics yet.")), !enough);
    QCOMPARE(text.contains(QStringLiteral("Highest recorded temperature")), enough);
    QVERIFY(!text.contains(QStringLiteral("Version")));   // no developer's detail
    // Records ask for more than the general statistics do. Two days of history fail that test even
    // in the row with enough samples.
    QVERIFY(!stats->enoughDataToAnalyseForRecords(0));
}

// The same highest (or lowest) value at two times: the record is dated at the newer one,
// whichever order the scan meets them in, within a month or across two.
void tst_StatsManager::newestOfEqualRecordsWins_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<bool>("highest");
    QTest::addColumn<QDateTime>("older");
    QTest::addColumn<QString>("line");
    // Five in the morning and eight in the evening of one day, both in the March file. The other
    // older time lies in the February file, so the two equal values are met in different months.
    const QDateTime sameDay = local(2007, 3, 1, 5, 0);
    const QDateTime lastMonth = local(2007, 2, 26, 5, 0);
    QTest::newRow("highest temperature")
        << int(SelectorTemperature) << true << sameDay
        << QStringLiteral("Highest recorded temperature: 30.0 °C on 01-Mar-2007 at 20:00\n");
    QTest::newRow("highest temperature, the older last month")
        << int(SelectorTemperature) << true << lastMonth
        << QStringLiteral("Highest recorded temperature: 30.0 °C on 01-Mar-2007 at 20:00\n");
    QTest::newRow("lowest temperature")
        << int(SelectorTemperature) << false << sameDay
        << QStringLiteral("Lowest recorded temperature: -5.0 °C on 01-Mar-2007 at 20:00\n");
    QTest::newRow("lowest temperature, the older last month")
        << int(SelectorTemperature) << false << lastMonth
        << QStringLiteral("Lowest recorded temperature: -5.0 °C on 01-Mar-2007 at 20:00\n");
    QTest::newRow("highest pressure")
        << int(SelectorPressure) << true << sameDay
        << QStringLiteral("Highest recorded pressure: 1040.0 mBar on 01-Mar-2007 at 20:00\n");
    QTest::newRow("highest wind speed, the older last month")
        << int(SelectorWindspeed) << true << lastMonth
        << QStringLiteral("Highest recorded wind speed: 90.0 km/h on 01-Mar-2007 at 20:00\n");
}

void tst_StatsManager::newestOfEqualRecordsWins()
{
    QFETCH(int, selector);
    QFETCH(bool, highest);
    QFETCH(QDateTime, older);
    QFETCH(QString, line);
    const QDateTime now = local(2007, 3, 2, 1, 0);
    const QDateTime newer = local(2007, 3, 1, 20, 0);
    // Starting on 20 February puts both possible older times inside the history.
    QVERIFY(writeHistory(local(2007, 2, 20), now, [&](const QDateTime &time) {
        // An ordinary reading lies between the extremes, so the two chosen slots are the only
        // candidates for the record.
        if (time != older && time != newer)
            return measured(10, 1010, 20);
        // Temperature, pressure and wind peak in the same slot, so one history serves every
        // selector in the table.
        return highest ? measured(30, 1040, 90) : measured(-5, 980, 0);
    }));
    startPlace(now);

    float value = 0;
    QDateTime date;
    // Asked for directly first, then looked up in the text, so that a wrong date can be told from
    // a wrongly written line.
    stats->findHighestOrLowest(&value, &date, 0, DataSelector(selector), highest);
    QCOMPARE(date, newer);
    QVERIFY2(stats->getStatsString().contains(line), qPrintable(stats->getStatsString().left(900)));
}

// Month tables: one row a year from this year back to the year the measured history begins
// in, N/A for months before it, for the month it begins in when it begins after the first
// half hour, and for months still to come.
void tst_StatsManager::monthTables_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<int>("synthesizedMonth");   // a month of the history without readings
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("table");
    // Every month column is seven characters wide, trailing blanks included, and the comparison is
    // exact. A change of padding therefore fails here.
    const QString header = QStringLiteral("      Jan    Feb    Mar    Apr    May    June   July   "
                                          "Aug    Sept   Oct    Nov    Dec\n");
    // April to December 2007 are still to come on 2 March, which makes nine empty months in this
    // year's row.
    const QString rest = QStringLiteral("N/A    ").repeated(9);
    // Readings: temperature = the month's number, 1 mm/h of rain in every slot.
    QTest::newRow("since the 10th of last month")
        << local(2007, 2, 10, 9, 0) << 0 << int(SelectorTemperature) << int(StatsReport::Maximum)
        << header + QStringLiteral("2007  N/A    N/A    3.0    ") + rest;
    // The first reading is in slot 1 at 00:15, within the first half hour. February therefore
    // counts as complete, unlike in the row above, which starts on the 10th.
    QTest::newRow("since the first half hour of last month")
        << local(2007, 2, 1, 0, 15) << 0 << int(SelectorTemperature) << int(StatsReport::Average)
        << header + QStringLiteral("2007  N/A    2.0    3.0    ") + rest;
    // March so far: 1 day and 5 quarter hours, 101 slots of a quarter millimetre.
    QTest::newRow("precipitation total of the month so far")
        << local(2007, 2, 1) << 0 << int(SelectorPrecipitation) << int(StatsReport::Total)
        << header + QStringLiteral("2007  N/A    672.0  25.2   ") + rest;
    // The rows are separated by line breaks, not ended by them, so the first has none and each
    // later one begins with its own.
    QString five = header + QStringLiteral("2007  1.0    2.0    3.0    ") + rest;
    for (int year = 2006; year >= 2003; --year) {
        five += QStringLiteral("\n%1  1.0    2.0    3.0    4.0    5.0    6.0    7.0    8.0    "
                               "9.0    10.0   11.0   12.0   ")
                    .arg(year);
    }
    // June 2002 joins the five months before it as N/A, since the history begins in the middle of
    // it. July is the first month with a value.
    five += QStringLiteral("\n2002  N/A    N/A    N/A    N/A    N/A    N/A    7.0    8.0    9.0    "
                           "10.0   11.0   12.0   ");
    // January 2007 is empty because it has no measured sample, November 2006 because the history
    // begins on its 15th. That leaves December as the only value of its year.
    QTest::newRow("a month of synthesized samples")
        << local(2006, 11, 15) << 1 << int(SelectorTemperature) << int(StatsReport::Maximum)
        << header + QStringLiteral("2007  N/A    2.0    3.0    ") + rest +
               QStringLiteral("\n2006  ") + QStringLiteral("N/A    ").repeated(11) +
               QStringLiteral("12.0   ");
    // Nearly five years of slots, which also checks that the rows go back to the first year and no
    // further.
    QTest::newRow("five years from the middle of June")
        << local(2002, 6, 15, 12, 0) << 0 << int(SelectorTemperature) << int(StatsReport::Minimum)
        << five;
}

void tst_StatsManager::monthTables()
{
    QFETCH(QDateTime, first);
    QFETCH(int, synthesizedMonth);
    QFETCH(int, selector);
    QFETCH(int, type);
    QFETCH(QString, table);
    const QDateTime now = local(2007, 3, 2, 1, 0);
    QVERIFY(writeHistory(first, now, [synthesizedMonth](const QDateTime &time) {
        // The month's number serves as temperature, so a value that lands in the wrong column is
        // visible at once. At 1 mm/h each slot adds 0.25 mm: February has 28 * 96 = 2688 slots, or
        // 672.0 mm.
        QVariantMap sample = measured(time.date().month(), 1010, 10, 200, 1.0);
        // 0 matches no month and leaves the whole history measured. Another number would empty
        // that month in every year of the history.
        if (time.date().month() == synthesizedMonth)
            sample.insert(QStringLiteral("validation"), qint64(1));
        return sample;
    }));
    startPlace(now);

    // The scan works on the samples the place has loaded, so it is made only after startPlace().
    const HistoryScan scan(place->sampleCache());
    const QString built = StatsReport(*place, scan).monthTable(DataSelector(selector), type);
    QCOMPARE(built, table);
    // The table built alone has to appear unchanged in the full text, which shows that both take
    // the same path.
    QVERIFY(stats->getStatsString().contains(table));
}

// Directions of 350 and 10 degrees, half each, over the last day.
void tst_StatsManager::windDirectionAverage_data()
{
    QTest::addColumn<int>("directionUnits");
    QTest::addColumn<QString>("lines");
    // The average expected is that of the numbers themselves: (350 + 10) / 2 = 180.
    QTest::newRow("degrees") << 0
                             << QStringLiteral(
                                    "\nWind Direction (Degrees)\n\tAverage: 28 days: 180 "
                                    "      7 days: 180       1 day: 180     \n");
    // 180 degrees is South in both compass forms. These names are followed by two blanks, not
    // padded to a width as the degrees are.
    QTest::newRow("32-point compass")
        << 1
        << QStringLiteral("\nWind Direction (Compass)\n\tAverage: 28 "
                          "days: South  7 days: South  1 day: South\n");
    QTest::newRow("4-point compass")
        << 2
        << QStringLiteral("\nWind Direction (Cardinal)\n\tAverage: 28 "
                          "days: South  7 days: South  1 day: South\n");
}

void tst_StatsManager::windDirectionAverage()
{
    QFETCH(int, directionUnits);
    QFETCH(QString, lines);
    SettingsStore::sharedInstance()->setInteger(directionUnits,
                                                QStringLiteral("winddirectionUnitsMenu"));
    const QDateTime now = local(2007, 3, 2, 1, 0);
    // Starting one slot later than a full day gives exactly 96 samples, 48 of each direction. One
    // more would tip the average away from 180.
    QVERIFY(writeHistory(now.addDays(-1).addSecs(900), now, [](const QDateTime &time) {
        // The quarters at 00 and 30 minutes get 350 degrees, those at 15 and 45 get 10.
        return measured(5, 1010, 10, (time.time().minute() / 15) % 2 == 0 ? 350 : 10);
    }));
    startPlace(now);
    const QString text = stats->getStatsString();
    // On failure the message shows the 120 characters around the heading, not the whole text.
    QVERIFY2(text.contains(lines),
             qPrintable(text.mid(text.indexOf(QStringLiteral("Wind Dir")) - 1, 120)));
}

// A week and a day of readings at 10 degrees, 1010 mBar and 20 km/h, with one reading of 25
// degrees, 1030 mBar and 60 km/h and one of -3 degrees and 990 mBar.
void tst_StatsManager::recordMail_data()
{
    // The history's length comes first, since it decides whether records are judged at all. The
    // three readings after it are the new values to test.
    QTest::addColumn<int>("historyDays");
    QTest::addColumn<float>("temperature");
    QTest::addColumn<float>("pressure");
    QTest::addColumn<float>("windspeed");
    QTest::addColumn<bool>("sendRecordEmail");
    QTest::addColumn<QString>("secondAddress");
    QTest::addColumn<QStringList>("mails");     // "message key|address"
    QTest::addColumn<QString>("firstValues");   // the old and the new value in the first message
    const QString me = QStringLiteral("|me@example.invalid");
    QTest::newRow("new high temperature")
        << 8 << 25.5f << 1010.0f << 20.0f << true << QString()
        << QStringList{QStringLiteral("New High Temperature Record") + me}
        << QStringLiteral(
               "was 25.0 °C (set 2007-02-27 12:00:00 +0000), the new reading is 25.5 °C");
    // A record must be beaten: 25.0 against 25.0 sends nothing.
    QTest::newRow("equal to the high: no mail")
        << 8 << 25.0f << 1010.0f << 20.0f << true << QString() << QStringList{} << QString();
    // One new reading can set several records. Each has a mail of its own, temperature before
    // pressure.
    QTest::newRow("new low temperature and low pressure")
        << 8 << -4.0f << 980.0f << 20.0f << true << QString()
        << QStringList{QStringLiteral("New Low Temperature Record") + me,
                       QStringLiteral("New Low Pressure Record") + me}
        << QStringLiteral(
               "was -3.0 °C (set 2007-02-26 06:00:00 +0000), the new reading is -4.0 °C");
    // The wind record comes before the one for pressure. The test compares by position, so this
    // order is part of what is checked.
    QTest::newRow("new high wind and pressure")
        << 8 << 10.0f << 1031.0f << 61.0f << true << QString()
        << QStringList{QStringLiteral("New High Windspeed Record") + me,
                       QStringLiteral("New High Pressure Record") + me}
        << QStringLiteral("was 60.0 km/h");
    // One record and two addresses give two mails, the first address served first.
    QTest::newRow("both addresses")
        << 8 << 26.0f << 1010.0f << 20.0f << true << QStringLiteral("you@example.invalid")
        << QStringList{QStringLiteral("New High Temperature Record") + me,
                       QStringLiteral("New High Temperature Record|you@example.invalid")}
        << QStringLiteral("the new reading is 26.0 °C");
    QTest::newRow("record mails off")
        << 8 << 26.0f << 1010.0f << 20.0f << false << QString() << QStringList{} << QString();
    // Six days back is 24 February, so both special readings are still in the history and 26.0
    // would beat the 25.0. The mail is withheld only because the history is too short.
    QTest::newRow("less than a week of history")
        << 6 << 26.0f << 1010.0f << 20.0f << true << QString() << QStringList{} << QString();
}

void tst_StatsManager::recordMail()
{
    QFETCH(int, historyDays);
    QFETCH(float, temperature);
    QFETCH(float, pressure);
    QFETCH(float, windspeed);
    QFETCH(bool, sendRecordEmail);
    QFETCH(QString, secondAddress);
    QFETCH(QStringList, mails);
    QFETCH(QString, firstValues);
    SettingsStore *settings = SettingsStore::sharedInstance();
    // All settings are stored before startPlace(), so the statistics begin with the addresses and
    // the closing text in place.
    settings->setBool(sendRecordEmail, QStringLiteral("sendRecordEmail"));
    settings->setObject(QStringLiteral("me@example.invalid"), QStringLiteral("Email1"));
    settings->setObject(secondAddress, QStringLiteral("Email2"));
    settings->setObject(QStringLiteral("Sent by my station."), QStringLiteral("UserText"));
    const QDateTime now = local(2007, 3, 2, 1, 0);
    // With 8 days the history begins on 22 February, before both special readings.
    QVERIFY(writeHistory(now.addDays(-historyDays), now, [](const QDateTime &time) {
        if (time == local(2007, 2, 27, 12, 0))
            return measured(25, 1030, 60);
        if (time == local(2007, 2, 26, 6, 0))
            return measured(-3, 990, 20);
        return measured(10, 1010, 20);
    }));
    startPlace(now);
    struct Mail
    {
        QString body;
        QString subject;
        QString to;
    };
    QList<Mail> sent;
    // Takes the place of real sending and reports success. The list is captured by reference, so
    // delivery may run only while this test function does.
    stats->setDelivery([&sent](const QString &body, const QString &subject, const QString &to) {
        sent.append({body, subject, to});
        return true;
    });

    const qsizetype logged = LogManager::sharedInstance()->logText().size();
    // The second and third values keep the relation used in measured(), two below the temperature
    // and equal to it, so that they stay in step with the written history.
    stats->checkForNewRecord(temperature, temperature - 2, temperature, pressure, windspeed, 0, 0);

    const QString log = LogManager::sharedInstance()->logText().mid(logged);
    // Comparing the sizes first keeps the loop below from reading past the end of the expected
    // list.
    QCOMPARE(sent.size(), mails.size());
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const QString key = mails.at(i).section(u'|', 0, 0);
        QCOMPARE(sent.at(i).to, mails.at(i).section(u'|', 1));
        QCOMPARE(sent.at(i).subject, QStringLiteral("Nivo - New Weather Record Set!"));
        // The message ends at the first blank line; what follows it in the body is the user's own
        // text.
        const QString message = sent.at(i).body.section(QStringLiteral("\n\n"), 0, 0);
        // Takes the localized text up to its first placeholder and expects the place's name there.
        // This identifies the kind of record without repeating the wording, and the values are
        // checked separately.
        QVERIFY2(message.startsWith(Localization::text(key).section(u'%', 0, 0) +
                                    QStringLiteral("Testville")),
                 qPrintable(message));
        QCOMPARE(sent.at(i).body, message + QStringLiteral("\n\nSent by my station."));
        // Each message is logged as well as sent.
        QVERIFY(log.contains(message));
    }
    // Only the first mail is checked for its values. Where none is due, the log must not mention a
    // record either.
    if (!sent.isEmpty())
        QVERIFY2(sent.first().body.contains(firstValues), qPrintable(sent.first().body));
    else
        QVERIFY2(!log.contains(QStringLiteral("record")), qPrintable(log));
}

// Readings that end 30 days ago: the summaries say N/A rather than the start values.
void tst_StatsManager::periodWithoutReadingsShowsNA()
{
    const QDateTime now = local(2007, 3, 2, 1, 0);
    QVERIFY(writeHistory(local(2007, 1, 1), now, [&now](const QDateTime &time) {
        QVariantMap sample = measured(4);
        // Counts calendar days. From 31 January to 2 March is 30, so that is the last measured
        // day, and the 28-day period has only synthesized samples in it.
        if (time.daysTo(now) < 30)
            sample.insert(QStringLiteral("validation"), qint64(1));
        return sample;
    }));
    startPlace(now);
    const QString text = stats->getStatsString();
    QVERIFY2(
        text.contains(QStringLiteral("\nTemperature (°C)\n\tMaximum: 28 days: N/A       7 days: "
                                     "N/A       1 day: N/A     \n")),
        qPrintable(text.left(1200)));
    // Totals follow the same rule: without a measured sample they read N/A, not zero, which would
    // mean that no rain fell.
    QVERIFY(
        text.contains(QStringLiteral("\tTotals:  28 days: N/A       7 days: N/A       24hrs: N/A  "
                                     "   \n")));
    QVERIFY(!text.contains(QStringLiteral("10000")));
    // Records span the whole history, so January still supplies one while all the recent periods
    // are empty.
    QVERIFY(text.contains(QStringLiteral("Highest recorded temperature: 4.0 °C")));
}

// The window gets the fonts with the text; the web and the command line take it plain.
void tst_StatsManager::fontsOfTheText()
{
    // The name contains characters with a meaning in HTML, so the forms of the text can be told
    // apart by how they treat it.
    SettingsStore::sharedInstance()->setObject(QStringLiteral("Tom & <Jerry>"),
                                               QStringLiteral("Location1"));
    const QDateTime now = local(2007, 3, 2, 1, 0);
    QVERIFY(writeHistory(now.addDays(-1), now, [](const QDateTime &) { return measured(3); }));
    startPlace(now);
    // Set up before doStats(), because a spy sees only the signals sent after it was made.
    QSignalSpy changed(stats.get(), &StatsManager::statsChanged);
    stats->doStats();
    QCOMPARE(changed.size(), 1);
    // A reference into the statistics, so it is valid only as long as they are.
    const StyledText &text = stats->statsText();
    using Font = StyledText::Font;
    QList<std::pair<Font, int>> fonts;
    for (const StyledText::Run &run : text.runs())
        fonts.append({run.font, run.pointSize});
    // Just two runs: the heading in the user's font, everything after it in a fixed pitch, which
    // the columns of the tables need to line up.
    const QList<std::pair<Font, int>> expected = {{Font::User, 14}, {Font::FixedPitch, 9}};
    QCOMPARE(fonts, expected);
    // The first run ends with the place's name, unescaped, and the second starts at the blank line
    // after it. A run moved by even one character fails here.
    QVERIFY(text.runs().at(0).text.endsWith(QStringLiteral("\n\nTom & <Jerry>")));
    QVERIFY(text.runs().at(1).text.startsWith(QStringLiteral("\n\nHighest recorded temperature")));
    // Dropping the fonts must give the very text that getStatsString() returns.
    QCOMPARE(text.toPlainText(), stats->getStatsString());
    const QString html = text.toHtml();
    QVERIFY(html.contains(QStringLiteral("Tom &amp; &lt;Jerry&gt;")));
    QVERIFY(
        html.contains(QStringLiteral("<span style=\"font-family: monospace; font-size: 9pt\">")));
    QVERIFY(html.contains(QStringLiteral("<br>Lowest recorded temperature")));
}

// The web page's form: headings, lines and tables, the page's style deciding their look.
void tst_StatsManager::webFormHasHeadingsAndTables()
{
    SettingsStore::sharedInstance()->setObject(QStringLiteral("Tom & <Jerry>"),
                                               QStringLiteral("Location1"));
    const QDateTime now = local(2007, 3, 2, 1, 0);
    QVERIFY(writeHistory(now.addDays(-1), now, [](const QDateTime &) { return measured(3); }));
    startPlace(now);
    // Fills the styled text that the web form is made from.
    stats->doStats();
    const QString html = stats->statsText().toWebHtml();
    QVERIFY2(html.contains(QStringLiteral("<h3>Tom &amp; &lt;Jerry&gt;</h3>")), qPrintable(html));
    // The match stops before the date, so this check is only about the line being a paragraph with
    // the right value and unit.
    QVERIFY(html.contains(QStringLiteral("<p>Lowest recorded temperature: 3.0 \u00b0C on ")));
    QVERIFY(html.contains(QStringLiteral("<table class=\"stats\"><caption>Temperature (\u00b0C)"
                                         "</caption><thead><tr><th scope=\"col\">")));
    // The months' tables fold on a phone.
    QVERIFY(html.contains(QStringLiteral("<table class=\"stats wide\"><caption>")));
    QVERIFY(html.contains(QStringLiteral("<th scope=\"col\">7 days</th>")));
    QVERIFY(html.contains(QStringLiteral("<th scope=\"row\">Maximum</th>")));
    // Every reading is 3 degrees, so the cell is the same for the maximum, the minimum and the
    // average. The label repeats the column's heading inside the cell.
    QVERIFY(html.contains(QStringLiteral("<td data-label=\"1 day\">3.0</td>")));
    // Every table's rows are whole, and no layout of the plain text is left.
    QCOMPARE(html.count(QStringLiteral("<table")), html.count(QStringLiteral("</table>")));
    QCOMPARE(html.count(QStringLiteral("<tr>")), html.count(QStringLiteral("</tr>")));
    // Tabs, line breaks, preformatted blocks and fixed blanks would mean that some part was copied
    // from the plain text and not built as a table or paragraph.
    for (const QString &leftover : {QStringLiteral("\t"), QStringLiteral("<br>"),
                                    QStringLiteral("<pre"), QStringLiteral("&nbsp;")})
        QVERIFY2(!html.contains(leftover), qPrintable(leftover));
}

// No window system is needed here either, although fonts are checked: they are compared as plain
// values and nothing is drawn.
QTEST_GUILESS_MAIN(tst_StatsManager)
#include "tst_StatsManager.moc"
