/*
 * Makes sure that SerialPort::findModemDevice prefers the right device name and that opening a
 * missing device fails cleanly. Each row's devices become empty files in a temporary folder that
 * is passed as the device folder, so the search runs on a known tree and not on the machine's own
 * /dev. A row states its answer relative to that folder unless the answer is empty or an absolute
 * path.
 */
#include "platform/SerialPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_SerialPort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theFirstModemIsFound_data();
    void theFirstModemIsFound();
    void aDeviceThatIsNotThereCannotBeOpened();
};

void tst_SerialPort::theFirstModemIsFound_data()
{
    QTest::addColumn<QStringList>("devices");   // below the device folder
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("found");
    const QStringList all = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM1"),
                             QStringLiteral("ttyACM0"),
                             QStringLiteral("serial/by-id/usb-Modem_56k-if00")};
    QTest::newRow("by id first") << all << QString()
                                 << QStringLiteral("serial/by-id/usb-Modem_56k-if00");
    // mid(0, 3) drops the by-id entry and leaves ttyUSB0, ttyACM1 and ttyACM0 in that order, so
    // neither the first listed nor the first ACM listed is the answer.
    QTest::newRow("then ACM, lowest first")
        << all.mid(0, 3) << QString() << QStringLiteral("ttyACM0");
    QTest::newRow("then USB") << QStringList{QStringLiteral("ttyUSB1"), QStringLiteral("ttyUSB0"),
                                             QStringLiteral("ttyS0")}
                              << QString() << QStringLiteral("ttyUSB0");
    // A ttyS port is not taken for a modem even when it is the sole device.
    QTest::newRow("none") << QStringList{QStringLiteral("ttyS0")} << QString() << QString();
    // The configured path is not among the files made, yet it comes back unchanged and beats the
    // by-id device.
    QTest::newRow("the setting wins")
        << all << QStringLiteral("/dev/ttyS1") << QStringLiteral("/dev/ttyS1");
}

void tst_SerialPort::theFirstModemIsFound()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, configured);
    QFETCH(QString, found);
    QTemporaryDir root;
    for (const QString &device : devices) {
        const QString path = root.filePath(device);
        // The by-id device lies two folders down, and QFile::open does not create missing folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString expected =
        found.isEmpty() || found.startsWith(u'/') ? found : root.filePath(found);
    QCOMPARE(SerialPort::findModemDevice(configured, root.path()), expected);
}

void tst_SerialPort::aDeviceThatIsNotThereCannotBeOpened()
{
    QTemporaryDir root;
    SerialPort port;
    QString problem;
    QVERIFY(!port.open(root.filePath(QStringLiteral("ttyUSB9")), &problem));
    QVERIFY(!problem.isEmpty());
    QVERIFY(!port.isOpen());
}

QTEST_GUILESS_MAIN(tst_SerialPort)
#include "tst_SerialPort.moc"
