#include "CommandRun.h"
#include "HistoryPlace.h"
#include "reports/ui/QueryDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// The query window over a real place's history: its range presets give the answers the query
// command gives for the same range, a date it cannot read is named, and a range without
// readings says so.
class tst_QueryDialog final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void presetsAnswerAsTheCommand_data();
    void presetsAnswerAsTheCommand();
    void unreadableDateIsNamed();
    void rangeWithoutReadingsSaysSo();

private:
    template <typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    const QDateTime now = HistoryPlace::local(2007, 3, 2, 1, 0);
    std::unique_ptr<HistoryPlace> history;
    std::unique_ptr<QueryDialog> window;
};

void tst_QueryDialog::init()
{
    history = std::make_unique<HistoryPlace>();
    // 400 days, each day warmer by a tenth of a degree, the pressure low in the middle.
    const QDateTime first = now.addDays(-400);
    QVERIFY(HistoryPlace::writeHistory(first, now, [first](const QDateTime &time) {
        const double days = double(first.secsTo(time)) / 86400.0;
        return HistoryPlace::measured(0.1 * days, 1000 + std::abs(days - 200) / 10);
    }));
    history->start(now);
    window = std::make_unique<QueryDialog>([this](int index) { return history->lookup(index); });
    window->doQuery();
}

void tst_QueryDialog::cleanup()
{
    window.reset();
    history.reset();
}

void tst_QueryDialog::presetsAnswerAsTheCommand_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("words");   // the command's words for the same question
    QTest::addColumn<int>("days");
    QTest::newRow("last day, highest temperature") << 0 << 0 << 0 << "highest temperature" << 1;
    QTest::newRow("7 days, lowest pressure") << 1 << 1 << 2 << "lowest pressure" << 7;
    QTest::newRow("30 days, average dew point") << 2 << 2 << 1 << "average dewpoint" << 30;
    QTest::newRow("365 days, total precipitation") << 3 << 3 << 0 << "total precipitation" << 365;
}

void tst_QueryDialog::presetsAnswerAsTheCommand()
{
    QFETCH(int, range);
    QFETCH(int, tab);
    QFETCH(int, quantity);
    QFETCH(QString, words);
    QFETCH(int, days);
    child<QTabWidget>("tabs")->setCurrentIndex(tab);
    const char *menus[] = {"maximumMenu", "minimumMenu", "averageMenu", "totalMenu"};
    child<QComboBox>(menus[tab])->setCurrentIndex(quantity);
    child<QComboBox>("dateMenu")->setCurrentIndex(range);
    QVERIFY(!child<QLineEdit>("fromDate")->isEnabled());
    QTest::mouseClick(child<QPushButton>("findButton"), Qt::LeftButton);
    const QString shown = window->answer();
    QVERIFY2(shown.contains(QStringLiteral(" for Testville over the above date range is ")),
             qPrintable(shown));

    NivoDataManager *place = history->place();
    const QDateTime from = place->getDateFromIndex(days * 96);
    const QDateTime to = place->getDateFromIndex(0);
    QStringList arguments = {QStringLiteral("query")};
    arguments << words.split(u' ') << QStringList{QStringLiteral("--location"), QStringLiteral("1"),
                                                  QStringLiteral("--from"),     isoText(from),
                                                  QStringLiteral("--to"),       isoText(to)};
    const QString command = runCommand(history->testProfile().path(), now, arguments).trimmed();
    QVERIFY2(shown.endsWith(u'\n' + command), qPrintable(shown + QStringLiteral(" / ") + command));
}

void tst_QueryDialog::unreadableDateIsNamed()
{
    child<QComboBox>("dateMenu")->setCurrentIndex(4);
    QLineEdit *from = child<QLineEdit>("fromDate");
    QVERIFY(from->isEnabled());
    from->setText(QStringLiteral("31-Foo-2026"));
    QTest::mouseClick(child<QPushButton>("findButton"), Qt::LeftButton);
    QVERIFY2(window->dateProblem().contains(QStringLiteral("\u201c31-Foo-2026\u201d")),
             qPrintable(window->dateProblem()));
    QVERIFY(window->answer().isEmpty());
    // What was typed stays, to be mended.
    QCOMPARE(from->text(), QStringLiteral("31-Foo-2026"));

    from->setText(QStringLiteral("3 days ago"));
    QTest::mouseClick(child<QPushButton>("findButton"), Qt::LeftButton);
    QVERIFY(window->dateProblem().isEmpty());
    QVERIFY(window->answer().contains(QStringLiteral("The highest temperature recorded")));
}

void tst_QueryDialog::rangeWithoutReadingsSaysSo()
{
    child<QComboBox>("dateMenu")->setCurrentIndex(4);
    child<QLineEdit>("fromDate")->setText(QStringLiteral("2004-01-01"));
    child<QLineEdit>("toDate")->setText(QStringLiteral("2004-02-01"));
    QTest::mouseClick(child<QPushButton>("findButton"), Qt::LeftButton);
    QVERIFY2(window->answer().endsWith(
                 QStringLiteral("No temperature was measured for Testville over the above date "
                                "range.")),
             qPrintable(window->answer()));
}

QTEST_MAIN(tst_QueryDialog)
#include "tst_QueryDialog.moc"
