/*
 * Checks how typed text becomes a date, from words such as "yesterday at 09:30" to ISO dates and
 * the forms the program shows. The tables of accepted and rejected text go through
 * NaturalDateParser::parse() with the fixed time of fixedNow(), so the results don't depend on the
 * day of the run. Another test formats dates with NivoFormat and parses them back. The last one
 * uses the calls that take no time of their own and sets the clock of a TestProfile instead.
 * Expected values are local times, so the time zone must be set before they are built.
 */
#include "ManualClock.h"
#include "TestProfile.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"

#include <QTest>
#include <ctime>

class tst_NaturalDateParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void shownFormsReadBack_data();
    void shownFormsReadBack();
    void nowIsTheProgramsClock();
};

namespace {
// Thursday 5 March 2026, 15:47:20 in London.
QDateTime fixedNow()
{
    // A Thursday in the afternoon with odd seconds: the weekday rows count from it, and the 20
    // seconds show whether a row keeps the time of day or replaces it.
    return QDateTime(QDate(2026, 3, 5), QTime(15, 47, 20), Qt::LocalTime);
}

// The seconds default to 0, which is what a text with only hours and minutes must give.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}
}   // namespace

void tst_NaturalDateParser::initTestCase()
{
    // London has winter and summer time, which the UTC and offset rows rely on. tzset() makes the
    // C library read the changed variable.
    qputenv("TZ", "Europe/London");
    tzset();
}

void tst_NaturalDateParser::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime now = fixedNow();
    QTest::newRow("now") << "now" << now;
    QTest::newRow("present, any case and spacing") << "  Present " << now;
    QTest::newRow("today keeps the time") << "today" << now;
    // A day word alone moves the date and keeps the time of day, here 15:47:20. With a time, as in
    // "yesterday at 09:30", the seconds become 0.
    QTest::newRow("yesterday is one day back") << "yesterday" << local(2026, 3, 4, 15, 47, 20);
    QTest::newRow("tomorrow") << "Tomorrow" << local(2026, 3, 6, 15, 47, 20);
    QTest::newRow("yesterday at a time") << "yesterday at 09:30" << local(2026, 3, 4, 9, 30);
    QTest::newRow("today at noon") << "today at noon" << local(2026, 3, 5, 12, 0);
    QTest::newRow("a time alone is today") << "06:15" << local(2026, 3, 5, 6, 15);
    QTest::newRow("9pm") << "9pm" << local(2026, 3, 5, 21, 0);
    // On the 12-hour clock 12 am is hour 0, not hour 12.
    QTest::newRow("12 am is midnight") << "12 am" << local(2026, 3, 5, 0, 0);
    // A bare weekday is the nearest one going back, with today included: from Thursday the 5th,
    // "Monday" is the 2nd and "thursday" is today.
    QTest::newRow("weekday: the latest, earlier this week")
        << "Monday" << local(2026, 3, 2, 15, 47, 20);
    QTest::newRow("weekday: today is the latest") << "thursday" << now;
    // "last" leaves today out, so on a Thursday it goes back the full seven days, to 26 February.
    // For Monday it gives the same day as the bare name.
    QTest::newRow("last weekday is before today")
        << "last Thursday" << local(2026, 2, 26, 15, 47, 20);
    QTest::newRow("last Monday") << "last Monday" << local(2026, 3, 2, 15, 47, 20);
    QTest::newRow("last Friday goes back into the week before")
        << "last Fri" << local(2026, 2, 27, 15, 47, 20);
    // "next" looks forward from today: the Monday after Thursday the 5th is the 9th.
    QTest::newRow("next Monday") << "next monday" << local(2026, 3, 9, 15, 47, 20);
    QTest::newRow("weekday with a time") << "last Sunday at 6 pm" << local(2026, 3, 1, 18, 0);
    QTest::newRow("3 hours ago") << "3 hours ago" << local(2026, 3, 5, 12, 47, 20);
    QTest::newRow("an hour ago") << "an hour ago" << local(2026, 3, 5, 14, 47, 20);
    QTest::newRow("2 days ago") << "2 days ago" << local(2026, 3, 3, 15, 47, 20);
    QTest::newRow("1 week ago") << "1 week ago" << local(2026, 2, 26, 15, 47, 20);
    // A span may exceed its next larger unit: 15:47:20 less 90 minutes is 14:17:20.
    QTest::newRow("90 minutes ago") << "90 minutes ago" << local(2026, 3, 5, 14, 17, 20);
    QTest::newRow("ISO date and time") << "2026-03-29T14:30" << local(2026, 3, 29, 14, 30);
    QTest::newRow("ISO with a blank and seconds")
        << "2026-01-02 03:04:05" << local(2026, 1, 2, 3, 4, 5);
    QTest::newRow("ISO date alone is midnight") << "2025-12-31" << local(2025, 12, 31, 0, 0);
    // London is an hour ahead of UTC in July, so 12:00Z reads 13:00.
    QTest::newRow("ISO in UTC is shown in local time")
        << "2026-07-01T12:00:00Z" << local(2026, 7, 1, 13, 0);
    // 12:00 at two hours ahead of UTC is 10:00 UTC, which is also London time in January.
    QTest::newRow("ISO with an offset") << "2026-01-10T12:00:00+02:00" << local(2026, 1, 10, 10, 0);
    QTest::newRow("%d-%b-%Y, %H:%M") << "18-Dec-2025, 14:30" << local(2025, 12, 18, 14, 30);
    QTest::newRow("%d-%b-%Y at %H:%M") << "01-Mar-2026 at 07:05" << local(2026, 3, 1, 7, 5);
    // The short form has the month first, and its two-digit year 25 means 2025.
    QTest::newRow("%H:%M %x") << "14:30 12/18/25" << local(2025, 12, 18, 14, 30);
    QTest::newRow("%H:%M:%S %d-%b-%y") << "23:59:59 28-Feb-26" << local(2026, 2, 28, 23, 59, 59);
    QTest::newRow("a calendar date alone is midnight") << "4-march-2026" << local(2026, 3, 4, 0, 0);
    QTest::newRow("29 February of a leap year")
        << "29-Feb-2024 at 12:00" << local(2024, 2, 29, 12, 0);
}

void tst_NaturalDateParser::accepted()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> parsed = NaturalDateParser::parse(text, fixedNow());
    // Must come before the arrow below, since an empty optional may not be dereferenced.
    QVERIFY2(parsed.has_value(), qPrintable(text));
    // Compares the moments themselves, whatever time zone the parsed value carries.
    QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

void tst_NaturalDateParser::rejected_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("a word") << "banana";
    // A number needs a colon or am/pm to be a time: "9pm" is accepted, "9" is not, even after a
    // day word.
    QTest::newRow("a bare number") << "9";
    QTest::newRow("yesterday and a bare number") << "yesterday 9";
    QTest::newRow("hour 24") << "24:00";
    QTest::newRow("minute 60") << "12:60";
    QTest::newRow("13 pm") << "13pm";
    QTest::newRow("31 April") << "31-Apr-2026";
    // The day is checked against its year: the same text with 2024 is accepted.
    QTest::newRow("29 February of another year") << "29-Feb-2026 at 12:00";
    // With the month first, 13/01 asks for month 13. It is not read as 13 January instead.
    QTest::newRow("month 13 in the short form") << "14:30 13/01/26";
    QTest::newRow("an unknown month") << "18-Dex-2025, 14:30";
    // Weekdays need at least three letters, as in the accepted "last Fri".
    QTest::newRow("a two-letter weekday") << "mo";
    QTest::newRow("last alone") << "last";
    QTest::newRow("an unknown unit") << "3 fortnights ago";
    QTest::newRow("a span without ago") << "3 days";
    QTest::newRow("a negative span") << "-3 days ago";
    QTest::newRow("ISO with a bad month") << "2026-13-01";
    QTest::newRow("ISO with a bad time") << "2026-01-01T25:00";
    // The whole text must be understood; a known word at its start is not enough.
    QTest::newRow("text after a date") << "yesterday-ish";
    QTest::newRow("two days") << "yesterday tomorrow";
}

void tst_NaturalDateParser::rejected()
{
    QFETCH(QString, text);
    QVERIFY2(!NaturalDateParser::parse(text, fixedNow()).has_value(), qPrintable(text));
}

// The program shows dates in these forms and reads the shown text back.
void tst_NaturalDateParser::shownFormsReadBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("date");
    // None of these forms shows seconds, so the dates below have none; otherwise they could not
    // come back equal.
    for (const char *format : {"%H:%M %x", "%d-%b-%Y at %H:%M", "%d-%b-%Y, %H:%M"}) {
        // The format goes in as an argument of %s, so addRow() does not interpret its percent
        // signs. Winter and summer rows cover both offsets of London.
        QTest::addRow("%s, winter", format)
            << QString::fromLatin1(format) << local(2026, 1, 9, 8, 5);
        QTest::addRow("%s, summer", format)
            << QString::fromLatin1(format) << local(2026, 8, 31, 23, 45);
        QTest::addRow("%s, new year", format)
            << QString::fromLatin1(format) << local(2027, 1, 1, 0, 0);
    }
}

void tst_NaturalDateParser::shownFormsReadBack()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, date);
    const QString shown = NivoFormat::formatDate(format, date);
    const std::optional<QDateTime> parsed = NaturalDateParser::parse(shown, fixedNow());
    QVERIFY2(parsed.has_value(), qPrintable(shown));
    QCOMPARE(*parsed, date);
}

void tst_NaturalDateParser::nowIsTheProgramsClock()
{
    const QDateTime start = local(2030, 6, 15, 10, 0);
    TestProfile profile(start);
    // NivoTime counts in seconds, so this puts the clock at 11:00, an hour after the profile's
    // start.
    profile.clock()->setNow(NivoTime::fromDateTime(start) + 3600);

    bool understood = true;
    // Text that can't be read gives the clock's time, 11:00, and clears the flag. The flag starts
    // as true so that the change shows.
    QCOMPARE(NaturalDateParser::dateOrNow(QStringLiteral("not a date"), &understood),
             start.addSecs(3600));
    QVERIFY(!understood);
    // 11:00 less two hours is 9:00, an hour before start. The flag must go back to true.
    QCOMPARE(NaturalDateParser::dateOrNow(QStringLiteral("2 hours ago"), &understood),
             start.addSecs(-3600));
    QVERIFY(understood);
    // Without a flag or a given time, the clock still counts: 14 June 2030 at 11:00.
    QCOMPARE(*NaturalDateParser::dateWithNaturalLanguageString(QStringLiteral("yesterday")),
             start.addSecs(3600).addDays(-1));
}

QTEST_GUILESS_MAIN(tst_NaturalDateParser)
#include "tst_NaturalDateParser.moc"
