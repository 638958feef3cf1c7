/*
 * Checks how decoder output is turned into values. Raw text first goes through removeNewlines, or
 * piece by piece through DecoderOutputNormaliser, which must give the same result; decode_int,
 * decode_float and decode_string then look up a key in that normalised text. The readers depend on
 * this order, because they expect blanks where the raw output has line ends. Further tests pin the
 * limits on key position and text length, and printableText, which strips control characters and
 * terminal sequences from text.
 */
#include "sources/DecoderFrame.h"
#include "sources/DecoderOutputNormaliser.h"

#include <QTest>

class tst_DecoderFrame final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void removeNewlines_data();
    void removeNewlines();
    void streamedNormalisationMatchesWhole();
    void readers_data();
    void readers();
    void absentTextLeavesValueUntouched();
    void keyLimit_data();
    void keyLimit();
    void capacityDropsTheRest();
    void printableText_data();
    void printableText();
};

void tst_DecoderFrame::removeNewlines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    // Each line end becomes a blank of its own and is not merged with its neighbours, so CR LF
    // leaves two.
    QTest::newRow("CR LF gives two spaces") << "a\r\nb"
                                            << "a  b";
    QTest::newRow("LF") << "a\nb"
                        << "a b";
    QTest::newRow("NEL") << QStringLiteral("a\u0085b") << "a b";
    QTest::newRow("two blanks keep the first") << "a  b"
                                               << "a b";
    // A run of blanks and tabs shrinks to its first character, here the blank; in the next row
    // that character is a tab.
    QTest::newRow("blank tab blank keeps the blank") << "a \t b"
                                                     << "a b";
    QTest::newRow("tabs keep the first tab") << "a\t\tb"
                                             << "a\tb";
    QTest::newRow("line end then blank") << "a\n b"
                                         << "a  b";
    QTest::newRow("blank then line end") << "a \nb"
                                         << "a  b";
    // The two blanks shrink to one, the line end adds one and starts a new run, and the two blanks
    // after it shrink to one: three in all.
    QTest::newRow("line end ends a run") << "a  \n  b"
                                         << "a   b";
    QTest::newRow("other characters copied") << "x:\"y z\""
                                             << "x:\"y z\"";
}

void tst_DecoderFrame::removeNewlines()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DecoderFrame::removeNewlines(input), expected);
}

void tst_DecoderFrame::streamedNormalisationMatchesWhole()
{
    const QString text =
        QStringLiteral("\r\nOBS.temperature:  \t -3.5 \r\n\n  OBS.x: \"a  b\"\t\t\n");
    // Tries each cut from before the first character to after the last, so some cuts fall inside a
    // CR LF pair or a run of blanks. The normaliser must therefore remember between two append
    // calls whether it is inside a run.
    for (qsizetype split = 0; split <= text.size(); ++split) {
        DecoderOutputNormaliser normaliser;
        normaliser.append(QStringView(text).first(split));
        normaliser.append(QStringView(text).sliced(split));
        QCOMPARE(normaliser.text(), DecoderFrame::removeNewlines(text));
    }
}

// kind: "int", "float" or "string"; output is the raw decoder output (normalised here).
void tst_DecoderFrame::readers_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    // The line end in front of the key matters: it becomes a blank and moves the key away from
    // index 0, where it would count as absent.
    QTest::newRow("float with line end") << "\nOBS.temperature: -3.5\n"
                                         << "OBS.temperature:"
                                         << "float" << true << "-3.5";
    QTest::newRow("leading number of 12abc") << "\nOBS.temperature: 12abc\n"
                                             << "OBS.temperature:"
                                             << "float" << true << "12";
    QTest::newRow("no number") << "\nOBS.temperature: abc\n"
                               << "OBS.temperature:"
                               << "float" << false << "0";
    QTest::newRow("two blanks") << "\nOBS.temperature:  7\n"
                                << "OBS.temperature:"
                                << "float" << true << "7";
    QTest::newRow("tab after blank") << "\nOBS.pressure: \t1013.25\n"
                                     << "OBS.pressure:"
                                     << "float" << true << "1013.25";
    QTest::newRow("CR LF") << "\r\nOBS.pressure: 1000\r\n"
                           << "OBS.pressure:"
                           << "float" << true << "1000";
    // A number needs a blank after it, which the final line end normally supplies. Without one the
    // 7 is not accepted, so output cut off within a number yields no wrong value.
    QTest::newRow("number at the very end") << "\nOBS.temperature: 7"
                                            << "OBS.temperature:"
                                            << "float" << false << "0";
    // Index 0 counts as not found. What stands before the key does not matter otherwise: the key
    // limit test finds a key right after an x.
    QTest::newRow("key at the first character") << "OBS.temperature: 7\n"
                                                << "OBS.temperature:"
                                                << "float" << false << "0";
    QTest::newRow("key is case-sensitive") << "\nobs.temperature: 7\n"
                                           << "OBS.temperature:"
                                           << "float" << false << "0";
    QTest::newRow("first occurrence wins") << "\nk: 1\nk: 2\n"
                                           << "k:"
                                           << "float" << true << "1";
    QTest::newRow("exponent") << "\nk: 1.5e2\n"
                              << "k:"
                              << "float" << true << "150";
    // A float too large to hold is reported as absent with value 0, whereas the int reader below
    // clamps to its largest value and reports success.
    QTest::newRow("overflow is absent") << "\nk: 1e999\n"
                                        << "k:"
                                        << "float" << false << "0";
    QTest::newRow("int") << "\nprotocolversion: 1\n"
                         << "protocolversion:"
                         << "int" << true << "1";
    QTest::newRow("int from 1.5") << "\nprotocolversion: 1.5\n"
                                  << "protocolversion:"
                                  << "int" << true << "1";
    // The number is looked for after the next blank, so the 1 stuck to the colon is passed over
    // and "decodername:" is tried, which holds no number.
    QTest::newRow("int without the blank reads the next word")
        << "\nprotocolversion:1\ndecodername: \"x\"\n"
        << "protocolversion:"
        << "int" << false << "0";
    QTest::newRow("int saturates") << "\nk: 99999999999\n"
                                   << "k:"
                                   << "int" << true << "2147483647";
    // Normalising does not spare quoted text, so the two blanks inside the quotes arrive as one.
    QTest::newRow("text with spaces") << "\nOBS.currentconditions: \"Light  rain, 5 km\"\n"
                                      << "OBS.currentconditions:"
                                      << "string" << true << "Light rain, 5 km";
    QTest::newRow("text over lines") << "\nk: \"one\r\ntwo\"\n"
                                     << "k:"
                                     << "string" << true << "one  two";
    // An empty text between quotes is found, and so differs from a missing key, although the value
    // is empty in both cases.
    QTest::newRow("empty text is present") << "\ndecodername: \"\"\n"
                                           << "decodername:"
                                           << "string" << true << "";
    // Without the closing quote the text is dropped as a whole; no partial "abc" is handed out.
    QTest::newRow("unterminated text") << "\ndecodername: \"abc\n"
                                       << "decodername:"
                                       << "string" << false << "";
    // Text is bounded by its quotes and needs no blank after the colon, unlike the numbers above.
    QTest::newRow("text directly after colon") << "\nk:\"v\"\n"
                                               << "k:"
                                               << "string" << true << "v";
    QTest::newRow("non-ASCII text")
        << QStringLiteral("\nk: \"Z\u00fcrich \u2212 2 \u00b0C\"\n") << "k:"
        << "string" << true << QStringLiteral("Z\u00fcrich \u2212 2 \u00b0C");
}

void tst_DecoderFrame::readers()
{
    QFETCH(QString, output);
    QFETCH(QString, key);
    QFETCH(QString, kind);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    const QString text = DecoderFrame::removeNewlines(output);
    if (kind == QLatin1String("int")) {
        // Starts at -1 because the rows without a result expect 0: a failed numeric read has to
        // set the value, not leave it alone.
        int value = -1;
        QCOMPARE(DecoderFrame::decode_int(text, key, &value), found);
        QCOMPARE(value, expected.toInt());
    } else if (kind == QLatin1String("float")) {
        float value = -1;
        QCOMPARE(DecoderFrame::decode_float(text, key, &value), found);
        QCOMPARE(value, expected.toFloat());
    } else {
        QString value;
        QCOMPARE(DecoderFrame::decode_string(text, key, &value), found);
        QCOMPARE(value, expected);
    }
}

void tst_DecoderFrame::absentTextLeavesValueUntouched()
{
    // The value is filled beforehand since the table above starts from an empty string and could
    // not show whether a failed read cleared it. Text keeps its old value on failure, while
    // numbers become 0.
    QString value = QStringLiteral("before");
    QVERIFY(!DecoderFrame::decode_string(QStringLiteral(" other: \"x\" "),
                                         QStringLiteral("decodername:"), &value));
    QCOMPARE(value, QStringLiteral("before"));
}

void tst_DecoderFrame::keyLimit_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("found");
    // The position is the index at which the key starts: 999999 is the last one accepted.
    QTest::newRow("just below the limit") << 999999 << true;
    QTest::newRow("at the limit") << 1000000 << false;
}

void tst_DecoderFrame::keyLimit()
{
    QFETCH(int, position);
    QFETCH(bool, found);
    // The blank after 42 is needed for the number to be accepted, so that the position alone
    // decides the result.
    const QString text = QString(position, u'x') + QStringLiteral("k: 42 ");
    float value = 0;
    QCOMPARE(DecoderFrame::decode_float(text, QStringLiteral("k:"), &value), found);
    QCOMPARE(value, found ? 42.0f : 0.0f);
}

void tst_DecoderFrame::capacityDropsTheRest()
{
    DecoderOutputNormaliser normaliser;
    // 1023 letters and a line end make 1024 characters with no run to shorten, so 2048 of them
    // give 2097152 characters, which must exceed the capacity.
    const QString line = QString(1023, u'y') + u'\n';
    for (int i = 0; i < 2048; ++i)
        normaliser.append(line);
    QVERIFY(normaliser.truncated());
    QCOMPARE(normaliser.text().size(), DecoderOutputNormaliser::defaultCapacity);
    // Clearing has to reset the truncated flag together with the text, so that the object can be
    // used again.
    normaliser.clear();
    QVERIFY(!normaliser.truncated());
    QVERIFY(normaliser.text().isEmpty());
}

// What a month file (XML 1.0) cannot hold and what a terminal would act on goes; the rest of
// the text, other languages and symbols included, stays.
void tst_DecoderFrame::printableText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The last character lies outside the 16-bit range and is stored as a surrogate pair; a
    // complete pair must pass, unlike the lone halves in the last row.
    QTest::newRow("plain") << QStringLiteral("Light Rain, 5\u00b0C \u00e4 \u96e8 \U0001F327")
                           << QStringLiteral("Light Rain, 5\u00b0C \u00e4 \u96e8 \U0001F327");
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01a" in
    // one piece would be the single character 0x1a.
    QTest::newRow("C0 controls and DEL") << QStringLiteral("R\x01"
                                                           "a\x02"
                                                           "i\x08"
                                                           "n\x7f\x0b\x0c")
                                         << QStringLiteral("Rain");
    // A tab is replaced by a blank rather than removed, which keeps the words apart.
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a b");
    QTest::newRow("colour sequence")
        << QStringLiteral("Rain\x1b[31;1mRed\x1b[0m") << QStringLiteral("RainRed");
    QTest::newRow("window title, ended by BEL") << QStringLiteral("a\x1b]0;owned\x07"
                                                                  "b")
                                                << QStringLiteral("ab");
    // The title sequence may end with ESC and a backslash instead of BEL; both characters of that
    // ending must go too.
    QTest::newRow("window title, ended by ST")
        << QStringLiteral("a\x1b]2;owned\x1b\\b") << QStringLiteral("ab");
    QTest::newRow("two-character escape") << QStringLiteral("a\x1b"
                                                            "cb")
                                          << QStringLiteral("ab");
    QTest::newRow("escape at the end") << QStringLiteral("ab\x1b") << QStringLiteral("ab");
    // A sequence that never reaches its final letter is removed up to the end of the text.
    QTest::newRow("unfinished sequence") << QStringLiteral("ab\x1b[12") << QStringLiteral("ab");
    // These controls are removed one at a time. U+009B can also open a terminal sequence, but the
    // "2J" after it stays as ordinary text.
    QTest::newRow("C1 controls") << QStringLiteral("a\u0085\u009b2Jb\u0090")
                                 << QStringLiteral("a2Jb");
    QTest::newRow("non-characters") << QStringLiteral("a\ufffeb\uffff") << QStringLiteral("ab");
    // Built from QChar values because a string literal may not name a surrogate by its code.
    QTest::newRow("lone surrogates")
        << QString(QChar(0xD800)) + QStringLiteral("a") + QString(QChar(0xDC00))
        << QStringLiteral("a");
}

void tst_DecoderFrame::printableText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DecoderFrame::printableText(input), expected);
}

QTEST_GUILESS_MAIN(tst_DecoderFrame)
#include "tst_DecoderFrame.moc"
