#include "HistoryPlace.h"
#include "TestReadings.h"
#include "reports/StatsManager.h"
#include "reports/ui/StatsWindow.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {
QList<QTextTable *> tablesOf(QTextDocument *document)
{
    QList<QTextTable *> tables;
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    }
    return tables;
}

QString cell(QTextTable *table, int row, int column)
{
    const QTextTableCell found = table->cellAt(row, column);
    QTextCursor cursor = found.firstCursorPosition();
    cursor.setPosition(found.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}
}   // namespace

// The statistics window over a real place's history: the tables are tables, a new reading's
// record shows at once, and the reader keeps their place in the text.
class tst_StatsWindow final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void monthTablesAreTables();
    void newRecordKeepsTheReadersPlace();
    void openStateIsRemembered();

private:
    std::unique_ptr<HistoryPlace> history;
    std::unique_ptr<StatsManager> stats;
    std::unique_ptr<StatsWindow> window;
    QObject owner;
};

void tst_StatsWindow::init()
{
    history = std::make_unique<HistoryPlace>();
    const QDateTime now = HistoryPlace::local(2007, 3, 2, 1, 0);
    // Two years of 3 degrees from 1 March 2005, a 5-degree day at the end of last month.
    QVERIFY(
        HistoryPlace::writeHistory(HistoryPlace::local(2005, 3, 1), now, [](const QDateTime &time) {
            return HistoryPlace::measured(time.date() == QDate(2007, 2, 27) ? 5 : 3);
        }));
    history->start(now);
    stats = std::make_unique<StatsManager>();
    stats->setDataManagers(&owner, [this](int index) { return history->lookup(index); });
    window = std::make_unique<StatsWindow>(stats.get());
    window->resize(700, 500);
}

void tst_StatsWindow::cleanup()
{
    window.reset();
    stats.reset();
    history.reset();
}

void tst_StatsWindow::monthTablesAreTables()
{
    window->showStats();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QList<QTextTable *> tables = tablesOf(window->textView()->document());
    // Temperature, dew point, wind speed, windchill, wind direction, pressure and precipitation
    // over the last days, then twelve month tables.
    QCOMPARE(tables.size(), 19);
    QTextTable *temperature = tables.at(0);
    QCOMPARE(temperature->rows(), 4);
    QCOMPARE(temperature->columns(), 4);
    QCOMPARE(cell(temperature, 0, 1), QStringLiteral("28 days"));
    QCOMPARE(cell(temperature, 1, 0), QStringLiteral("Maximum"));
    QCOMPARE(cell(temperature, 1, 1), QStringLiteral("5.0"));
    QCOMPARE(cell(temperature, 2, 3), QStringLiteral("3.0"));

    QTextTable *maxima = tables.at(7);
    QCOMPARE(maxima->columns(), 13);
    QCOMPARE(maxima->rows(), 4);   // the month names, 2007, 2006, 2005
    QCOMPARE(cell(maxima, 0, 1), QStringLiteral("Jan"));
    QCOMPARE(cell(maxima, 0, 12), QStringLiteral("Dec"));
    QCOMPARE(cell(maxima, 1, 0), QStringLiteral("2007"));
    QCOMPARE(cell(maxima, 1, 2), QStringLiteral("5.0"));
    QCOMPARE(cell(maxima, 1, 4), QStringLiteral("N/A"));
    QCOMPARE(cell(maxima, 3, 0), QStringLiteral("2005"));
    QCOMPARE(cell(maxima, 3, 2), QStringLiteral("N/A"));
    QCOMPARE(cell(maxima, 3, 3), QStringLiteral("3.0"));
    // The text around the tables is the statistics text.
    const QString shown = window->textView()->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("Highest recorded temperature: 5.0")));
    QVERIFY(shown.contains(QStringLiteral("Testville")));
}

void tst_StatsWindow::newRecordKeepsTheReadersPlace()
{
    window->showStats();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QScrollBar *bar = window->textView()->verticalScrollBar();
    QVERIFY(bar->maximum() > 200);
    const int place = bar->maximum() / 2;
    bar->setValue(place);

    // A hot reading in the current slot, then the rebuild that follows every reading.
    history->place()->insert(
        measuredReading(31.5f, 20, 31.5f, 50, 1010, 10, 200, 0, QStringLiteral("Hot")), {}, false);
    stats->doStats();
    QVERIFY(window->textView()->toPlainText().contains(
        QStringLiteral("Highest recorded temperature: 31.5")));
    QCOMPARE(bar->value(), place);
}

void tst_StatsWindow::openStateIsRemembered()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    window->showStats();
    QVERIFY(settings->boolForKey(QStringLiteral("StatsWinOpen")));
    window->close();
    QVERIFY(!settings->boolForKey(QStringLiteral("StatsWinOpen")));
}

QTEST_MAIN(tst_StatsWindow)
#include "tst_StatsWindow.moc"
