#include "ControllerStartUp.h"
#include "TestProfile.h"
#include "core/NivoController.h"
#include "core/ui/NivoActions.h"
#include "core/ui/WidgetUiHost.h"
#include "core/ui/preferences/PreferencesWindow.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <memory>

// The preferences window as a person opens and moves through it.
class tst_PreferencesWindow final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openedFromTheMenuOnce();
    void panesInTheirOrder();
    void keyboardMovesThroughThePanes();
    void frameRemembered();
    void lockTempDewCopiesAndLocks();

private:
    SettingsStore *settings() const { return SettingsStore::sharedInstance(); }
    std::unique_ptr<TestProfile> profile;
};

void tst_PreferencesWindow::init()
{
    profile = std::make_unique<TestProfile>();
}

void tst_PreferencesWindow::cleanup()
{
    profile.reset();
}

void tst_PreferencesWindow::openedFromTheMenuOnce()
{
    auto ui = std::make_unique<WidgetUiHost>();
    auto controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
    QAction *preferences = ui->actions()->action(NivoActions::Preferences);
    QVERIFY(preferences->isEnabled());
    preferences->trigger();
    PreferencesWindow *window = ui->preferencesWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    window->close();
    preferences->trigger();
    QCOMPARE(ui->preferencesWindow(), window);
    QVERIFY(window->isVisible());
    window->close();
    controller.reset();
    ui.reset();
}

void tst_PreferencesWindow::panesInTheirOrder()
{
    PreferencesWindow window(nullptr);
    QStringList titles;
    for (int row = 0; row < window.paneChooser()->count(); ++row)
        titles.append(window.paneChooser()->item(row)->text());
    QCOMPARE(titles, QStringList({"Locations", "Units", "Alerts", "E-mail & SMS", "Speech",
                                  "Dock & Floating window", "Colours & Graphs", "Web & FTP",
                                  "Imagery", "Custom alerts", "Advanced"}));
    for (PreferencesPane *pane : window.panes())
        QVERIFY2(!pane->accessibleName().isEmpty(), qPrintable(pane->objectName()));
}

void tst_PreferencesWindow::keyboardMovesThroughThePanes()
{
    PreferencesWindow window(nullptr);
    window.showPrefs();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *stack = window.findChild<QStackedWidget *>();
    window.paneChooser()->setFocus();
    QTest::keyClick(window.paneChooser(), Qt::Key_Down);
    QCOMPARE(stack->currentIndex(), 1);
    QTest::keyClick(&window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(stack->currentIndex(), 2);
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(stack->currentIndex(), window.paneChooser()->count() - 1);
}

void tst_PreferencesWindow::frameRemembered()
{
    const QRect frame(40, 50, 700, 520);
    {
        PreferencesWindow window(nullptr);
        window.showPrefs();
        window.setGeometry(frame);
        window.close();
    }
    PreferencesWindow again(nullptr);
    QCOMPARE(again.geometry().size(), frame.size());
    QCOMPARE(again.geometry().topLeft(), frame.topLeft());
}

void tst_PreferencesWindow::lockTempDewCopiesAndLocks()
{
    PreferencesWindow window(nullptr);
    window.showPrefs();
    PreferencesPane *units = window.pane(QStringLiteral("unitsPane"));
    QVERIFY(units);
    auto *temperature = units->findChild<QComboBox *>(QStringLiteral("temperatureUnitsMenu"));
    auto *dewpoint = units->findChild<QComboBox *>(QStringLiteral("dewpointUnitsMenu"));
    auto *lock = units->findChild<QCheckBox *>(QStringLiteral("lockTempDew"));
    QVERIFY(temperature && dewpoint && lock);
    QVERIFY(dewpoint->isEnabled());

    temperature->setCurrentIndex(1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("temperatureUnitsMenu")), 1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 0);

    lock->click();
    QVERIFY(settings()->boolForKey(QStringLiteral("lockTempDew")));
    QVERIFY(!dewpoint->isEnabled());
    QCOMPARE(dewpoint->currentIndex(), 1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 1);

    // While locked, the dew point follows every change of the temperature.
    temperature->setCurrentIndex(0);
    QCOMPARE(dewpoint->currentIndex(), 0);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 0);

    lock->click();
    QVERIFY(dewpoint->isEnabled());
    dewpoint->setCurrentIndex(1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("temperatureUnitsMenu")), 0);

    // Opened again on a locked profile: the menu shows the temperature's unit, disabled.
    settings()->setBool(true, QStringLiteral("lockTempDew"));
    PreferencesWindow reopened(nullptr);
    reopened.showPrefs();
    auto *dew2 = reopened.pane(QStringLiteral("unitsPane"))
                     ->findChild<QComboBox *>(QStringLiteral("dewpointUnitsMenu"));
    QVERIFY(!dew2->isEnabled());
    QCOMPARE(dew2->currentIndex(), 0);
}

QTEST_MAIN(tst_PreferencesWindow)
#include "tst_PreferencesWindow.moc"
