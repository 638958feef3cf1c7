/*
 * Drives the export window through its own widgets against a month history written afresh for each
 * test. The helpers find widgets by object name and type dates into them, and the tests read back
 * the summary, button states, preview and written file. One test is a table of date ranges and
 * ticked items; the other follows a single export from preview to save sheet to alert. That test
 * then runs the program's command line on the same profile and compares the two outputs, so the
 * window and the command must agree on range, items and time.
 */
#include "CommandRun.h"
#include "HistoryPlace.h"
#include "reports/ui/DataExport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The export window over a real place's history: the summary and the buttons follow what is
// chosen, a date it cannot read is named, and the file it writes through its save sheet is the
// file the export command writes for the same choice.
class tst_DataExportWindow final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void summaryAndButtons_data();
    void summaryAndButtons();
    void fileIsTheCommandsFile();

private:
    // Gives null when the window has no child of that type and object name. The callers use the
    // result at once, so the names here must match those set in the window.
    template <typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Enters a date as a finished edit, so that the window acts on it.
    void typeDate(const char *field, const QString &text);

    // The moment the tests take as the present: the history ends here, the profile's clock starts
    // here and the command is given it too.
    const QDateTime now = HistoryPlace::local(2007, 3, 2, 1, 0);
    // Declared before the window, which looks places up in it through a lambda and so must be
    // destroyed first.
    std::unique_ptr<HistoryPlace> history;
    std::unique_ptr<DataExport> window;
};

// The month files have to be on disk before start(), which loads the place from them. Temperature
// is the hour of the day and pressure is 1000 plus the day of the month, so a row's values can be
// worked out from its time: 28 February 01:15 gives 1 degree and 1028 mB.
void tst_DataExportWindow::init()
{
    history = std::make_unique<HistoryPlace>();
    QVERIFY(HistoryPlace::writeHistory(now.addDays(-20), now, [](const QDateTime &time) {
        return HistoryPlace::measured(time.time().hour(), 1000 + time.date().day());
    }));
    history->start(now);
    // Only index 0 gives a place; the other indexes give null, as for locations not in use.
    window = std::make_unique<DataExport>([this](int index) { return history->lookup(index); });
    window->showExport();
}

// The window goes first because its lookup lambda reaches into the history.
void tst_DataExportWindow::cleanup()
{
    window.reset();
    history.reset();
}

void tst_DataExportWindow::typeDate(const char *field, const QString &text)
{
    QLineEdit *edit = child<QLineEdit>(field);
    edit->setText(text);
    // setText() does not emit editingFinished, which a person leaving the field would cause, so it
    // is emitted by hand.
    Q_EMIT edit->editingFinished();
}

void tst_DataExportWindow::summaryAndButtons_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("unticked");
    QTest::addColumn<QString>("summary");   // its start
    QTest::addColumn<bool>("enabled");
    // Readings come every 15 minutes, 96 a day, so the 24 hours from 01:00 to 01:00 count as 96
    // samples, not 97.
    QTest::newRow("yesterday to present")
        << "yesterday"
        << "present" << QStringList{}
        << "Export from 1 Mar 2007 01:00 to 2 Mar 2007 01:00 (96 samples) the following data:\n\n"
           "Time, conditions, temperature, dew point, wind speed, wind direction, pressure and "
           "precipitation.\n"
        << true;
    // Six of the eight boxes are cleared, leaving temperature and pressure; the list then starts
    // with a capital whichever item comes first.
    QTest::newRow("two items")
        << "yesterday"
        << "present" << QStringList{"dateCheckboxOutlet",          "conditionsCheckboxOutlet",
                                    "dewpointCheckboxOutlet",      "windspeedCheckboxOutlet",
                                    "winddirectionCheckboxOutlet", "precipitationCheckboxOutlet"}
        << "Export from 1 Mar 2007 01:00 to 2 Mar 2007 01:00 (96 samples) the following data:\n\n"
           "Temperature and pressure.\n"
        << true;
    QTest::newRow("nothing ticked")
        << "yesterday"
        << "present" << QStringList{"dateCheckboxOutlet",        "conditionsCheckboxOutlet",
                                    "temperatureCheckboxOutlet", "dewpointCheckboxOutlet",
                                    "windspeedCheckboxOutlet",   "winddirectionCheckboxOutlet",
                                    "pressureCheckboxOutlet",    "precipitationCheckboxOutlet"}
        << "Export from 1 Mar 2007 01:00 to 2 Mar 2007 01:00 (96 samples) the following data:\n"
           "None. Please select data to export.\n"
        << false;
    // Both dates can be read here and only their order is wrong, so no date problem is expected,
    // unlike in the next row.
    QTest::newRow("backwards") << "present"
                               << "yesterday" << QStringList{}
                               << "Can't export yet, date range is not sensible." << false;
    QTest::newRow("not a date") << "the Ides of March"
                                << "present" << QStringList{}
                                << "Can't export yet, date range is not sensible." << false;
}

void tst_DataExportWindow::summaryAndButtons()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, unticked);
    QFETCH(QString, summary);
    QFETCH(bool, enabled);
    typeDate("fromDateTextFieldOutlet", from);
    typeDate("toDateTextFieldOutlet", to);
    for (const QString &name : unticked)
        window->findChild<QCheckBox *>(name)->setChecked(false);
    // The text is compared whole, line breaks included.
    QCOMPARE(window->summary(), summary);
    QCOMPARE(child<QPushButton>("exportButton")->isEnabled(), enabled);
    QCOMPARE(child<QPushButton>("previewButton")->isEnabled(), enabled);
    if (from == QLatin1String("the Ides of March")) {
        QVERIFY2(window->dateProblem().contains(QStringLiteral("\u201cthe Ides of March\u201d")),
                 qPrintable(window->dateProblem()));
        // The unreadable text stays in the field, where it can be corrected.
        QCOMPARE(child<QLineEdit>("fromDateTextFieldOutlet")->text(), from);
    } else {
        QVERIFY(window->dateProblem().isEmpty());
    }
}

void tst_DataExportWindow::fileIsTheCommandsFile()
{
    // Three days back is 27 February 01:00, so the range crosses a month end and draws on two
    // month files.
    const QDateTime from = now.addDays(-3);
    typeDate("fromDateTextFieldOutlet", isoText(from));
    typeDate("toDateTextFieldOutlet", isoText(now));
    // Matches the command's item list further down, which leaves out the conditions; the two must
    // be changed together.
    child<QCheckBox>("conditionsCheckboxOutlet")->setChecked(false);
    QVERIFY(window->canExport());

    // The preview first: the same rows, with commas.
    QSignalSpy previewed(window.get(), &DataExport::previewReady);
    QTest::mouseClick(child<QPushButton>("previewButton"), Qt::LeftButton);
    // wait() needs a signal that arrives after it is called, so the preview has to be delivered
    // from the event loop and not during the click.
    QVERIFY(previewed.wait());
    QVERIFY(window->previewWindow()->isVisible());
    // With the conditions unticked the temperature comes straight after the time, and at 01:15 it
    // is the hour, 1.
    QVERIFY(window->previewText().contains(QStringLiteral("28-Feb-2007 at 01:15, 1.000, ")));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("window.txt"));
    QTest::mouseClick(child<QPushButton>("exportButton"), Qt::LeftButton);
    // The click returns with the sheet still open, so the test can go on to work it.
    auto *sheet = window->findChild<QFileDialog *>(QStringLiteral("exportSaveSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    QVERIFY(sheet->selectedFiles().value(0).endsWith(QStringLiteral(".txt")));
    QVERIFY(!sheet->selectedFiles().value(0).contains(u':'));
    // Set up before Save is clicked, so that the end of the export cannot be missed.
    QSignalSpy finished(window.get(), &DataExport::exportFinished);
    sheet->selectFile(path);
    // The buttons are looked up among the sheet's own widgets, which relies on Qt's widget dialog
    // and not a native panel.
    auto *buttons = sheet->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    QVERIFY(finished.wait());
    QCOMPARE(finished.first().at(0).toBool(), true);
    auto *alert = window->findChild<QMessageBox *>(QStringLiteral("exportAlert"));
    QVERIFY(alert);
    QCOMPARE(alert->text(), QStringLiteral("Data exported successfully."));
    alert->button(QMessageBox::Ok)->click();
    // The window closes itself once the success alert is acknowledged.
    QTRY_VERIFY(!window->isVisible());

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString windowText = QString::fromUtf8(written.readAll());
    // A failed command yields a text in brackets instead of output, which the check of its first
    // words below turns into a test failure.
    const QString commandText =
        runCommand(history->testProfile().path(), now,
                   {QStringLiteral("export"), QStringLiteral("--from"), isoText(from),
                    QStringLiteral("--to"), isoText(now), QStringLiteral("--locations"),
                    QStringLiteral("1"), QStringLiteral("--items"),
                    QStringLiteral("time,temperature,dewpoint,windspeed,winddirection,pressure,"
                                   "precipitation")});
    // The first line says when each was made; the command's clock runs on from the same start.
    const qsizetype firstLine = windowText.indexOf(u'\n');
    // The prefix stops after the minute, leaving the seconds free to differ.
    QVERIFY(windowText.startsWith(QStringLiteral("Nivo Data Export created at 01:00:")));
    QVERIFY(commandText.startsWith(QStringLiteral("Nivo Data Export created at 01:00:")));
    // Three days at 96 readings make 288 rows; the lower bound leaves room at the ends while
    // ruling out two empty exports that happen to match.
    QVERIFY(windowText.count(u'\n') > 280);
    QCOMPARE(windowText.mid(firstLine), commandText.mid(commandText.indexOf(u'\n')));
}

QTEST_MAIN(tst_DataExportWindow)
#include "tst_DataExportWindow.moc"
