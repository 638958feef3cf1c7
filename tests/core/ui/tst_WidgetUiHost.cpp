/*
 * Checks how WidgetUiHost keeps the boot window, the log window and the Report a Problem item in
 * step with the log and the settings. Two tests run the whole start-up through NivoController; the
 * others need just the host, since it reacts to LogManager, the palette and SettingsStore by
 * itself. Each test declares its TestProfile ahead of the host and controller, so these are
 * destroyed first and never outlive the settings they use.
 */
#include "ControllerStartUp.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "core/AppServices.h"
#include "core/NivoController.h"
#include "core/ui/BootWindow.h"
#include "core/ui/LogWindow.h"
#include "core/ui/NivoActions.h"
#include "core/ui/WidgetUiHost.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

class tst_WidgetUiHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpShowsBootAndLogWindows();
    void logWindowStaysClosedWhenTheUserClosedIt();
    void logWindowFollowsTrimming();
    void freshProfileLogWindowIsReadable_data();
    void freshProfileLogWindowIsReadable();
    void reportAProblemFollowsItsAddress();
};

void tst_WidgetUiHost::startUpShowsBootAndLogWindows()
{
    TestProfile profile;
    WidgetUiHost ui;
    NivoController controller(&ui);
    int bootShownDuringStartUp = 0;
    // Connected before start-up because the progress is reported while it runs. A report counts
    // only if the boot window is visible at that very moment.
    connect(LogManager::sharedInstance(), &LogManager::bootProgress, this,
            [&] { bootShownDuringStartUp += ui.bootWindow()->isVisible() ? 1 : 0; });
    QVERIFY(runStartUp(&controller));
    // A loose lower bound, so start-up steps can be added or merged without changing the test.
    QVERIFY(bootShownDuringStartUp > 5);
    QCOMPARE(ui.bootWindow()->progress(), LogManager::sharedInstance()->bootProgressCount());
    QVERIFY(!ui.bootWindow()->isVisible());   // closed at the end of start-up
    QVERIFY(ui.logWindow()->isVisible());
    QCOMPARE(ui.logWindow()->text(), LogManager::sharedInstance()->logText());
    QVERIFY(SettingsStore::sharedInstance()->boolForKey(QStringLiteral("logWinOpen")));

    // The spy has to exist before NivoQuit(), which sends the signal during the call.
    QSignalSpy terminating(&controller, &NivoController::terminating);
    controller.NivoQuit();
    QCOMPARE(terminating.size(), 1);
    // Quitting is not closing: the log window reopens at the next start.
    QVERIFY(SettingsStore::sharedInstance()->boolForKey(QStringLiteral("logWinOpen")));
}

void tst_WidgetUiHost::logWindowStaysClosedWhenTheUserClosedIt()
{
    // Declared outside the block: both runs share this profile, and the second reads what the
    // first left behind.
    TestProfile profile;
    {
        WidgetUiHost ui;
        NivoController controller(&ui);
        QVERIFY(runStartUp(&controller));
        // Closing by hand is remembered, unlike the quit in the test above, which leaves
        // logWinOpen true.
        ui.logWindow()->close();
    }
    WidgetUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    QVERIFY(!ui.logWindow()->isVisible());
}

void tst_WidgetUiHost::logWindowFollowsTrimming()
{
    TestProfile profile;
    WidgetUiHost ui;
    // With its final digit each entry has 979 characters, so 130 entries bring 127,270 characters
    // to the log. The changing digit tells neighbouring entries apart.
    const QString chunk(978, u'y');
    for (int i = 0; i < 130; ++i)
        LogManager::sharedInstance()->do_log_entry(chunk + QString::number(i % 10));
    // Once the log drops its oldest text, a window that merely appended would still hold it and
    // the two texts would differ.
    QCOMPARE(ui.logWindow()->text(), LogManager::sharedInstance()->logText());
}

// The log window's colours: the desktop's (light or dark) unless the person chose the graphs'
// background (empty: never chosen), which then wins.
void tst_WidgetUiHost::freshProfileLogWindowIsReadable_data()
{
    QTest::addColumn<bool>("darkDesktop");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QColor>("base");   // invalid: the desktop's own
    QTest::addColumn<QColor>("text");
    // An empty background means that no colour is stored; an invalid QColor means that the
    // desktop's colour is expected.
    QTest::newRow("fresh profile") << false << QString() << QColor() << QColor();
    QTest::newRow("fresh profile, dark desktop") << true << QString() << QColor() << QColor();
    QTest::newRow("dark background chosen")
        << false << QStringLiteral("0.1") << QColor::fromRgbF(0.1f, 0.1f, 0.1f)
        << QColor(Qt::white);
    QTest::newRow("white chosen, dark desktop")
        << true << QStringLiteral("1.0") << QColor(Qt::white) << QColor(Qt::black);
}

void tst_WidgetUiHost::freshProfileLogWindowIsReadable()
{
    QFETCH(bool, darkDesktop);
    QFETCH(QString, background);
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    TestProfile profile;
    // The application palette is shared by the whole process, so the original is kept here and put
    // back before the next row runs.
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    dark.setColor(QPalette::Base, QColor(30, 30, 34));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    if (darkDesktop)
        QApplication::setPalette(dark);
    // The windows are made as main makes them: right after the shared services.
    AppServices::create();
    // Stored before the host is built, so the log window finds the choice at its creation. One
    // value goes to all three channels, so "0.1" gives a dark grey with white text and "1.0" gives
    // white with black text.
    if (!background.isEmpty()) {
        for (const char *channel : {"Red", "Green", "Blue"})
            SettingsStore::sharedInstance()->setObject(
                background, QStringLiteral("backgroundColour") + QLatin1String(channel));
    }
    WidgetUiHost ui;
    const QPalette palette = ui.logWindow()->textPalette();
    const QPalette &shown = darkDesktop ? dark : desktop;
    QCOMPARE(palette.color(QPalette::Base), base.isValid() ? base : shown.color(QPalette::Base));
    QCOMPARE(palette.color(QPalette::Text), text.isValid() ? text : shown.color(QPalette::Text));
    QApplication::setPalette(desktop);
    // The desktop turning dark later reaches a log window that follows it.
    if (background.isEmpty() && !darkDesktop) {
        QApplication::setPalette(dark);
        // Widgets learn of a new palette through events, so these have to run before the colour is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(ui.logWindow()->textPalette().color(QPalette::Base), QColor(30, 30, 34));
        QApplication::setPalette(desktop);
    }
}

// Help > Report a Problem writes to the address of the settings, and is in no menu without one.
void tst_WidgetUiHost::reportAProblemFollowsItsAddress()
{
    TestProfile profile;
    WidgetUiHost ui;
    QAction *report = ui.actions()->action(NivoActions::DebugDoReport);
    // Looks one level deep in the log window's menus and compares the action object itself, not
    // its text.
    const auto inHelpMenu = [&] {
        const QList<QAction *> items = ui.logWindow()->findChild<QMenuBar *>()->actions();
        for (QAction *item : items)
            if (item->menu() && item->menu()->actions().contains(report))
                return true;
        return false;
    };
    // The action stays in the menu's list even while hidden; what the address switches is its
    // visibility.
    QVERIFY(inHelpMenu());
    QVERIFY(!report->isVisible());
    QVERIFY(WidgetUiHost::problemReportMail().isEmpty());

    // Set while the program runs: the item appears at once, in every menu bar (one action).
    SettingsStore::sharedInstance()->setObject(QStringLiteral("help@example.org"),
                                               QStringLiteral("problemReportAddress"));
    QVERIFY(report->isVisible());
    // In a mailto URL the path is the recipient and the subject travels in the query.
    const QUrl mail = WidgetUiHost::problemReportMail();
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral("help@example.org"));
    QVERIFY(QUrlQuery(mail).queryItemValue(QStringLiteral("subject")).contains(u"problem"));

    // Emptying the address hides the item again without a restart.
    SettingsStore::sharedInstance()->setObject(QString(), QStringLiteral("problemReportAddress"));
    QVERIFY(!report->isVisible());
}

QTEST_MAIN(tst_WidgetUiHost)
#include "tst_WidgetUiHost.moc"
