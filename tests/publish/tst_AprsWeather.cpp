/*
 * Checks the text of weather uploads without sending any: the APRS-IS login and packet, and the
 * addresses built for the wunderground and windy requests. The passcode and packet tests take
 * their rows from a _data function, which QtTest runs first, and then run once for each row.
 * Packets are compared byte for byte, since a receiver finds most fields by their place and width.
 */
#include "base/NivoBuild.h"
#include "publish/AprsWeather.h"
#include "publish/NetworkRequests.h"

#include <QTest>
#include <QUrlQuery>

// QtTest keeps column values by metatype, so the packets table needs this type known there to hold
// whole readings.
Q_DECLARE_METATYPE(PublishedReading)

class tst_AprsWeather : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passcodes_data();
    void passcodes();
    void packets_data();
    void packets();
    void keysArriveAsTyped();
};

void tst_AprsWeather::passcodes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("passcode");
    // APRS-IS's own example, and its SSID and case that do not change it.
    QTest::newRow("radio amateur") << "N0CALL" << 13023;
    QTest::newRow("with an SSID") << "n0call-13" << 13023;
    QTest::newRow("CWOP id") << "CW1234" << -1;
    QTest::newRow("newer CWOP id") << "GW7001" << -1;
    // The letters are taken in pairs, so the fifth one here has no partner: C goes into the high
    // byte alone.
    QTest::newRow("odd length") << "G4ABC" << 13972;
}

void tst_AprsWeather::passcodes()
{
    QFETCH(QString, call);
    QFETCH(int, passcode);
    QCOMPARE(AprsWeather::passcode(call), passcode);
    QVERIFY(AprsWeather::login(call).endsWith(QStringLiteral(" pass %1 vers Nivostat %2\r\n")
                                                  .arg(passcode)
                                                  .arg(NivoBuild::version())
                                                  .toLatin1()));
}

void tst_AprsWeather::packets_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<PublishedReading>("reading");
    QTest::addColumn<QByteArray>("packet");
    PublishedReading full;
    // The seconds are dropped, not rounded: 14:15:40 on the 1st becomes 011415z.
    full.time = QDateTime(QDate(2026, 3, 1), QTime(14, 15, 40), Qt::UTC);
    full.temperature = -3.5;   // 25.7 F
    // Humidity has two digits in the packet, so 100 is written h00.
    full.humidity = 100;
    full.pressure = 1013.24;
    full.windspeed = 16.1;      // 10.0 mph
    full.winddirection = 0.2;   // north is 360
    full.precipitation = 1.2;   // 4.7 hundredths of an inch
    full.rainToday = 25.4;
    full.rainLastDay = 30;
    QTest::newRow("everything, south and west")
        << -33.8688 << -70.5 << full
        << QByteArray("CW1234>APRS,TCPIP*:@011415z3352.13S/07030.00W_360/010g...t026r005p118"
                      "P100h00b10132Nivostat\r\n");
    PublishedReading sparse;
    sparse.time = full.time;
    sparse.temperature = -20;    // -4 F
    sparse.winddirection = 90;   // without a speed: not known
    QTest::newRow("no wind, rain, humidity or pressure")
        << 55.8642 << 4.2518 << sparse
        << QByteArray("CW1234>APRS,TCPIP*:@011415z5551.85N/00415.11E_.../...g...t-04"
                      "Nivostat\r\n");
    PublishedReading hot = sparse;
    hot.temperature = 40;   // 104 F
    hot.humidity = 7;
    // 89.99999 degrees leaves 59.9994 minutes, which round to 60.00 and must carry into the
    // degrees: 9000.00N, not 8960.00N.
    QTest::newRow("three-digit temperature")
        << 89.99999 << 179.999999 << hot
        << QByteArray("CW1234>APRS,TCPIP*:@011415z9000.00N/18000.00E_.../...g...t104h07"
                      "Nivostat\r\n");
}

void tst_AprsWeather::packets()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(PublishedReading, reading);
    QFETCH(QByteArray, packet);
    // The call goes in with small letters and is expected in capitals.
    QCOMPARE(AprsWeather::packet(QStringLiteral("cw1234"), latitude, longitude, reading), packet);
}

void tst_AprsWeather::keysArriveAsTyped()
{
    PublishedReading reading;
    reading.time = QDateTime(QDate(2026, 3, 1), QTime(0, 15), Qt::UTC);
    reading.temperature = 10;
    NetworkRequests::Station station{QUrl(QStringLiteral("http://127.0.0.1:1/up.php")),
                                     QStringLiteral("ID 1"), QStringLiteral("a+b&c=d%e f")};
    const QUrlQuery query(NetworkRequests::wunderground(station, reading));
    QCOMPARE(query.queryItemValue(QStringLiteral("PASSWORD"), QUrl::FullyDecoded), station.key);
    // Many servers read a bare + in a query as a space, so the key's own + has to travel as %2B.
    QVERIFY(!NetworkRequests::wunderground(station, reading).toEncoded().contains('+'));
    QCOMPARE(query.queryItemValue(QStringLiteral("dateutc"), QUrl::FullyDecoded),
             QStringLiteral("2026-03-01 00:15:00"));
    // Here the key is the last part of the path, so its space and % must survive the path's
    // encoding too.
    station.base = QUrl(QStringLiteral("http://127.0.0.1:1/pws/update"));
    QCOMPARE(NetworkRequests::windy(station, 0, reading).path(QUrl::FullyDecoded),
             QStringLiteral("/pws/update/") + station.key);
}

QTEST_GUILESS_MAIN(tst_AprsWeather)
#include "tst_AprsWeather.moc"
