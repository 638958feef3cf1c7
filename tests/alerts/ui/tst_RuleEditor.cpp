#include "../RecordingChannels.h"
#include "ControllerStartUp.h"
#include "SmtpTestServer.h"
#include "TestProfile.h"
#include "alerts/AlertMail.h"
#include "alerts/AlertRule.h"
#include "alerts/NivoAlerts.h"
#include "alerts/OstrelRulesController.h"
#include "alerts/RulesFile.h"
#include "alerts/customAlert.h"
#include "alerts/ui/CustomAlertsPane.h"
#include "alerts/ui/RuleEditorWindow.h"
#include "alerts/ui/TestRuleWindow.h"
#include "core/NivoController.h"
#include "core/ui/NivoActions.h"
#include "core/ui/WidgetUiHost.h"
#include "core/ui/preferences/CustomAlertsPrefsPane.h"
#include "core/ui/preferences/PreferencesWindow.h"
#include "notify/MailManager.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
void set(const QString &key, const QVariant &value)
{
    SettingsStore::sharedInstance()->setObject(value, key);
}

// Mail through the program's mail sender; text messages and items only recorded.
class MailChannels final : public AlertChannels
{
public:
    // The callback is passed on to the mail sender, so AlertMail hears of the outcome from there
    // and not from this class.
    bool sendMail(const QString &body, const QString &subject, const QString &to,
                  std::function<void(bool accepted)> sent) override
    {
        return MailManager::sharedInstance()->sendMessage(body, subject, to, std::move(sent));
    }
    void sendSMS(const QString &text) override { sms.append(text); }
    void openItem(const QString &) override {}
    QStringList sms;
};

// One condition: variable 1, temperature, with test 4, above, against the operand. The joins stay
// at their defaults, so the other two parts play no role unless a test sets them.
AlertRule temperatureRule(const QString &name, const QString &operand)
{
    AlertRule rule;
    rule.ruleName = name;
    rule.conditions[0] = {1, 4, operand};
    rule.emailCheckBox = true;
    rule.emailTextView = QStringLiteral("T$ at L$");
    return rule;
}
}   // namespace

// The rule list, the editor and the tester as a person uses them: menus that follow each other,
// every check on OK, the list kept in step with deletions, and the tester's answers.
class tst_RuleEditor final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newRuleStoredWithItsDefaults();
    void variableAndTestFollowEachOther_data();
    void variableAndTestFollowEachOther();
    void logicalMenusEnableTheParts();
    void validationKeepsTheInput_data();
    void validationKeepsTheInput();
    void cancelStoresNothing();
    void editorFollowsDeletions();
    void deletingTheEditedRuleClosesTheEditor();
    void testerAtTheBoundary_data();
    void testerAtTheBoundary();
    void testerReadsWhatTheEditorShows();
    void testMailReachesTheServer();
    void paneOfThePreferences();

private:
    void makePane();
    QComboBox *menu(const char *name) const;
    QLineEdit *field(const char *name) const;
    // The tester has a button named testButton just as the editor has, so its widgets are looked
    // up from the tester window and not through click().
    template <typename T> T *tester(const char *name) const
    {
        return pane->editor()->tester()->findChild<T *>(QLatin1String(name));
    }
    void choose(const char *name, int index) const;
    void click(const char *name) const;
    // The text of the rule error sheet, which is then closed; empty when none is open.
    QString takeSheet() const;

    // The order matters: the pane refers to the rule controller, whose file lies in the profile.
    // Members are destroyed in reverse order, so each goes before what it uses.
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<OstrelRulesController> rules;
    std::unique_ptr<CustomAlertsPane> pane;
    // The rule and the values handed over at each press of the tester's mail button, in order, in
    // place of real messages.
    QList<std::pair<QVariantMap, CurrentData>> sentTests;
};

void tst_RuleEditor::init()
{
    profile = std::make_unique<TestProfile>();
    TestProfile::registerDefaults();
    set(QStringLiteral("Location1"), QStringLiteral("Glasgow"));
    set(QStringLiteral("Location2"), QStringLiteral("Oban"));
    set(QStringLiteral("Location3"), QStringLiteral("Skye"));
    // The path is inside the new profile, so rules stored by one test are not found by the next.
    rules =
        std::make_unique<OstrelRulesController>(profile->filePath(QStringLiteral("rules.plist")));
    rules->initRulesArray();
    sentTests.clear();
}

void tst_RuleEditor::cleanup()
{
    // The pane and its windows go first, while the rules they refer to still exist.
    pane.reset();
    rules.reset();
    profile.reset();
}

// Separate from init() so that a test can add rules first and have the list show them from the
// start, or can build a pane with other services.
void tst_RuleEditor::makePane()
{
    RuleWindowServices services;
    // Temperature, other quantities and changes get three different texts, so a label shows which
    // call filled it.
    services.unitsString = [](DataSelector selector) {
        return selector == SelectorTemperature ? QStringLiteral("°C") : QStringLiteral("u");
    };
    services.unitsDeltaString = [](DataSelector) { return QStringLiteral("d"); };
    services.sendTestMessages = [this](const QVariantMap &rule, const CurrentData &data) {
        sentTests.append({rule, data});
    };
    pane = std::make_unique<CustomAlertsPane>(*rules, services);
    // The list is put on screen here; the editor and the tester stay closed until their buttons
    // are clicked.
    pane->show();
}

// Gives null when the editor has no menu of that name; choose() checks for this, the direct calls
// in the tests do not.
QComboBox *tst_RuleEditor::menu(const char *name) const
{
    return pane->editor()->findChild<QComboBox *>(QLatin1String(name));
}

QLineEdit *tst_RuleEditor::field(const char *name) const
{
    return pane->editor()->findChild<QLineEdit *>(QLatin1String(name));
}

void tst_RuleEditor::choose(const char *name, int index) const
{
    QComboBox *box = menu(name);
    QVERIFY(box);
    box->setCurrentIndex(index);
    // Qt sends activated when a person chooses an entry but not from setCurrentIndex(), so it is
    // sent by hand. A test that calls setCurrentIndex() alone sets a menu without acting as a
    // person.
    Q_EMIT box->activated(index);
}

void tst_RuleEditor::click(const char *name) const
{
    // The list's own buttons are looked for first and the editor's after that, so one helper
    // serves both windows.
    auto *button = pane->findChild<QPushButton *>(QLatin1String(name));
    if (!button)
        button = pane->editor()->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    // click() on a disabled button does nothing and gives no error; without this check a test
    // would go on as if the button had worked.
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

QString tst_RuleEditor::takeSheet() const
{
    QMessageBox *sheet = pane->editor()->sheet();
    if (!sheet || !sheet->isVisible())
        return {};
    // The text is copied before closing, so the result does not depend on what closing does to the
    // sheet.
    const QString text = sheet->text();
    sheet->close();
    return text;
}

// A new rule with its name left, on temperature above 30: stored with the mail on and the
// default mail text, and listed by its name.
void tst_RuleEditor::newRuleStoredWithItsDefaults()
{
    makePane();
    click("addRule");
    QVERIFY(pane->editor()->isVisible());
    QCOMPARE(pane->editor()->windowTitle(), QStringLiteral("New Custom Alert"));
    QCOMPARE(field("ruleName")->text(), QStringLiteral("New Custom Alert"));
    QCOMPARE(menu("locationMenu")->currentText(), QStringLiteral("Glasgow"));
    // The entries after the single places are combinations; the last, index 6, is all three, made
    // from the names set in init().
    QCOMPARE(menu("locationMenu")->itemText(6), QStringLiteral("Glasgow, Oban, Skye"));
    choose("var1Menu", 1);
    // A new rule starts on the conditions with a word test. Choosing temperature moves the test to
    // 4, above, without a second choice.
    QCOMPARE(menu("var1ConditionMenu")->currentIndex(), 4);
    QCOMPARE(pane->editor()->findChild<QLabel *>(QStringLiteral("var1Units"))->text(),
             QStringLiteral("°C"));
    field("var1ConditionVariable")->setText(QStringLiteral("30"));
    click("okButton");
    // An empty text means that no error sheet opened, so OK accepted the rule.
    QCOMPARE(takeSheet(), QString());
    QVERIFY(!pane->editor()->isVisible());

    // The file is read again from disk, which shows that OK saved the rule and did not just add it
    // to the list in memory.
    const RulesFile::Contents file = RulesFile::read(rules->rulesFilePath());
    QCOMPARE(file.rules.size(), 1);
    const AlertRule stored = AlertRule::fromRecord(file.rules.first());
    QCOMPARE(stored.ruleName, QStringLiteral("New Custom Alert"));
    QVERIFY(stored.emailCheckBox);
    QVERIFY(!stored.SMSCheckBox);
    QVERIFY(stored.emailTextView.contains(QStringLiteral("N$")));
    QCOMPARE(stored.conditions[0].varmenu, 1);
    QCOMPARE(stored.conditions[0].varConditionMenu, 4);
    QCOMPARE(stored.conditions[0].varConditionVariable, QStringLiteral("30"));
    QCOMPARE(stored.logical1Menu, 0);
    QCOMPARE(stored.locationMenu, 0);
    QCOMPARE(pane->list()->count(), 1);
    QCOMPARE(pane->list()->item(0)->text(), QStringLiteral("New Custom Alert"));
}

void tst_RuleEditor::variableAndTestFollowEachOther_data()
{
    QTest::addColumn<QString>("menuName");   // the menu the person chooses in
    QTest::addColumn<int>("startVariable");
    QTest::addColumn<int>("startTest");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("variable");
    QTest::addColumn<int>("test");
    // Variable 0, the conditions, goes with the word tests, and the quantities go with number
    // tests, which are 4 and up in these rows. When a choice breaks that pairing, the other menu
    // moves: here test 4 pulls variable 0 to 1.
    QTest::newRow("a number test on the conditions takes temperature")
        << "var1ConditionMenu" << 0 << 0 << 4 << 1 << 4;
    QTest::newRow("a word test on a quantity takes the conditions")
        << "var1ConditionMenu" << 3 << 5 << 1 << 0 << 1;
    // The pairing still holds, since both the old test and the new one are number tests, so
    // pressure stays chosen.
    QTest::newRow("a number test on a quantity keeps it")
        << "var1ConditionMenu" << 4 << 4 << 7 << 4 << 7;
    QTest::newRow("the conditions take the first word test") << "var1Menu" << 2 << 6 << 0 << 0 << 0;
    // Test 2 is a word test and cannot stay with variable 3, so the first number test, 4, takes
    // its place. In the row below, test 6 is a number test already and stays.
    QTest::newRow("a quantity after a word test takes above")
        << "var1Menu" << 0 << 2 << 3 << 3 << 4;
    QTest::newRow("a quantity after a number test keeps it") << "var1Menu" << 1 << 6 << 4 << 4 << 6;
}

void tst_RuleEditor::variableAndTestFollowEachOther()
{
    QFETCH(QString, menuName);
    QFETCH(int, startVariable);
    QFETCH(int, startTest);
    QFETCH(int, chosen);
    QFETCH(int, variable);
    QFETCH(int, test);
    makePane();
    click("addRule");
    // The start state is set without activated, so the menus do not correct each other yet; the
    // choose() after it is the one step that acts as a person.
    menu("var1Menu")->setCurrentIndex(startVariable);
    menu("var1ConditionMenu")->setCurrentIndex(startTest);
    choose(menuName.toLatin1().constData(), chosen);
    QCOMPARE(menu("var1Menu")->currentIndex(), variable);
    QCOMPARE(menu("var1ConditionMenu")->currentIndex(), test);
}

// Part 2 and the second join come with the first join; part 3 with the second, even while
// the first is off.
void tst_RuleEditor::logicalMenusEnableTheParts()
{
    makePane();
    click("addRule");
    QVERIFY(!menu("var2Menu")->isEnabled());
    QVERIFY(!menu("logical2Menu")->isEnabled());
    QVERIFY(!menu("var3Menu")->isEnabled());
    choose("logical1Menu", 1);
    QVERIFY(menu("var2Menu")->isEnabled());
    QVERIFY(field("var2ConditionVariable")->isEnabled());
    QVERIFY(menu("logical2Menu")->isEnabled());
    QVERIFY(!menu("var3Menu")->isEnabled());
    choose("logical2Menu", 2);
    QVERIFY(menu("var3Menu")->isEnabled());
    // The second join still stands at 2, yet part 3 goes off too: choosing in the first menu
    // switches off everything behind it. Opening a stored rule, tested below, behaves differently.
    choose("logical1Menu", 0);
    QVERIFY(!menu("var2Menu")->isEnabled());
    QVERIFY(!menu("logical2Menu")->isEnabled());
    QVERIFY(!menu("var3Menu")->isEnabled());
    // A stored rule with the first join off and the second on opens with part 3 alone.
    AlertRule rule = temperatureRule(QStringLiteral("Odd"), QStringLiteral("1"));
    // The first join keeps its default of off, so part 3 is joined to part 1 with part 2 left out.
    rule.logical2Menu = 1;
    rule.conditions[2] = {0, 0, QStringLiteral("fog")};
    rules->appendRule(rule.toRecord());
    QVERIFY(rules->saveRulesArray());
    // The rule was added to the controller directly and not through the pane, so the list has to
    // be brought up to date before row 0 can be selected.
    pane->kickBrowser();
    pane->list()->setCurrentRow(0);
    click("editRule");
    QVERIFY(!menu("var2Menu")->isEnabled());
    QVERIFY(!menu("logical2Menu")->isEnabled());
    QVERIFY(menu("var3Menu")->isEnabled());
    QCOMPARE(menu("logical2Menu")->currentIndex(), 1);
}

void tst_RuleEditor::validationKeepsTheInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("logical1");
    QTest::addColumn<int>("logical2");
    QTest::addColumn<QStringList>("operands");   // parts 1-3
    QTest::addColumn<QList<int>>("variables");   // parts 1-3
    QTest::addColumn<bool>("launch");            // Open ticked with no item
    QTest::addColumn<QString>("message");
    const QStringList good{QStringLiteral("30"), QStringLiteral("fog"), QStringLiteral("2")};
    // Parts 1 and 3 are quantities and need numbers; part 2 is the conditions and takes a word.
    const QList<int> vars{1, 0, 4};
    QTest::newRow("no name") << "" << 1 << 1 << good << vars << false
                             << "Please give this rule a name";
    QTest::newRow("part 1 empty") << "R" << 0 << 0 << QStringList{"", "", ""} << vars << false
                                  << "Need an entry for part 1";
    QTest::newRow("part 1 not a number") << "R" << 0 << 0 << QStringList{"warm", "", ""} << vars
                                         << false << "Please enter a numerical value for part 1";
    // Blanks count as an entry, so the complaint is about the number and not about a missing
    // entry.
    QTest::newRow("part 1 only blanks") << "R" << 0 << 0 << QStringList{"   ", "", ""} << vars
                                        << false << "Please enter a numerical value for part 1";
    QTest::newRow("part 2 empty") << "R" << 2 << 0 << QStringList{"30", "", ""} << vars << false
                                  << "Need an entry for part 2";
    // Variable 2 makes part 2 a quantity here; with the usual variable 0, the "x" would pass as a
    // word.
    QTest::newRow("part 2 not a number")
        << "R" << 1 << 0 << QStringList{"30", "x", ""} << QList<int>{1, 2, 0} << false
        << "Please enter a numerical value for part 2";
    // Part 2 is empty as well but is not reported: it depends on the first join, and part 3 on the
    // second.
    QTest::newRow("part 3 with the first join off") << "R" << 0 << 1 << QStringList{"30", "", ""}
                                                    << vars << false << "Need an entry for part 3";
    QTest::newRow("part 3 not a number")
        << "R" << 1 << 2 << QStringList{"30", "fog", "high"} << vars << false
        << "Please enter a numerical value for part 3";
    QTest::newRow("open with no item") << "R" << 0 << 0 << good << vars << true
                                       << "Please choose the item to open, or untick Open";
    // A number at the start is enough: "12abc" is accepted for a temperature test, while "warm"
    // above is refused.
    QTest::newRow("a number with text after it passes")
        << "R" << 0 << 0 << QStringList{"12abc", "", ""} << vars << false << "";
    // Part 3 has "x" for a quantity and part 2 is empty; both would be refused if a join brought
    // them in.
    QTest::newRow("parts left out are not checked")
        << "R" << 0 << 0 << QStringList{"30", "", "x"} << vars << false << "";
}

void tst_RuleEditor::validationKeepsTheInput()
{
    QFETCH(QString, name);
    QFETCH(int, logical1);
    QFETCH(int, logical2);
    QFETCH(QStringList, operands);
    QFETCH(QList<int>, variables);
    QFETCH(bool, launch);
    QFETCH(QString, message);
    makePane();
    click("addRule");
    field("ruleName")->setText(name);
    choose("logical1Menu", logical1);
    // With the first join off this menu is disabled. Setting it from code works all the same,
    // which is how the row with part 3 alone reaches its state.
    choose("logical2Menu", logical2);
    const char *variableMenus[] = {"var1Menu", "var2Menu", "var3Menu"};
    const char *operandFields[] = {"var1ConditionVariable", "var2ConditionVariable",
                                   "var3ConditionVariable"};
    // Variable and test are set as a matching pair, word test 0 for the conditions and number test
    // 5 for a quantity, so a refusal comes from the operand and not from the menus.
    for (int i = 0; i < 3; ++i) {
        menu(variableMenus[i])->setCurrentIndex(variables.at(i));
        menu(QStringLiteral("var%1ConditionMenu").arg(i + 1).toLatin1().constData())
            ->setCurrentIndex(variables.at(i) == 0 ? 0 : 5);
        field(operandFields[i])->setText(operands.at(i));
    }
    pane->editor()->findChild<QCheckBox *>(QStringLiteral("launchCheckBox"))->setChecked(launch);
    click("okButton");
    // A row with an empty message expects no sheet: takeSheet() then returns a null string, which
    // compares equal to an empty one.
    QCOMPARE(takeSheet(), message);
    if (message.isEmpty()) {
        QVERIFY(!pane->editor()->isVisible());
        QCOMPARE(rules->numberOfRules(), 1);
        return;
    }
    QVERIFY(!pane->editor()->sheet() || !pane->editor()->sheet()->isVisible());
    // Nothing stored, and everything typed still there.
    QVERIFY(pane->editor()->isVisible());
    // Both places are checked: the rules in memory and, in the next line, those on disk.
    QCOMPARE(rules->numberOfRules(), 0);
    QCOMPARE(RulesFile::read(rules->rulesFilePath()).rules.size(), 0);
    QCOMPARE(field("ruleName")->text(), name);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(field(operandFields[i])->text(), operands.at(i));
        QCOMPARE(menu(variableMenus[i])->currentIndex(), variables.at(i));
    }
    QCOMPARE(menu("logical1Menu")->currentIndex(), logical1);
    QCOMPARE(menu("logical2Menu")->currentIndex(), logical2);
}

void tst_RuleEditor::cancelStoresNothing()
{
    // Stored before the pane is made, so the list shows the rule at once.
    rules->appendRule(temperatureRule(QStringLiteral("Warm"), QStringLiteral("25")).toRecord());
    QVERIFY(rules->saveRulesArray());
    makePane();
    pane->list()->setCurrentRow(0);
    click("editRule");
    QCOMPARE(pane->editor()->windowTitle(), QStringLiteral("Edit Custom Alert 'Warm'"));
    QCOMPARE(pane->editor()->ruleBeingEdited(), 0);
    field("ruleName")->setText(QStringLiteral("Hot"));
    click("cancelButton");
    QVERIFY(!pane->editor()->isVisible());
    // -1 stands for no rule being edited; otherwise the value is the row of the rule, counted from
    // 0.
    QCOMPARE(pane->editor()->ruleBeingEdited(), -1);
    QCOMPARE(AlertRule::fromRecord(RulesFile::read(rules->rulesFilePath()).rules.first()).ruleName,
             QStringLiteral("Warm"));
    QCOMPARE(pane->list()->item(0)->text(), QStringLiteral("Warm"));
}

// Editing rule 3 while rule 1 is deleted: OK stores over the rule that was rule 3.
void tst_RuleEditor::editorFollowsDeletions()
{
    for (const char *name : {"One", "Two", "Three"})
        rules->appendRule(temperatureRule(QLatin1String(name), QStringLiteral("1")).toRecord());
    QVERIFY(rules->saveRulesArray());
    makePane();
    pane->list()->setCurrentRow(2);
    click("editRule");
    field("ruleName")->setText(QStringLiteral("Three, edited"));
    // Selecting another row leaves the open editor on its own rule; the selection just says what
    // Delete applies to.
    pane->list()->setCurrentRow(0);
    click("deleteRule");
    QVERIFY(pane->deleteQuestion());
    // Cancel first: nothing goes.
    pane->deleteQuestion()->button(QMessageBox::Cancel)->click();
    QCOMPARE(rules->numberOfRules(), 3);
    click("deleteRule");
    // The confirming button is found by its role, so the test does not depend on its label.
    for (QAbstractButton *button : pane->deleteQuestion()->buttons())
        if (pane->deleteQuestion()->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    QCOMPARE(rules->numberOfRules(), 2);
    // The edited rule was at index 2 and moves to 1 when index 0 goes. With the old index, OK
    // would point past the end of the two rules left.
    QCOMPARE(pane->editor()->ruleBeingEdited(), 1);
    QVERIFY(pane->editor()->isVisible());
    click("okButton");
    QStringList names;
    // "Two" must come through untouched: the edited text replaces the rule that was third, not the
    // one now in its neighbour's place.
    for (const QVariantMap &record : RulesFile::read(rules->rulesFilePath()).rules)
        names.append(AlertRule::fromRecord(record).ruleName);
    QCOMPARE(names, (QStringList{QStringLiteral("Two"), QStringLiteral("Three, edited")}));
    QCOMPARE(pane->list()->item(1)->text(), QStringLiteral("Three, edited"));
}

void tst_RuleEditor::deletingTheEditedRuleClosesTheEditor()
{
    for (const char *name : {"One", "Two"})
        rules->appendRule(temperatureRule(QLatin1String(name), QStringLiteral("1")).toRecord());
    QVERIFY(rules->saveRulesArray());
    makePane();
    // The same row is edited and then deleted, so the editor has no rule left to store over and
    // must close.
    pane->list()->setCurrentRow(1);
    click("editRule");
    click("deleteRule");
    for (QAbstractButton *button : pane->deleteQuestion()->buttons())
        if (pane->deleteQuestion()->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    QVERIFY(!pane->editor()->isVisible());
    QCOMPARE(pane->editor()->ruleBeingEdited(), -1);
    QCOMPARE(RulesFile::read(rules->rulesFilePath()).rules.size(), 1);
    QCOMPARE(pane->list()->count(), 1);
}

void tst_RuleEditor::testerAtTheBoundary_data()
{
    QTest::addColumn<int>("variable");
    QTest::addColumn<int>("test");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("field");   // the tester's field the value goes into
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<QString>("shown");   // what the field shows afterwards
    QTest::newRow("above, just over") << 1 << 4 << "30"
                                      << "currentTemperatureEditBox"
                                      << "30.1" << true << "30.1";
    // The comparisons are strict: 30 is not above 30, but 30.1 is. The rows come in such pairs, at
    // the limit and just past it.
    QTest::newRow("above, exactly at") << 1 << 4 << "30"
                                       << "currentTemperatureEditBox"
                                       << "30" << false << "30";
    QTest::newRow("below, exactly at") << 2 << 5 << "-3"
                                       << "currentDewpointEditBox"
                                       << "-3" << false << "-3";
    QTest::newRow("below, just under") << 2 << 5 << "-3"
                                       << "currentDewpointEditBox"
                                       << "-3.1" << true << "-3.1";
    // A fall is entered as a negative change while the operand is a positive amount: -2 is a fall
    // of exactly 2 and does not fire, -2.1 does.
    QTest::newRow("fell by exactly the amount") << 4 << 7 << "2"
                                                << "pressureChangeEditBox"
                                                << "-2" << false << "-2";
    QTest::newRow("fell by more") << 4 << 7 << "2"
                                  << "pressureChangeEditBox"
                                  << "-2.1" << true << "-2.1";
    QTest::newRow("rose by exactly the amount") << 3 << 6 << "10"
                                                << "windspeedChangeEditBox"
                                                << "10" << false << "10";
    QTest::newRow("rose by more") << 3 << 6 << "10"
                                  << "windspeedChangeEditBox"
                                  << "10.5" << true << "10.5";
    // The field is read as 0, which is below 1, so the rule fires; the field is then rewritten to
    // show the value that was used.
    QTest::newRow("text reads as 0, shown as 0") << 1 << 5 << "1"
                                                 << "currentTemperatureEditBox"
                                                 << "abc" << true << "0";
    // Upper and lower case do not matter: "rain" matches the word "Rain".
    QTest::newRow("the word in the conditions")
        << 0 << 0 << "rain"
        << "currentConditionsEditBox"
        << "Light Rain Showers" << true << "Light Rain Showers";
    // The operand is compared with single words of the conditions, so two words do not match even
    // where they stand next to each other in the text.
    QTest::newRow("two words are no word") << 0 << 0 << "Rain Showers"
                                           << "currentConditionsEditBox"
                                           << "Light Rain Showers" << false << "Light Rain Showers";
}

void tst_RuleEditor::testerAtTheBoundary()
{
    QFETCH(int, variable);
    QFETCH(int, test);
    QFETCH(QString, operand);
    // This local hides the member function of the same name, hence this->field() further down.
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, fires);
    QFETCH(QString, shown);
    makePane();
    click("addRule");
    // Variable and test are set directly, since the rows already hold matching pairs.
    menu("var1Menu")->setCurrentIndex(variable);
    menu("var1ConditionMenu")->setCurrentIndex(test);
    this->field("var1ConditionVariable")->setText(operand);
    // The places do not matter to the tester.
    menu("locationMenu")->setCurrentIndex(3);
    click("testButton");
    TestRuleWindow *window = pane->editor()->tester();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Test Custom Alert 'New Custom Alert'"));
    QCOMPARE(tester<QLabel>("tempUnits")->text(), QStringLiteral("°C"));
    // The pressure change takes its unit from the call for differences, not from the one that
    // gives the temperature its unit.
    QCOMPARE(tester<QLabel>("pressdUnits")->text(), QStringLiteral("d"));
    tester<QLineEdit>(field.toLatin1().constData())->setText(value);
    // Return in a field tests as the button does.
    QTest::keyClick(tester<QLineEdit>(field.toLatin1().constData()), Qt::Key_Return);
    QCOMPARE(window->resultText(), fires ? QStringLiteral("Result: Alert Triggered")
                                         : QStringLiteral("Result: Alert Not Triggered"));
    QCOMPARE(tester<QLineEdit>(field.toLatin1().constData())->text(), shown);
}

// A change in the editor after the tester opened counts at the next test, unvalidated: an
// empty name does not stop it.
void tst_RuleEditor::testerReadsWhatTheEditorShows()
{
    makePane();
    click("addRule");
    // Choosing a number test also moves the variable from the conditions to temperature, which is
    // why the tester's temperature field decides the result.
    choose("var1ConditionMenu", 4);
    field("var1ConditionVariable")->setText(QStringLiteral("30"));
    field("ruleName")->clear();
    click("testButton");
    QCOMPARE(pane->editor()->tester()->windowTitle(), QStringLiteral("Test Custom Alert ''"));
    QCOMPARE(takeSheet(), QString());
    tester<QLineEdit>("currentTemperatureEditBox")->setText(QStringLiteral("20"));
    tester<QPushButton>("testButton")->click();
    // 20 is not above 30. The same 20 triggers below once the editor's operand is 10, with the
    // tester open all the while.
    QCOMPARE(pane->editor()->tester()->resultText(), QStringLiteral("Result: Alert Not Triggered"));
    field("var1ConditionVariable")->setText(QStringLiteral("10"));
    tester<QPushButton>("testButton")->click();
    QCOMPARE(pane->editor()->tester()->resultText(), QStringLiteral("Result: Alert Triggered"));
    tester<QPushButton>("testEmailButton")->click();
    QCOMPARE(sentTests.size(), 1);
    // The rule handed over carries 10, the operand now in the editor, together with the tester's
    // own temperature of 20.
    QCOMPARE(AlertRule::fromRecord(sentTests.first().first).conditions[0].varConditionVariable,
             QStringLiteral("10"));
    QCOMPARE(sentTests.first().second.currentTemperature, 20.f);
    // Testing and sending do not store the rule; that takes OK.
    QCOMPARE(RulesFile::read(rules->rulesFilePath()).rules.size(), 0);
}

// The tester's test mail through the real mail sender to a loopback SMTP server, with the
// tester's values in the text, whatever the rule's check boxes say.
void tst_RuleEditor::testMailReachesTheServer()
{
    SmtpTestServer smtp;
    QVERIFY(smtp.start());
    set(QStringLiteral("SMTPServer"), smtp.url());
    SettingsStore::sharedInstance()->setBool(true, QStringLiteral("SMTPAllowPlain"));
    set(QStringLiteral("Email1"), QStringLiteral("me@example.org"));
    set(QStringLiteral("SMSTelNumber"), QStringLiteral("0123456"));
    // Declared before the mail object and the alert that refer to them, so they outlive both.
    MailChannels channels;
    TestAlertHost host;
    host.conditions[0] = QStringLiteral("Fog");
    AlertMail mail(channels, host);
    customAlert first(0, *rules, channels, host, mail);

    RuleWindowServices services;
    // One button leads to both messages. The alert is held by reference and is a local, so no test
    // message may be sent from this pane after the function ends.
    services.sendTestMessages = [&first](const QVariantMap &rule, const CurrentData &data) {
        first.emailAlert(rule, data, true);
        first.smsAlert(rule, data, true);
    };
    pane = std::make_unique<CustomAlertsPane>(*rules, services);
    click("addRule");
    field("ruleName")->setText(QStringLiteral("Frost"));
    // The box is unticked to show that a test mail goes out even for a rule that would send none.
    pane->editor()->findChild<QCheckBox *>(QStringLiteral("emailCheckBox"))->setChecked(false);
    pane->editor()
        ->findChild<QPlainTextEdit *>(QStringLiteral("emailTextView"))
        ->setPlainText(QStringLiteral("N$: T$ at L$"));
    click("testButton");
    tester<QLineEdit>("currentTemperatureEditBox")->setText(QStringLiteral("-2.5"));
    tester<QPushButton>("testEmailButton")->click();
    // The mail is sent in the background, so the test keeps the event loop running until the
    // sender is idle, for up to 30 seconds; the messages would be incomplete if read sooner.
    QTRY_VERIFY_WITH_TIMEOUT(!MailManager::sharedInstance()->isSending(), 30000);
    smtp.stop();
    const QList<QJsonObject> messages = smtp.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().value(QStringLiteral("subject")).toString(),
             QStringLiteral("***Nivo 'Frost' Test***"));
    const QString body = messages.first().value(QStringLiteral("body")).toString();
    // Value and place are looked for separately, since a unit may stand between them where T$ was
    // replaced.
    QVERIFY2(body.contains(QStringLiteral("Frost: -2.5")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("at Glasgow")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("<END TEST>")), qPrintable(body));
    // The text message goes through the same channels object but is only recorded, so it can be
    // checked without waiting.
    QCOMPARE(channels.sms.size(), 1);
    QVERIFY(channels.sms.first().contains(QStringLiteral("Frost alert for Glasgow")));
}

// Edit > Preferences > Custom alerts: the running program's rules, in its units.
void tst_RuleEditor::paneOfThePreferences()
{
    // The controller is given a plain pointer to this host, so the host is made first and released
    // last.
    auto ui = std::make_unique<WidgetUiHost>();
    auto controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
    ui->actions()->action(NivoActions::Preferences)->trigger();
    PreferencesWindow *window = ui->preferencesWindow();
    QVERIFY(window);
    window->showPane(QStringLiteral("customAlertsPane"));
    // The cast gives null if the window has another kind of pane under that name, and the check
    // below then stops the test.
    auto *prefsPane =
        qobject_cast<CustomAlertsPrefsPane *>(window->pane(QStringLiteral("customAlertsPane")));
    QVERIFY(prefsPane);
    // This pane belongs to the preferences window. The member pane is not made in this test, so
    // the helpers built on it cannot be used and the widgets are looked up by hand.
    CustomAlertsPane *list = prefsPane->rules();
    QVERIFY(list);
    list->findChild<QPushButton *>(QStringLiteral("addRule"))->click();
    RuleEditorWindow *editor = list->editor();
    QVERIFY(editor->isVisible());
    auto *variable = editor->findChild<QComboBox *>(QStringLiteral("var1Menu"));
    variable->setCurrentIndex(1);
    // Sent by hand for the same reason as in choose(): the units label follows a person's choice.
    Q_EMIT variable->activated(1);
    QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("var1Units"))->text(),
             controller->getUnitsString(SelectorTemperature));
    editor->findChild<QLineEdit *>(QStringLiteral("var1ConditionVariable"))
        ->setText(QStringLiteral("25"));
    editor->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    // The rule must arrive in the controller the program itself uses, not in the one made by
    // init().
    QCOMPARE(controller->alerts()->getRulesController()->numberOfRules(), 1);
    QCOMPARE(list->list()->count(), 1);
    // The window is closed while the controller behind its panes still exists.
    window->close();
    controller.reset();
    ui.reset();
}

// These tests open real windows, so they need the full application object with widgets.
QTEST_MAIN(tst_RuleEditor)
#include "tst_RuleEditor.moc"
