/*
 * Exercises PreferencesWindow the way a user would: opening it from the menu, moving through its
 * panes, closing and reopening it, and locking the dew point unit to the temperature unit. Most
 * tests build the window alone with a null parent; the first goes through the host, the controller
 * and a full start-up. The link between one window and the next is the shared SettingsStore, so a
 * later window in the same test sees what an earlier one saved. init() must run before a window is
 * built, because it sets up the profile and its defaults.
 */
#include "ControllerStartUp.h"
#include "TestProfile.h"
#include "core/NivoController.h"
#include "core/ui/NivoActions.h"
#include "core/ui/WidgetUiHost.h"
#include "core/ui/preferences/PreferencesWindow.h"
#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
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
    void everyControlIsNamed();

private:
    // Asks for the shared store at each call, so no pointer from one test's profile is carried
    // into the next.
    SettingsStore *settings() const { return SettingsStore::sharedInstance(); }
    // Lives from init() to cleanup(), so that tests do not see each other's settings.
    std::unique_ptr<TestProfile> profile;
};

void tst_PreferencesWindow::init()
{
    // Set before the profile and the windows exist, so code that reads the variable while they are
    // built already finds it. It belongs to the process and cleanup() leaves it set.
    qputenv("NIVO_SECRET_STORE", "file");
    profile = std::make_unique<TestProfile>();
    // Most tests here never call runStartUp(), so the defaults are registered by hand.
    TestProfile::registerDefaults();
}

void tst_PreferencesWindow::cleanup()
{
    // The windows are locals of the test functions, so they are already destroyed when the profile
    // goes.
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
    // The same pointer must come back: closing hides the window, and the next trigger shows that
    // object again instead of building a second one.
    QCOMPARE(ui->preferencesWindow(), window);
    QVERIFY(window->isVisible());
    window->close();
    // The controller holds a plain pointer to the host, so it goes first.
    controller.reset();
    ui.reset();
}

void tst_PreferencesWindow::panesInTheirOrder()
{
    PreferencesWindow window(nullptr);
    QStringList titles;
    // Titles are read from the chooser row by row, so a missing, added or swapped pane fails the
    // comparison.
    for (int row = 0; row < window.paneChooser()->count(); ++row)
        titles.append(window.paneChooser()->item(row)->text());
    QCOMPARE(titles, QStringList({"Locations", "Units", "Alerts", "E-mail & SMS", "Speech",
                                  "Dock & Floating window", "Colours & Graphs", "Web & FTP",
                                  "Imagery", "Custom alerts", "MQTT & Home Assistant",
                                  "Weather networks", "Advanced"}));
    for (PreferencesPane *pane : window.panes())
        QVERIFY2(!pane->accessibleName().isEmpty(), qPrintable(pane->objectName()));
}

void tst_PreferencesWindow::keyboardMovesThroughThePanes()
{
    PreferencesWindow window(nullptr);
    window.showPrefs();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The stack's index tells which pane is really shown, not merely which row is selected in the
    // chooser.
    auto *stack = window.findChild<QStackedWidget *>();
    window.paneChooser()->setFocus();
    QTest::keyClick(window.paneChooser(), Qt::Key_Down);
    QCOMPARE(stack->currentIndex(), 1);
    // Sent to the window rather than the chooser, so the key has to work for the window as a
    // whole.
    QTest::keyClick(&window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(stack->currentIndex(), 2);
    // From index 2 the three steps go to 1, to 0, and then round to the last pane, which is 12
    // with the thirteen panes listed above.
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(stack->currentIndex(), window.paneChooser()->count() - 1);
}

void tst_PreferencesWindow::frameRemembered()
{
    const QRect frame(40, 50, 700, 520);
    {
        // The inner block destroys this window before the next is built, so the frame can come
        // back only from what was stored.
        PreferencesWindow window(nullptr);
        window.showPrefs();
        window.setGeometry(frame);
        window.close();
    }
    PreferencesWindow again(nullptr);
    // The second window is never shown, so its constructor alone must restore the frame.
    QCOMPARE(again.geometry().size(), frame.size());
    QCOMPARE(again.geometry().topLeft(), frame.topLeft());
}

void tst_PreferencesWindow::lockTempDewCopiesAndLocks()
{
    PreferencesWindow window(nullptr);
    window.showPrefs();
    PreferencesPane *units = window.pane(QStringLiteral("unitsPane"));
    QVERIFY(units);
    // The two menus and the check box carry the same names as the settings they write, which is
    // why these strings return as keys below.
    auto *temperature = units->findChild<QComboBox *>(QStringLiteral("temperatureUnitsMenu"));
    auto *dewpoint = units->findChild<QComboBox *>(QStringLiteral("dewpointUnitsMenu"));
    auto *lock = units->findChild<QCheckBox *>(QStringLiteral("lockTempDew"));
    QVERIFY(temperature && dewpoint && lock);
    QVERIFY(dewpoint->isEnabled());

    // setCurrentIndex() signals a change just as a user's choice does, but only when the index
    // really differs. Here temperature goes from 0 to 1 while the dew point stays at 0.
    temperature->setCurrentIndex(1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("temperatureUnitsMenu")), 1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 0);

    // Locking copies the temperature's 1 over the dew point's 0, in the menu and in the store, and
    // disables the dew point menu.
    lock->click();
    QVERIFY(settings()->boolForKey(QStringLiteral("lockTempDew")));
    QVERIFY(!dewpoint->isEnabled());
    QCOMPARE(dewpoint->currentIndex(), 1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 1);

    // While locked, the dew point follows every change of the temperature.
    temperature->setCurrentIndex(0);
    QCOMPARE(dewpoint->currentIndex(), 0);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 0);

    // Unlocking gives the menu back; setting the dew point to 1 must then leave the temperature at
    // 0.
    lock->click();
    QVERIFY(dewpoint->isEnabled());
    dewpoint->setCurrentIndex(1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("dewpointUnitsMenu")), 1);
    QCOMPARE(settings()->integerForKey(QStringLiteral("temperatureUnitsMenu")), 0);

    // Opened again on a locked profile: the menu shows the temperature's unit, disabled.
    settings()->setBool(true, QStringLiteral("lockTempDew"));
    // The store now holds dew point 1, temperature 0 and the lock, set without a click. The new
    // window must therefore apply the lock itself and show 0.
    PreferencesWindow reopened(nullptr);
    reopened.showPrefs();
    auto *dew2 = reopened.pane(QStringLiteral("unitsPane"))
                     ->findChild<QComboBox *>(QStringLiteral("dewpointUnitsMenu"));
    QVERIFY(!dew2->isEnabled());
    QCOMPARE(dew2->currentIndex(), 0);
}

// What a screen reader says of each control: its own text, its accessible name, or the label
// that names it.
void tst_PreferencesWindow::everyControlIsNamed()
{
    PreferencesWindow window(nullptr);
    window.showPrefs();
    // Collected over the whole window before the walk, so a label counts wherever it sits relative
    // to its control.
    QSet<const QWidget *> labelled;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (label->buddy())
            labelled.insert(label->buddy());
    }
    int controls = 0;
    for (PreferencesPane *pane : window.panes()) {
        for (QWidget *control : pane->findChildren<QWidget *>()) {
            const bool input =
                qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control) ||
                qobject_cast<QAbstractSpinBox *>(control) ||
                qobject_cast<QAbstractSlider *>(control) || qobject_cast<QPlainTextEdit *>(control);
            auto *button = qobject_cast<QAbstractButton *>(control);
            if (!input && !button)
                continue;
            if (control->parentWidget() &&
                qobject_cast<QAbstractSpinBox *>(control->parentWidget()))
                continue;   // a spin box's own line edit
            if (qobject_cast<QComboBox *>(control->parentWidget()) ||
                qobject_cast<QTabBar *>(control->parentWidget()) ||
                qobject_cast<QScrollBar *>(control))
                continue;   // the parts Qt names itself
            ++controls;
            // text() returns a copy, so dropping the access key mark leaves the button itself
            // unchanged.
            const QString text = button ? button->text().remove(u'&') : QString();
            const bool named = !control->accessibleName().isEmpty() || labelled.contains(control);
            // "Choose…" alone does not say what is chosen, so such a button needs an accessible
            // name or a label.
            QVERIFY2(named || (!text.isEmpty() && text != QStringLiteral("Choose…")),
                     qPrintable(pane->objectName() + u'/' + control->objectName() + u' ' + text +
                                u' ' + QString::fromLatin1(control->metaObject()->className()) +
                                u' ' + control->parentWidget()->metaObject()->className()));
        }
    }
    // Without a lower bound the test would also pass if the walk found no controls.
    QVERIFY(controls > 100);
}

// The class is defined in a .cpp file, so the code moc makes for Q_OBJECT has to be included after
// it.
QTEST_MAIN(tst_PreferencesWindow)
#include "tst_PreferencesWindow.moc"
