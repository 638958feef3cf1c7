#include "ControllerStartUp.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "core/AppServices.h"
#include "core/NivoController.h"
#include "core/ui/BootWindow.h"
#include "core/ui/LogWindow.h"
#include "core/ui/WidgetUiHost.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

class tst_WidgetUiHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpShowsBootAndLogWindows();
    void logWindowStaysClosedWhenTheUserClosedIt();
    void logWindowFollowsTrimming();
    void freshProfileLogWindowIsReadable_data();
    void freshProfileLogWindowIsReadable();
};

void tst_WidgetUiHost::startUpShowsBootAndLogWindows()
{
    TestProfile profile;
    WidgetUiHost ui;
    NivoController controller(&ui);
    int bootShownDuringStartUp = 0;
    connect(LogManager::sharedInstance(), &LogManager::bootProgress, this,
            [&] { bootShownDuringStartUp += ui.bootWindow()->isVisible() ? 1 : 0; });
    QVERIFY(runStartUp(&controller));
    QVERIFY(bootShownDuringStartUp > 5);
    QCOMPARE(ui.bootWindow()->progress(), LogManager::sharedInstance()->bootProgressCount());
    QVERIFY(!ui.bootWindow()->isVisible());   // closed at the end of start-up
    QVERIFY(ui.logWindow()->isVisible());
    QCOMPARE(ui.logWindow()->text(), LogManager::sharedInstance()->logText());
    QVERIFY(SettingsStore::sharedInstance()->boolForKey(QStringLiteral("logWinOpen")));

    QSignalSpy terminating(&controller, &NivoController::terminating);
    controller.NivoQuit();
    QCOMPARE(terminating.size(), 1);
    // Quitting is not closing: the log window reopens at the next start.
    QVERIFY(SettingsStore::sharedInstance()->boolForKey(QStringLiteral("logWinOpen")));
}

void tst_WidgetUiHost::logWindowStaysClosedWhenTheUserClosedIt()
{
    TestProfile profile;
    {
        WidgetUiHost ui;
        NivoController controller(&ui);
        QVERIFY(runStartUp(&controller));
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
    const QString chunk(978, u'y');
    for (int i = 0; i < 130; ++i)
        LogManager::sharedInstance()->do_log_entry(chunk + QString::number(i % 10));
    QCOMPARE(ui.logWindow()->text(), LogManager::sharedInstance()->logText());
}

// Background setting (empty: the registered default) and the colours the log text shows in.
void tst_WidgetUiHost::freshProfileLogWindowIsReadable_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("fresh profile") << QString() << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("dark background")
        << QStringLiteral("0.1") << QColor::fromRgbF(0.1f, 0.1f, 0.1f) << QColor(Qt::white);
}

void tst_WidgetUiHost::freshProfileLogWindowIsReadable()
{
    QFETCH(QString, background);
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    TestProfile profile;
    // The windows are made as main makes them: right after the shared services.
    AppServices::create();
    if (!background.isEmpty()) {
        for (const char *channel : {"Red", "Green", "Blue"})
            SettingsStore::sharedInstance()->setObject(
                background, QStringLiteral("backgroundColour") + QLatin1String(channel));
    }
    WidgetUiHost ui;
    const QPalette palette = ui.logWindow()->textPalette();
    QCOMPARE(palette.color(QPalette::Base), base);
    QCOMPARE(palette.color(QPalette::Text), text);
}

QTEST_MAIN(tst_WidgetUiHost)
#include "tst_WidgetUiHost.moc"
