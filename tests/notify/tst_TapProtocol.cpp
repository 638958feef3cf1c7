/*
 * Checks the TAP message blocks and the readable form of raw modem bytes against fixed values.
 * Each _data method fills a table, and the method of the same name runs once for each of its rows.
 * Block cases pass through transactionFields, blockFields and block in one chain, so a failing row
 * may come from any of the three.
 */
#include "notify/TapProtocol.h"

#include <QTest>

class tst_TapProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blocks_data();
    void blocks();
    void printable_data();
    void printable();
};

void tst_TapProtocol::blocks_data()
{
    QTest::addColumn<QString>("pagerId");
    QTest::addColumn<QString>("text");
    // The hex escapes stand in literals of their own because \x takes in all hex digits that
    // follow it: "\x02123" would be one escape, not STX and three digits. The checksum is sent as
    // three characters of four bits each, added to '0', so 0x17B becomes 1, 7 and ;.
    QTest::addColumn<QByteArray>("block");
    // The protocol's own example: STX 123 CR ABC CR ETX sums to 0x17B.
    QTest::newRow("protocol example") << QStringLiteral("123") << QStringLiteral("ABC")
                                      << QByteArray("\x02"
                                                    "123\rABC\r\x03"
                                                    "17;\r");
    // 2 + 49 + 13 + 13 + 3 = 0x050.
    QTest::newRow("empty text") << QStringLiteral("1") << QString()
                                << QByteArray("\x02"
                                              "1\r\r\x03"
                                              "050\r");
    // The accent is dropped before the sum is taken, so the checksum is that of ABC.
    QTest::newRow("accented text is sent plain")
        << QStringLiteral("123") << QStringLiteral("\u00c0BC")
        << QByteArray("\x02"
                      "123\rABC\r\x03"
                      "17;\r");
}

void tst_TapProtocol::blocks()
{
    QFETCH(QString, pagerId);
    QFETCH(QString, text);
    QFETCH(QByteArray, block);
    QCOMPARE(
        TapProtocol::block(TapProtocol::blockFields(TapProtocol::transactionFields(pagerId, text))),
        block);
}

void tst_TapProtocol::printable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("ATDT 0123") << QStringLiteral("ATDT 0123");
    QTest::newRow("line ends and tab") << QByteArray("a\tb\r\n") << QStringLiteral("a\\tb\\r\\n");
    QTest::newRow("escape") << QByteArray("\x1bPG1\r") << QStringLiteral("\\ePG1\\r");
    // An octal escape has three digits, so a digit after it stays readable: STX and 1 become \002
    // and 1.
    QTest::newRow("other controls in octal") << QByteArray("\x02"
                                                           "1\x03\x06\x7f")
                                             << QStringLiteral("\\0021\\003\\006\\177");
    QTest::newRow("bytes above ASCII") << QByteArray("\xc3\xbc") << QStringLiteral("\\303\\274");
}

void tst_TapProtocol::printable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(TapProtocol::printable(bytes), text);
}

QTEST_GUILESS_MAIN(tst_TapProtocol)
#include "tst_TapProtocol.moc"
