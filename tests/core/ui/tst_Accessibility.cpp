#include "ControllerStartUp.h"
#include "TestProfile.h"
#include "TestReadings.h"
#include "core/NivoController.h"
#include "core/ui/AccessibleNames.h"
#include "core/ui/NivoActions.h"
#include "core/ui/WidgetUiHost.h"
#include "datastore/NivoDataManager.h"
#include "presentation/ui/GraphWindow.h"
#include "presentation/ui/PresentationWindows.h"
#include "settings/SettingsStore.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// What a screen reader finds in the running program: walked through Qt's accessibility tree,
// as the bridge to AT-SPI hands it on. The weather is there as text and every control has a
// name.
class tst_Accessibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theWeatherIsReadAndEveryControlNamed();
    void everyMenuLetterIsUniqueInItsMenu();
};

namespace {
struct Found
{
    QStringList texts;     // every name, description and value
    QStringList unnamed;   // controls without a name
};

bool isControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

void walk(QAccessibleInterface *node, Found *found, int depth = 0)
{
    if (!node || !node->isValid() || depth > 40)
        return;
    const QString name = node->text(QAccessible::Name);
    for (const QAccessible::Text kind :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        const QString text = node->text(kind);
        if (!text.isEmpty())
            found->texts.append(text);
    }
    // Controls hidden with their window are not read; the ones on screen must be named.
    if (isControlRole(node->role()) && !node->state().invisible && name.trimmed().isEmpty()) {
        QObject *object = node->object();
        found->unnamed.append(QStringLiteral("%1 %2 in %3")
                                  .arg(object ? object->metaObject()->className() : "?",
                                       object ? object->objectName() : QString(),
                                       object && object->isWidgetType()
                                           ? static_cast<QWidget *>(object)->window()->objectName()
                                           : QString()));
    }
    for (int k = 0; k < node->childCount(); ++k)
        walk(node->child(k), found, depth + 1);
}
}   // namespace

void tst_Accessibility::theWeatherIsReadAndEveryControlNamed()
{
    TestProfile profile;
    SettingsStore::sharedInstance()->setInteger(1, QStringLiteral("floaterLocation"));
    WidgetUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    NivoDataManager *place = controller.get_Nivodatamanager(0);
    QVERIFY(place);
    place->insert(measuredReading(12.3f, 3.4f, 11.0f, 54.0f, 1012.4f, 10.0f, 225.0f, 0.5f,
                                  QStringLiteral("Light Rain")),
                  {}, false);
    ui.showCC();
    ui.showFloater();
    controller.force_redraw();
    QCoreApplication::processEvents();

    Found found;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            walk(QAccessible::queryAccessibleInterface(window), &found);
    const QString all = found.texts.join(u'\n');
    QVERIFY2(found.unnamed.isEmpty(), qPrintable(found.unnamed.join(u'\n')));
    // The key views (panel and Current Conditions window) read the values as shown.
    QVERIFY2(all.contains(QStringLiteral("Temperature 12.3\u00b0C")), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("Pressure 1012.4 mBar")));
    // The floating window: the place and its temperature.
    const QString name = SettingsStore::sharedInstance()->stringForKey(QStringLiteral("Location1"));
    QVERIFY2(all.contains(name + QStringLiteral(", 12.3\u00b0C")), qPrintable(all));
    // The compass: the wind's bearing.
    QVERIFY(all.contains(QStringLiteral("wind from 225\u00b0")));
    // A graph: its title, the period and the latest value.
    GraphWindow *temperature = ui.presentationWindows()->graphWindow(SelectorTemperature);
    QVERIFY(temperature->isVisible());
    QVERIFY(all.contains(QStringLiteral("Temperature (\u00b0C)")));
    QVERIFY2(all.contains(QRegularExpression(QStringLiteral("From .* to .*\\. Latest: .*: 12\\.3"
                                                            "\u00b0C"))),
             qPrintable(all));
    controller.NivoQuit();
}

// Within a menu each item's underlined letter picks one item, and the menu bar's letters one
// menu.
void tst_Accessibility::everyMenuLetterIsUniqueInItsMenu()
{
    TestProfile profile;
    NivoActions actions;
    QWidget window;
    QMenuBar *bar = actions.buildMenuBar(&window);
    QList<QMenu *> menus;
    QStringList problems;
    const auto check = [&](const QString &where, const QList<QAction *> &items) {
        QMap<QString, QString> taken;
        for (const QAction *action : items) {
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            const QKeySequence letter = QKeySequence::mnemonic(action->text());
            if (letter.isEmpty()) {
                problems << where + QStringLiteral(": no letter for ") + action->text();
                continue;
            }
            const QString key = letter.toString();
            if (taken.contains(key))
                problems << where + QStringLiteral(": ") + taken[key] + QStringLiteral(" and ") +
                                action->text();
            taken.insert(key, action->text());
            if (action->menu())
                menus << action->menu();
        }
    };
    check(QStringLiteral("menu bar"), bar->actions());
    for (qsizetype k = 0; k < menus.size(); ++k)
        check(menus[k]->title(), menus[k]->actions());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_MAIN(tst_Accessibility)
#include "tst_Accessibility.moc"
