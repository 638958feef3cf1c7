/*
 * Tests how CompassWords turns a direction in degrees into a key and the key into words. key joins
 * an optional family prefix to the name of a compass point, with form 1 choosing among 32 points
 * and form 2 among four; name, moreEnglish and fullyExpanded look such keys up in the Localization
 * table. That table is shared by the whole process, so the test that loads it clears it before and
 * after.
 */
#include "base/Localization.h"
#include "presentation/CompassWords.h"

#include <QtTest>

// The compass names of wind directions: the bands of the 32 and 4 points, and every family
// localized.
class tst_CompassWords final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compass_data();
    void compass();
    void compassFamiliesAreLocalized();
};

void tst_CompassWords::compass_data()
{
    QTest::addColumn<float>("degrees");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("key");

    QTest::newRow("0") << 0.0f << 1 << "North";
    QTest::newRow("10.9") << 10.9f << 1 << "North";
    // A band starts at its point's own angle, rounded to a whole degree, and is not centred on it.
    // The second point, at 11.25, starts at 11, and the fourth, at 33.75, starts at 34.
    QTest::newRow("11.0") << 11.0f << 1 << "N by E";
    QTest::newRow("33.99") << 33.99f << 1 << "NNE";
    QTest::newRow("34") << 34.0f << 1 << "NE by N";
    QTest::newRow("90") << 90.0f << 1 << "East";
    QTest::newRow("179.9") << 179.9f << 1 << "S by E";
    QTest::newRow("180") << 180.0f << 1 << "South";
    QTest::newRow("258.5") << 258.5f << 1 << "WSW";
    QTest::newRow("270") << 270.0f << 1 << "West";
    QTest::newRow("314.9") << 314.9f << 1 << "NW by W";
    QTest::newRow("348.9") << 348.9f << 1 << "NNW";
    QTest::newRow("349.0") << 349.0f << 1 << "N by W";
    // 360 is not folded back to 0. Like the negative angle in the next row, it ends up with the
    // last point.
    QTest::newRow("360.0") << 360.0f << 1 << "N by W";
    QTest::newRow("-5") << -5.0f << 1 << "N by W";
    QTest::newRow("4-point 44.9") << 44.9f << 2 << "North";
    // The four-point bands are centred on their points: East runs from 45 to just below 135.
    QTest::newRow("4-point 45.0") << 45.0f << 2 << "East";
    QTest::newRow("4-point 134.9") << 134.9f << 2 << "East";
    QTest::newRow("4-point 135") << 135.0f << 2 << "South";
    QTest::newRow("4-point 225") << 225.0f << 2 << "West";
    QTest::newRow("4-point 315.0") << 315.0f << 2 << "North";
    // Here an angle below zero gets North, unlike in the 32-point form.
    QTest::newRow("4-point -10") << -10.0f << 2 << "North";
    QTest::newRow("form 0 is 4-point") << 100.0f << 0 << "East";
}

void tst_CompassWords::compass()
{
    QFETCH(float, degrees);
    QFETCH(int, form);
    QFETCH(QString, key);
    QCOMPARE(CompassWords::key(degrees, form, QString()), key);
    // N by W has no prefix in any family, so all three families share one entry in the table.
    const QString prefixed = key == QLatin1String("N by W") ? key : QStringLiteral("ME") + key;
    QCOMPARE(CompassWords::key(degrees, form, QStringLiteral("ME")), prefixed);
    QCOMPARE(CompassWords::key(degrees, form, QStringLiteral("FE")),
             key == QLatin1String("N by W") ? key : QStringLiteral("FE") + key);
}

void tst_CompassWords::compassFamiliesAreLocalized()
{
    Localization *table = Localization::sharedInstance();
    // With an empty table a lookup gives back its key: 30 degrees is NNE, and the ME family makes
    // that MENNE.
    table->clear();
    QCOMPARE(CompassWords::moreEnglish(30, 1), QStringLiteral("MENNE"));

    // NIVO_RESOURCES_DIR has to be a string literal, since it is joined to the file name at
    // compile time.
    QVERIFY(table->load(QStringLiteral(NIVO_RESOURCES_DIR "/Localizable.json")));
    QCOMPARE(CompassWords::name(30, 1), QStringLiteral("NNE"));
    QCOMPARE(CompassWords::moreEnglish(30, 1), QStringLiteral("North North East"));
    QCOMPARE(CompassWords::fullyExpanded(30, 1), QStringLiteral("North-northeast"));
    QCOMPARE(CompassWords::fullyExpanded(200, 2), QStringLiteral("South"));
    // Every key of every family has an entry.
    for (float degrees = -1.0f; degrees < 361.0f; degrees += 0.5f) {
        // Half-degree steps are exact in a float and fall on both sides of each whole-degree
        // limit, such as 10.5 and 11. The range also takes in angles below 0 and above 360.
        for (int form : {1, 2}) {
            for (const QString &prefix : {QString(), QStringLiteral("ME"), QStringLiteral("FE")})
                QVERIFY2(table->contains(CompassWords::key(degrees, form, prefix)),
                         qPrintable(CompassWords::key(degrees, form, prefix)));
        }
    }
    table->clear();
}

QTEST_GUILESS_MAIN(tst_CompassWords)
#include "tst_CompassWords.moc"
