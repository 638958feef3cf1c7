/*
 * Checks a search for the text between two markers, and a rounding function.
 * OMMiscLib::getStringWithLeftBound() takes a range that is both input and output: it says where
 * to look for the left marker, and after a hit it covers the rest of the text behind the right
 * marker. Calling it again with the same range therefore walks from pair to pair. A failed search
 * gives nullopt and changes the range as well, which the tests check in detail.
 */
#include "base/OMMiscLib.h"

#include <QtTest>

class tst_OMMiscLib final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walksThroughMarkerPairs();
    void leftMarkerWithoutRightMarker();
    void emptyTextBetweenMarkers();
    void markersIgnoreCase();
    void rangeLimitsTheLeftSearch();
    void emptyMarkerIsNeverFound();
    void roundf_data();
    void roundf();
};

void tst_OMMiscLib::walksThroughMarkerPairs()
{
    const QString text = QStringLiteral("ab\"cd\"ef\"gh\"");
    // The quotes stand at 2, 5, 8 and 11 of 12 characters. The search starts at 0.
    OMMiscLib::Range range{0, 11};
    const QString quote = QStringLiteral("\"");

    QCOMPARE(OMMiscLib::getStringWithLeftBound(quote, quote, text, text.size(), &range),
             std::optional<QString>(QStringLiteral("cd")));
    QCOMPARE(range.location, 6);   // the e
    // The rest is counted to the end of the text, 12 - 6, and not to the end of the range passed
    // in, which was 11.
    QCOMPARE(range.length, 6);
    QCOMPARE(OMMiscLib::getStringWithLeftBound(quote, quote, text, text.size(), &range),
             std::optional<QString>(QStringLiteral("gh")));
    // The last quote was at 11, so the range is now empty and lies just past the text.
    QCOMPARE(range.location, 12);
    QCOMPARE(range.length, 0);
    QCOMPARE(OMMiscLib::getStringWithLeftBound(quote, quote, text, text.size(), &range),
             std::nullopt);
    // A miss puts the location back to 0. A loop has to stop at nullopt, since the range would no
    // longer point past the last hit.
    QCOMPARE(range.location, 0);
}

void tst_OMMiscLib::leftMarkerWithoutRightMarker()
{
    const QString text = QStringLiteral("temperature: 12 and no end");
    OMMiscLib::Range range{0, text.size()};
    QCOMPARE(OMMiscLib::getStringWithLeftBound(QStringLiteral("temperature:"), QStringLiteral("\n"),
                                               text, text.size(), &range),
             std::nullopt);
    // Without a right marker the range covers the left marker itself: "temperature:" at 0, 12
    // characters long. Location 0 alone does not tell this from a missing left marker.
    QCOMPARE(range.location, 0);
    QCOMPARE(range.length, 12);

    const QString later = QStringLiteral("xx <b>bold");
    range = {0, later.size()};
    QCOMPARE(OMMiscLib::getStringWithLeftBound(QStringLiteral("<b>"), QStringLiteral("</b>"), later,
                                               later.size(), &range),
             std::nullopt);
    // The same with the marker further in: "<b>" starts at 3 and has 3 characters.
    QCOMPARE(range.location, 3);
    QCOMPARE(range.length, 3);
}

void tst_OMMiscLib::emptyTextBetweenMarkers()
{
    const QString text = QStringLiteral("a[]b");
    OMMiscLib::Range range{0, text.size()};
    const auto found = OMMiscLib::getStringWithLeftBound(QStringLiteral("["), QStringLiteral("]"),
                                                         text, text.size(), &range);
    QVERIFY(found.has_value());
    // Markers side by side are a hit with empty text, which a caller must keep apart from nullopt.
    QVERIFY(found->isEmpty());
    QCOMPARE(range.location, 3);
    QCOMPARE(range.length, 1);
}

void tst_OMMiscLib::markersIgnoreCase()
{
    const QString text = QStringLiteral("<html><title>Weather</TITLE>");
    OMMiscLib::Range range{0, text.size()};
    // Both markers differ in case from the text. The left one matches the end of the opening tag,
    // the right one the closing tag.
    QCOMPARE(OMMiscLib::getStringWithLeftBound(QStringLiteral("TITLE>"), QStringLiteral("</title>"),
                                               text, text.size(), &range),
             std::optional<QString>(QStringLiteral("Weather")));
}

void tst_OMMiscLib::rangeLimitsTheLeftSearch()
{
    const QString text = QStringLiteral("key: one\nkey: two\n");
    // Index 3 is the colon of the first line, so the whole marker "key: " is next found at 9. The
    // range ends at 18, the length of the text.
    OMMiscLib::Range range{3, 15};   // past the first "key:"
    QCOMPARE(OMMiscLib::getStringWithLeftBound(QStringLiteral("key: "), QStringLiteral("\n"), text,
                                               text.size(), &range),
             std::optional<QString>(QStringLiteral("two")));

    range = {100, 5};   // out of the text: nothing, and no crash
    QCOMPARE(OMMiscLib::getStringWithLeftBound(QStringLiteral("key"), QStringLiteral("\n"), text,
                                               text.size(), &range),
             std::nullopt);
    QCOMPARE(range.location, 0);
}

void tst_OMMiscLib::emptyMarkerIsNeverFound()
{
    const QString text = QStringLiteral("abc");
    OMMiscLib::Range range{0, 3};
    // QString finds an empty string at once, at the start. Treated that way, this call would
    // return "ab"; it must count as not found.
    QCOMPARE(OMMiscLib::getStringWithLeftBound(QString(), QStringLiteral("c"), text, 3, &range),
             std::nullopt);
    QCOMPARE(range.location, 0);
}

void tst_OMMiscLib::roundf_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("expected");
    // Halves go towards zero, unlike std::round(), which takes them away from zero. The row for
    // -1.5 also rules out rounding to the even number, which would give -2.
    QTest::newRow("0.5") << 0.5f << 0.0f;
    QTest::newRow("0.51") << 0.51f << 1.0f;
    QTest::newRow("-0.49") << -0.49f << 0.0f;
    QTest::newRow("-0.51") << -0.51f << -1.0f;
    QTest::newRow("-1.5") << -1.5f << -1.0f;
    QTest::newRow("2.5") << 2.5f << 2.0f;
    QTest::newRow("-2.5") << -2.5f << -2.0f;
    QTest::newRow("2.6") << 2.6f << 3.0f;
    QTest::newRow("-0.7") << -0.7f << -1.0f;
    QTest::newRow("12") << 12.0f << 12.0f;
    QTest::newRow("1013.7") << 1013.7f << 1014.0f;
}

void tst_OMMiscLib::roundf()
{
    QFETCH(float, x);
    QFETCH(float, expected);
    // QCOMPARE allows floats a tiny relative difference, far smaller than the step between two
    // whole numbers here.
    QCOMPARE(OMMiscLib::OMroundf(x), expected);
}

// Builds a main() with a QCoreApplication, so no display is needed. The moc file comes after the
// class because its code needs the full definition.
QTEST_GUILESS_MAIN(tst_OMMiscLib)
#include "tst_OMMiscLib.moc"
