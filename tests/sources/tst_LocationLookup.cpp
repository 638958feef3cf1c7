/*
 * Runs location lookups against small decoder scripts placed in a temporary registry by
 * DecoderTestFolder. NivoToolManager starts the decoders in turn, passes the search text to them
 * and turns their output into rows; locationLookup shows such rows in a browser and returns the
 * choice. The folder must exist before the manager is asked for a lookup, and the time limit is
 * shared by the tests, so it is restored after each one. The tests check row order, broken output,
 * argument passing, a decoder that hangs and the three outcomes of a choice.
 */
#include "DecoderTestFolder.h"
#include "sources/LocationBrowser.h"
#include "sources/locationLookup.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <functional>

namespace {
// Stands in for the browser window: records what it was shown and answers as told.
class ScriptedBrowser final : public LocationBrowser
{
public:
    // Called from within showLocations, so the choice is made before that call returns. Left
    // empty, it plays a user who closes the window without choosing.
    std::function<void(const QList<QVariantMap> &)> answer;
    QList<QVariantMap> shown;
    // Stays -1 until the browser is shown, which lets a test prove that it was not.
    int shownFor = -1;

    void showLocations(const QList<QVariantMap> &rows, int whichLocation) override
    {
        shown = rows;
        shownFor = whichLocation;
        if (answer)
            answer(rows);
    }
};

// Gives one entry per row in row order; a row without the key gives an empty string, so a gap
// shows up in the comparison.
QStringList column(const QList<QVariantMap> &rows, const char *key)
{
    QStringList values;
    for (const QVariantMap &row : rows)
        values << row.value(QString::fromLatin1(key)).toString();
    return values;
}
}   // namespace

class tst_LocationLookup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void rowsFromEveryDecoderInOrder();
    void unterminatedGroupEndsThatDecodersRows();
    void decodeLocationResult_data();
    void decodeLocationResult();
    void searchTextReachesTheDecoderUnchanged_data();
    void searchTextReachesTheDecoderUnchanged();
    void hangingDecoderIsStoppedAndTheOthersAnswer();
    void getLocation();
};

// QTest calls this slot by its name after each test function and data row, even after a failure,
// so a shortened time limit cannot leak into the next test.
void tst_LocationLookup::cleanup()
{
    NivoToolManager::setLookupMilliseconds(NivoToolManager::defaultLookupMilliseconds);
}

void tst_LocationLookup::rowsFromEveryDecoderInOrder()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    QVERIFY(folder.add(QStringLiteral("second_decoder.py")));
    NivoToolManager *manager = NivoToolManager::sharedInstance();
    // The spies must be connected before the lookup starts, as they count just the signals sent
    // after that.
    QSignalSpy increments(manager, &NivoToolManager::incrementLocationLookupIndicator);
    QSignalSpy finished(manager, &NivoToolManager::finishLocationLookupIndicator);

    const QList<QVariantMap> rows = manager->getLocationLookup(QStringLiteral("Glasgow"));
    QCOMPARE(column(rows, "city"),
             QStringList({"North Place", "South Place", "East Place", "West Place"}));
    QCOMPARE(column(rows, "code"),
             QStringList({"good-north", "good-south", "second-east", "second-west"}));
    QCOMPARE(column(rows, "serverName"),
             QStringList({"Good Service", "Good Service", "Second Service", "Second Service"}));
    QCOMPARE(column(rows, "decoderName"),
             QStringList({"Good Decoder", "Good Decoder", "Second Decoder", "Second Decoder"}));
    // The server number is the position of the decoder in the registry, counted from 0, and not a
    // row number.
    QCOMPARE(column(rows, "server"), QStringList({"0", "0", "1", "1"}));
    // The column helper turns values into text, so the type of the number is checked separately.
    QCOMPARE(rows.first().value(QStringLiteral("server")).typeId(), QMetaType::Int);
    // The indicator advances once for each of the two decoders and finishes once for the whole
    // lookup.
    QCOMPARE(increments.size(), 2);
    QCOMPARE(finished.size(), 1);
    QVERIFY(DecoderTestFolder::log().contains(
        QStringLiteral("Looking up Glasgow with Second Decoder.")));
    QVERIFY(QFile::exists(NivoPaths::decoderWorkingDir() + QStringLiteral("/lookup.txt")));
}

void tst_LocationLookup::unterminatedGroupEndsThatDecodersRows()
{
    DecoderTestFolder folder;
    // Added in the reverse of the expected order, which shows that the rows follow the registry
    // and not the order of adding.
    QVERIFY(folder.add(QStringLiteral("unterminated_lookup.py")));
    QVERIFY(folder.add(QStringLiteral("second_decoder.py")));
    const QList<QVariantMap> rows =
        NivoToolManager::sharedInstance()->getLocationLookup(QStringLiteral("x"));
    // Registry order is by file name: second_decoder.py, then unterminated_lookup.py.
    QCOMPARE(column(rows, "city"), QStringList({"East Place", "West Place", "First"}));
    QCOMPARE(column(rows, "code").last(), QStringLiteral("first-code"));
}

void tst_LocationLookup::decodeLocationResult_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("codes");
    const QString a = QStringLiteral("service: \"S\"\nlocation: \"A\"\nurl: \"a\"\n");
    QTest::newRow("one group") << u'\n' + a << QStringList{"a"};
    QTest::newRow("key at the first character") << a << QStringList{};
    // The second group has no location, so reading stops there; the complete group before it is
    // kept.
    QTest::newRow("missing location ends the reading")
        << u'\n' + a + QStringLiteral("service: \"S\"\nurl: \"b\"\n") << QStringList{"a"};
    QTest::newRow("missing url ends the reading")
        << u'\n' + a + QStringLiteral("service: \"S\"\nlocation: \"B\"\n") << QStringList{"a"};
    // The groups need no line ends: a blank before the first key is enough, and a url may itself
    // contain a blank.
    QTest::newRow("keys in one line")
        << QStringLiteral(" service:\"S\" location:\"C\" url:\"c d\"") << QStringList{"c d"};
    QTest::newRow("empty") << QString() << QStringList{};
}

void tst_LocationLookup::decodeLocationResult()
{
    QFETCH(QString, output);
    QFETCH(QStringList, codes);
    DecoderTestFolder folder;
    QList<QVariantMap> rows;
    NivoToolManager::sharedInstance()->decodeLocationResult(&rows, output, 0);
    QCOMPARE(column(rows, "code"), codes);
}

void tst_LocationLookup::searchTextReachesTheDecoderUnchanged_data()
{
    QTest::addColumn<QString>("searchText");
    QTest::newRow("plain") << "Glasgow";
    QTest::newRow("spaces") << "St Andrews  Fife";
    QTest::newRow("quotes") << "O'Neill \"Old\" Town";
    QTest::newRow("shell metacharacters") << "a; touch pwned & $(touch pwned) `touch pwned` | > <";
    QTest::newRow("non-ASCII") << QStringLiteral("Z\u00fcrich");
}

void tst_LocationLookup::searchTextReachesTheDecoderUnchanged()
{
    QFETCH(QString, searchText);
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    const QList<QVariantMap> rows =
        NivoToolManager::sharedInstance()->getLocationLookup(searchText);
    QCOMPARE(rows.size(), 2);

    const QJsonObject args =
        DecoderTestFolder::readJson(folder.decoders() + QStringLiteral("/good_args.json")).object();
    // The decoder gets exactly two arguments, -L and the text in one piece. The double quotes
    // around the text are part of the argument, and quotes inside it are passed on without
    // escaping.
    QCOMPARE(args.value(QStringLiteral("argv")).toArray(),
             QJsonArray({QStringLiteral("-L"), u'"' + searchText + u'"'}));
    // Compared as canonical paths, since the same folder can be reached through a symbolic link
    // under another name.
    QCOMPARE(QFileInfo(args.value(QStringLiteral("cwd")).toString()).canonicalFilePath(),
             QFileInfo(NivoPaths::decoderWorkingDir()).canonicalFilePath());
    QVERIFY(!QFile::exists(folder.decoders() + QStringLiteral("/pwned")));
}

void tst_LocationLookup::hangingDecoderIsStoppedAndTheOthersAnswer()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("hang_lookup.py")));
    QVERIFY(folder.add(QStringLiteral("second_decoder.py")));
    // The limit is set before the lookup and reappears in the log entry as whole seconds: 3000
    // gives 3.
    NivoToolManager::setLookupMilliseconds(3000);
    const QList<QVariantMap> rows =
        NivoToolManager::sharedInstance()->getLocationLookup(QStringLiteral("x"));
    // What the stopped decoder wrote before it was stopped still counts.
    QCOMPARE(column(rows, "code"), QStringList({"slow-code", "second-east", "second-west"}));
    QVERIFY(DecoderTestFolder::log().contains(
        QStringLiteral("Decoder Hang Lookup did not finish the lookup within 3 seconds and was "
                       "stopped.")));
}

void tst_LocationLookup::getLocation()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    NivoToolManager::sharedInstance();
    locationLookup lookup;
    ScriptedBrowser browser;
    lookup.setLocationBrowser(&browser);

    // Runs while get_location is still waiting in the browser call, so the choice is in place when
    // get_location returns.
    browser.answer = [&lookup](const QList<QVariantMap> &rows) {
        // Index 1 is the second row, South Place. Its code and decoder name come back as loc_url3
        // and decoderName3, while the empty arguments leave the first set blank.
        const QVariantMap &third = rows.at(1);
        lookup.set_location_from_browser(third.value(QStringLiteral("city")).toString(), {}, {}, {},
                                         {}, third.value(QStringLiteral("code")).toString(),
                                         third.value(QStringLiteral("decoderName")).toString(),
                                         true);
    };
    const LocationStruct *chosen = lookup.get_location(QStringLiteral("Glasgow"), 2);
    QVERIFY(chosen);
    QCOMPARE(browser.shownFor, 2);
    QCOMPARE(browser.shown.size(), 2);
    QVERIFY(chosen->accepted);
    QCOMPARE(chosen->loc_name, QStringLiteral("South Place"));
    QCOMPARE(chosen->loc_url3, QStringLiteral("good-south"));
    QCOMPARE(chosen->decoderName3, QStringLiteral("Good Decoder"));
    QVERIFY(chosen->loc_url1.isEmpty() && chosen->decoderName1.isEmpty());

    // Closed without a choice: the earlier acceptance does not stand.
    browser.answer = nullptr;
    chosen = lookup.get_location(QStringLiteral("Glasgow"), 0);
    // A window closed without a choice still returns a structure, so a caller has to test accepted
    // as well as the pointer.
    QVERIFY(chosen);
    QVERIFY(!chosen->accepted);

    // No decoder knows the place: no browser, nothing returned.
    DecoderTestFolder empty;
    // Set back because the call before left 0 here, which would look like a browser that had been
    // shown.
    browser.shownFor = -1;
    // A null pointer means that no place was found, which differs from a list that was shown and
    // not used.
    QVERIFY(!lookup.get_location(QStringLiteral("Nowhere"), 1));
    QCOMPARE(browser.shownFor, -1);
}

QTEST_GUILESS_MAIN(tst_LocationLookup)
#include "tst_LocationLookup.moc"
