/*
 * Checks two formatters with tables of input and expected text: NivoFormat::format() fills a
 * printf-like format from a list of variants, and NivoFormat::formatDate() writes a date by
 * strftime-like letters. Both must turn bad input into readable text, mostly by leaving what they
 * can't fill as it was written. The rows hold whole results, so padding and blanks count.
 */
#include "base/NivoFormat.h"

#include <QTest>

class tst_NivoFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
    void formatDate_data();
    void formatDate();
};

void tst_NivoFormat::format_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%@") << "Location %@ done" << QVariantList{"Glasgow"} << "Location Glasgow done";
    QTest::newRow("%@ number") << "%@" << QVariantList{42} << "42";
    QTest::newRow("%i") << "%i updates" << QVariantList{3} << "3 updates";
    // The fraction is dropped, not rounded: 29.9 gives 29.
    QTest::newRow("%d truncates a float") << "%d" << QVariantList{29.9} << "29";
    QTest::newRow("%d negative") << "%d" << QVariantList{-7} << "-7";
    QTest::newRow("%.1f") << "%.1f C" << QVariantList{12.345} << "12.3 C";
    // Width 8 with the minus sign pads on the right: "3.1" and five blanks.
    QTest::newRow("%-8.1f") << "[%-8.1f]" << QVariantList{3.14159} << "[3.1     ]";
    // No decimals and a zero-filled width of 3: 7.4 rounds to 7 and becomes 007.
    QTest::newRow("%03.0f") << "%03.0f" << QVariantList{7.4} << "007";
    // The float nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    QTest::newRow("%-2.2f") << "%-2.2f" << QVariantList{1.005f} << "1.00";
    // A doubled percent sign gives one sign and uses up no argument, so %i still gets the 5.
    QTest::newRow("%%") << "100%% sure, %i%%" << QVariantList{5} << "100% sure, 5%";
    QTest::newRow("several") << "Nivo Build %i %@ %@"
                             << QVariantList{8989, "12:00:00", "Mar 1 2026"}
                             << "Nivo Build 8989 12:00:00 Mar 1 2026";
    QTest::newRow("long modifier") << "%ld and %lld" << QVariantList{1, 2} << "1 and 2";
    QTest::newRow("numeral string for %i") << "%i" << QVariantList{"17"} << "17";
    QTest::newRow("%5s pads") << "[%5s]" << QVariantList{"ab"} << "[   ab]";
    // Bad formats and arguments: readable, never a crash.
    QTest::newRow("too few arguments")
        << "%@ and %i and %.1f" << QVariantList{"one"} << "one and %i and %.1f";
    QTest::newRow("no arguments") << "%d%%" << QVariantList{} << "%d%";
    // Text that is no number goes in as it is, and the precision does not cut it.
    QTest::newRow("text for %f") << "%.1f mm" << QVariantList{"lots"} << "lots mm";
    QTest::newRow("text for %i") << "%i" << QVariantList{"many"} << "many";
    QTest::newRow("unknown conversion") << "%q %y" << QVariantList{1} << "%q %y";
    QTest::newRow("trailing percent") << "50%" << QVariantList{} << "50%";
    QTest::newRow("dangling flags") << "value %-08." << QVariantList{1} << "value %-08.";
    // In C, %n writes through a pointer argument. Here it is plain text.
    QTest::newRow("%n is not written") << "%n" << QVariantList{1} << "%n";
    // An absurd width leaves the conversion as text, so a format can't ask for a hundred million
    // blanks.
    QTest::newRow("huge width") << "%99999999d" << QVariantList{1} << "%99999999d";
    QTest::newRow("surplus arguments") << "%i" << QVariantList{1, 2, 3} << "1";
    QTest::newRow("infinity") << "%.1f" << QVariantList{qInf()} << "inf";
}

void tst_NivoFormat::format()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(NivoFormat::format(format, arguments), expected);
}

void tst_NivoFormat::formatDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    const QDateTime afternoon(QDate(2026, 12, 17), QTime(14, 5, 9));
    const QDateTime morning(QDate(2026, 3, 1), QTime(0, 7, 3));
    QTest::newRow("log stamp") << "\n%H:%M:%S %d-%b-%y:  " << afternoon
                               << "\n14:05:09 17-Dec-26:  ";
    QTest::newRow("%a") << "%a" << afternoon << "Thu";
    QTest::newRow("%A") << "%A" << afternoon << "Thursday";
    // Hour 14 is 02 PM on the 12-hour clock. In the next row hour 0 is 12 AM.
    QTest::newRow("%I %M %p afternoon") << "%I %M %p " << afternoon << "02 05 PM ";
    QTest::newRow("%I %M %p midnight") << "%I %M %p " << morning << "12 07 AM ";
    QTest::newRow("%x") << "%x" << afternoon << "12/17/26";
    QTest::newRow("%X") << "%X" << morning << "00:07:03";
    QTest::newRow("long date") << "%H:%M %a %d-%b-%Y" << morning << "00:07 Sun 01-Mar-2026";
    // %e pads the day with a blank, hence two blanks after March. %j is the day of the year in
    // three digits: 31 + 28 + 1 = 060.
    QTest::newRow("%B %e %j") << "%B %e %j" << morning << "March  1 060";
    // An unknown letter keeps its percent sign, as does a sign at the very end.
    QTest::newRow("%% and unknown") << "%% %Q" << morning << "% %Q";
    QTest::newRow("trailing percent") << "at %" << morning << "at %";
}

void tst_NivoFormat::formatDate()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    QCOMPARE(NivoFormat::formatDate(format, when), expected);
}

QTEST_GUILESS_MAIN(tst_NivoFormat)
#include "tst_NivoFormat.moc"
