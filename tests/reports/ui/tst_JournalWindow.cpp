/*
 * Works the journal window through its widgets, with the clock started at 2 March 2007 01:00, and
 * checks the entry list, the text and the web page made from the journal. The journal is a shared
 * instance that outlives any one window, so the tests take care to drop it between runs and after
 * the window that uses it. A restart replaces both window and journal but keeps the profile, which
 * means that whatever shows afterwards has been read back. Widget pointers taken before a restart
 * must be looked up again after it.
 */
#include "HistoryPlace.h"
#include "reports/Journal.h"
#include "reports/ui/JournalWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The journal window as a person uses it: typing starts an entry, entries are back-dated and
// deleted, and all of it is there again after a restart, text of any kind as it was typed.
class tst_JournalWindow final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void emptyJournalSaysSo();
    void backDatingAndDeletionSurviveARestart();
    void unreadableBackDateIsNamed();
    void anyTextAsTyped_data();
    void anyTextAsTyped();

private:
    // Searches the current window, so a pointer from it is good only until the next restart or
    // cleanup.
    template <typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    void open();
    // Closes the window and the journal as a quit does, then opens them again.
    void restart();
    // The times shown in the list, top row first.
    QStringList entries() const;
    void backDate(const QString &text);

    std::unique_ptr<HistoryPlace> history;
    std::unique_ptr<JournalWindow> window;
};

// The place and its clock are set up before the shared journal is first asked for in open().
void tst_JournalWindow::init()
{
    history = std::make_unique<HistoryPlace>();
    history->start(HistoryPlace::local(2007, 3, 2, 1, 0));
    open();
}

// Taken down in order of use: the window holds the journal, and the profile stays until both are
// gone. Without the journal's reset its entries would carry over into the next test.
void tst_JournalWindow::cleanup()
{
    window.reset();
    Journal::resetSharedInstance();
    history.reset();
}

void tst_JournalWindow::open()
{
    window = std::make_unique<JournalWindow>(Journal::sharedInstance());
    window->showJournal();
}

// The journal is told to quit while it still exists, and is dropped only after the window that was
// given it. The history is left alone, so the new journal opens on the same profile.
void tst_JournalWindow::restart()
{
    window->close();
    Journal::sharedInstance()->doQuit();
    window.reset();
    Journal::resetSharedInstance();
    open();
}

QStringList tst_JournalWindow::entries() const
{
    QStringList times;
    const QListWidget *list = child<QListWidget>("entryBrowser");
    for (int row = 0; row < list->count(); ++row)
        times << list->item(row)->text();
    return times;
}

// Leaves the sheet closed for a date that can be read and open for one that cannot; the callers
// check which. A failed check in here returns only from this helper, so the caller carries on with
// the failure recorded.
void tst_JournalWindow::backDate(const QString &text)
{
    QTest::mouseClick(child<QPushButton>("retroEntryButton"), Qt::LeftButton);
    QDialog *sheet = window->dateSheet();
    QVERIFY(sheet->isVisible());
    window->dateSheetField()->setText(text);
    window->retroDate();
}

void tst_JournalWindow::emptyJournalSaysSo()
{
    QLabel *note = child<QLabel>("emptyNote");
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("No journal entries yet"));
    QCOMPARE(Journal::sharedInstance()->generateHTMLForLocation(0),
             QStringLiteral("No journal entries yet"));
    // Typing into an empty journal starts an entry, which is what takes the note away.
    QTest::keyClicks(child<QPlainTextEdit>("journalText"), QStringLiteral("Snow"));
    QVERIFY(!note->isVisible());
}

void tst_JournalWindow::backDatingAndDeletionSurviveARestart()
{
    QPlainTextEdit *text = child<QPlainTextEdit>("journalText");
    QTest::keyClicks(text, QStringLiteral("first"));
    QCOMPARE(text->toPlainText(), QStringLiteral("first"));
    QCOMPARE(entries(), QStringList{QStringLiteral("02-Mar-2007, 01:00")});
    QTest::mouseClick(child<QPushButton>("newEntryButton"), Qt::LeftButton);
    QTest::keyClicks(text, QStringLiteral("second"));
    // The back-dated entry becomes the one being edited, so the typing that follows goes into it
    // and not into "second".
    backDate(QStringLiteral("01-Mar-2007, 09:00"));
    QVERIFY(!window->dateSheet()->isVisible());
    QTest::keyClicks(text, QStringLiteral("older"));
    // Newest first; of the two entries at 01:00 the one made later stands on top, as the next
    // check of row 0 shows.
    QCOMPARE(entries(), (QStringList{QStringLiteral("02-Mar-2007, 01:00"),
                                     QStringLiteral("02-Mar-2007, 01:00"),
                                     QStringLiteral("01-Mar-2007, 09:00")}));

    // The newest entry ("second") is chosen and deleted, after the check.
    child<QListWidget>("entryBrowser")->setCurrentRow(0);
    QCOMPARE(text->toPlainText(), QStringLiteral("second"));
    QPushButton *remove = child<QPushButton>("deleteButton");
    QVERIFY(remove->isEnabled());
    // The confirmation is modal and holds up the click below until it is answered. The timer is
    // therefore set beforehand and fires inside the box's own event loop.
    QTimer::singleShot(0, this, [] {
        auto *check = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(check);
        QVERIFY(check->text().contains(QStringLiteral("'02-Mar-2007, 01:00'")));
        check->buttons().first()->click();   // Yes
    });
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(entries(), (QStringList{QStringLiteral("02-Mar-2007, 01:00"),
                                     QStringLiteral("01-Mar-2007, 09:00")}));
    QVERIFY(!remove->isEnabled());

    // Up to here the text pointer belonged to the old window, so the widgets are looked up afresh
    // from now on.
    restart();
    QCOMPARE(entries(), (QStringList{QStringLiteral("02-Mar-2007, 01:00"),
                                     QStringLiteral("01-Mar-2007, 09:00")}));
    child<QListWidget>("entryBrowser")->setCurrentRow(0);
    QCOMPARE(child<QPlainTextEdit>("journalText")->toPlainText(), QStringLiteral("first"));
    child<QListWidget>("entryBrowser")->setCurrentRow(1);
    QCOMPARE(child<QPlainTextEdit>("journalText")->toPlainText(), QStringLiteral("older"));
}

void tst_JournalWindow::unreadableBackDateIsNamed()
{
    backDate(QStringLiteral("the day after Foo"));
    QVERIFY(window->dateSheet()->isVisible());
    QVERIFY2(
        window->dateSheetError()->text().contains(QStringLiteral("\u201cthe day after Foo\u201d")),
        qPrintable(window->dateSheetError()->text()));
    QCOMPARE(window->dateSheetField()->text(), QStringLiteral("the day after Foo"));
    // A date that cannot be read must not leave a new entry behind.
    QVERIFY(entries().isEmpty());
    window->dateSheet()->reject();
}

void tst_JournalWindow::anyTextAsTyped_data()
{
    QTest::addColumn<QString>("note");
    // Holds tags, an ampersand already written as an entity, and a line break, so that unescaping
    // or escaping twice would show.
    QTest::newRow("markup") << QStringLiteral("<b>bold?</b> &amp; <script>x()</script>\n<i>");
    QTest::newRow("emoji and accents") << QStringLiteral(
        "Snow \u2744\ufe0f \U0001F328 and a \u00e9t\u00e9 day \u2014 -12 \u00b0C");
    // Each line carries the length so far, making it distinct: the first says 0 and is 44
    // characters long, so the second says 44. A lost or repeated piece would then show in the
    // comparison.
    QString big;
    while (big.size() < 100 * 1024)
        big += QStringLiteral("Line %1 of a long note, with <tags> & signs.\n").arg(big.size());
    QTest::newRow("100 KB") << big;
}

void tst_JournalWindow::anyTextAsTyped()
{
    QFETCH(QString, note);
    QPlainTextEdit *text = child<QPlainTextEdit>("journalText");
    // The whole text arrives in one change, not key by key, and must still start an entry.
    text->setPlainText(note);
    QCOMPARE(Journal::sharedInstance()->text(), note);
    restart();
    child<QListWidget>("entryBrowser")->setCurrentRow(0);
    QCOMPARE(child<QPlainTextEdit>("journalText")->toPlainText(), note);
    // On the web page as text, never as markup.
    const QString html = Journal::sharedInstance()->generateHTMLForLocation(0);
    // The script tag lies beyond the 20 characters compared next, so it gets a check of its own.
    QVERIFY(!html.contains(QStringLiteral("<script>")));
    // Escaping comes before the line breaks are put in, or the break tags would be escaped as
    // well. In the emoji row the 20 characters end just after the accented word, so the cut does
    // not split the emoji's two code units.
    QVERIFY(html.contains(note.left(20).toHtmlEscaped().replace(u'\n', QStringLiteral("<BR>"))));
}

QTEST_MAIN(tst_JournalWindow)
#include "tst_JournalWindow.moc"
