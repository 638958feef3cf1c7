/*
 * Edits one alert rule in a window and writes it back to the controller's list. newRule and
 * editSelectedRule fill the controls, ruleAction adjusts them as the person chooses, and ruleOK
 * checks the rule before addRuleToRules stores and saves it. The check, the storing and the tester
 * all read the controls through createRuleDictionary, so they work on the same record.
 * rule_being_edited and editedRecord say where that record belongs: -1 and an empty map mean a new
 * rule, and both are reset whenever the editor is left.
 */
#include "RuleEditorWindow.h"
#include "TestRuleWindow.h"
#include "alerts/AlertCommon.h"
#include "alerts/AlertRule.h"
#include "alerts/OstrelRulesController.h"
#include "alerts/RuleEditing.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "ui_Nivo_Rule.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>

// The tester receives a copy of the services member, not of the parameter, which has been moved
// from by then. This relies on services being declared before testWindow in the class, since
// members are initialised in declaration order.
RuleEditorWindow::RuleEditorWindow(OstrelRulesController &rulesController,
                                   RuleWindowServices windowServices, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::Nivo_Rule>()), rules(rulesController),
      services(std::move(windowServices)), testWindow(std::make_unique<TestRuleWindow>(services))
{
    ui->setupUi(this);
    ui->launchPath->setPlaceholderText(L("Launch Path"));
    ui->clauseGrid->setColumnStretch(2, 2);
    ui->clauseGrid->setColumnStretch(3, 2);
    ui->clauseGrid->setColumnStretch(1, 1);
    // The position in this array is also the position in AlertRule::conditions, so the order of
    // the three entries decides which condition each row of controls reads and writes.
    clauses = {
        Clause{ui->var1Menu, ui->var1ConditionMenu, ui->var1ConditionVariable, ui->var1Units},
        Clause{ui->var2Menu, ui->var2ConditionMenu, ui->var2ConditionVariable, ui->var2Units},
        Clause{ui->var3Menu, ui->var3ConditionMenu, ui->var3ConditionVariable, ui->var3Units}};
    // Only what the person chooses: filling the controls for a rule changes nothing else.
    for (QComboBox *menu :
         {ui->var1Menu, ui->var1ConditionMenu, ui->var2Menu, ui->var2ConditionMenu, ui->var3Menu,
          ui->var3ConditionMenu, ui->logical1Menu, ui->logical2Menu, ui->locationMenu})
        connect(menu, &QComboBox::activated, this, [this, menu] { ruleAction(menu); });
    connect(ui->okButton, &QPushButton::clicked, this, &RuleEditorWindow::ruleOK);
    connect(ui->cancelButton, &QPushButton::clicked, this, &RuleEditorWindow::ruleCancel);
    connect(ui->testButton, &QPushButton::clicked, this, &RuleEditorWindow::ruleTest);
    connect(ui->chooseButton, &QPushButton::clicked, this,
            &RuleEditorWindow::ruleSelectPathToLaunch);
    // While the editor is hidden its controls belong to no rule, so the tester gets nothing and
    // goes on with the rule it already has.
    testWindow->setRuleSource([this]() -> std::optional<QVariantMap> {
        if (!isVisible())
            return std::nullopt;
        return createRuleDictionary();
    });
}

RuleEditorWindow::~RuleEditorWindow() = default;

void RuleEditorWindow::showEditor(const QString &title)
{
    setWindowTitle(title);
    show();
    raise();
    activateWindow();
}

void RuleEditorWindow::newRule()
{
    // The index -1 makes addRuleToRules append instead of replace. Emptying the record keeps keys
    // of a rule edited earlier from being merged into the new one.
    rule_being_edited = -1;
    editedRecord.clear();
    showEditor(L("New Custom Alert"));
    setUpWidgetsForNew();
    // Setting a menu from code does not emit activated, so ruleAction does not run and the unit
    // labels have to be refreshed here.
    setRuleUnits();
}

void RuleEditorWindow::editSelectedRule(int index)
{
    if (index < 0 || index >= rules.numberOfRules())
        return;
    rule_being_edited = index;
    // The whole stored record is kept, not just the parts that have controls, so that
    // createRuleDictionary can build on it.
    editedRecord = rules.getRulesArray().at(index);
    showEditor(NivoFormat::format(L("Edit Custom Alert '%@'"),
                                  {AlertRule::fromRecord(editedRecord).ruleName}));
    setUpWidgetsForEdit(index);
    setRuleUnits();
}

void RuleEditorWindow::fillLocationMenu()
{
    // Each item's index is itself the value that stands for a set of places; the text lists the
    // names of those among places 0 to 2 that isLocationInSet finds in it.
    for (int value = 0; value < ui->locationMenu->count(); ++value) {
        QStringList names;
        for (int place = 0; place < 3; ++place)
            if (AlertCommon::isLocationInSet(value, place))
                names.append(AlertCommon::locationName(place));
        ui->locationMenu->setItemText(value, names.join(QStringLiteral(", ")));
    }
}

void RuleEditorWindow::setUpWidgetsForNew()
{
    fillLocationMenu();
    ui->ruleName->setText(L("New Custom Alert"));
    for (const Clause &clause : clauses) {
        clause.variable->setCurrentIndex(0);
        clause.test->setCurrentIndex(0);
        clause.operand->clear();
    }
    ui->logical1Menu->setCurrentIndex(0);
    ui->logical2Menu->setCurrentIndex(0);
    ui->emailCheckBox->setChecked(true);
    ui->SMSCheckBox->setChecked(false);
    ui->launchCheckBox->setChecked(false);
    ui->launchPath->clear();
    ui->emailTextView->setPlainText(RuleEditing::defaultMailText());
    ui->locationMenu->setCurrentIndex(0);
    // Comes after both joining menus are set, because the enabled state is worked out from their
    // current items.
    disableClauseMenus();
}

void RuleEditorWindow::setUpWidgetsForEdit(int index)
{
    fillLocationMenu();
    const AlertRule rule = AlertRule::fromRecord(rules.getRulesArray().at(index));
    // A value outside a menu (a file written by hand) shows as the menu's first item.
    const auto select = [](QComboBox *menu, qint64 value) {
        // The range is tested on the 64-bit value before it is narrowed. Otherwise 4294967297
        // could turn into 1 and select an item the rule never named.
        menu->setCurrentIndex(value >= 0 && value < menu->count() ? int(value) : 0);
    };
    ui->ruleName->setText(rule.ruleName);
    for (size_t i = 0; i < clauses.size(); ++i) {
        select(clauses[i].variable, rule.conditions[i].varmenu);
        select(clauses[i].test, rule.conditions[i].varConditionMenu);
        clauses[i].operand->setText(rule.conditions[i].varConditionVariable);
    }
    // Any value other than 0 or 1 is passed on as 2. A stored 5 would otherwise fall back to item
    // 0 in select, and item 0 is the one that switches the following clause off.
    select(ui->logical1Menu,
           rule.logical1Menu == 0 || rule.logical1Menu == 1 ? rule.logical1Menu : 2);
    select(ui->logical2Menu,
           rule.logical2Menu == 0 || rule.logical2Menu == 1 ? rule.logical2Menu : 2);
    ui->emailCheckBox->setChecked(rule.emailCheckBox);
    ui->SMSCheckBox->setChecked(rule.SMSCheckBox);
    ui->launchCheckBox->setChecked(rule.launchCheckBox);
    // A path equal to the placeholder text counts as no path, so the field is left empty and the
    // placeholder shows instead.
    ui->launchPath->setText(rule.launchPath == L("Launch Path") ? QString() : rule.launchPath);
    ui->emailTextView->setPlainText(rule.emailTextView);
    select(ui->locationMenu, rule.locationMenu);
    NSLogVerbose(QStringLiteral("Rule=%1, Email Text=%2").arg(index).arg(rule.emailTextView));
    disableClauseMenus();
}

// Returns the unit text without touching a label. It is empty when the variable has no data
// selector or when no unitsString function was supplied.
QString RuleEditorWindow::setUnits(qint64 variable) const
{
    const DataSelector selector = RuleEditing::selectorOfVariable(variable);
    if (selector == SelectorNone || !services.unitsString)
        return {};
    return services.unitsString(selector);
}

void RuleEditorWindow::setRuleUnits()
{
    for (const Clause &clause : clauses)
        clause.units->setText(setUnits(clause.variable->currentIndex()));
}

// The clause number counts from 0 here, so 1 is the second row of controls and 2 the third.
void RuleEditorWindow::setClauseEnabled(int clause, bool enabled)
{
    const Clause &controls = clauses[size_t(clause)];
    controls.variable->setEnabled(enabled);
    controls.test->setEnabled(enabled);
    controls.operand->setEnabled(enabled);
    controls.units->setEnabled(enabled);
}

// Level 2 is clause 2 with the menu that joins clause 3; level 1 is clause 3.
void RuleEditorWindow::enableLevels(int level)
{
    switch (level) {
    case 2:
        setClauseEnabled(1, true);
        ui->logical2Menu->setEnabled(true);
        // The third clause comes back only if its joining menu has it in use; item 0 there leaves
        // it as it is.
        if (ui->logical2Menu->currentIndex() != 0)
            setClauseEnabled(2, true);
        break;
    case 1:
        setClauseEnabled(2, true);
        break;
    default:
        NSLog(QStringLiteral("NivoRulesController:enableLevels - hit default in switch - "
                             "internal error, please report this to Osmerk"));
    }
}

void RuleEditorWindow::disableLevels(int level)
{
    switch (level) {
    case 2:
        setClauseEnabled(1, false);
        // The third clause goes off together with the menu that joins it. Only the enabled state
        // changes: the chosen items and the typed text stay, and are there again when the clause
        // is enabled.
        ui->logical2Menu->setEnabled(false);
        setClauseEnabled(2, false);
        break;
    case 1:
        setClauseEnabled(2, false);
        break;
    default:
        NSLog(QStringLiteral("NivoRulesController:disableLevels - hit default in switch - "
                             "internal error, please report this to Osmerk"));
    }
}

// Both setup methods need this after filling the menus, since ruleAction answers only to the
// person's own choices.
void RuleEditorWindow::disableClauseMenus()
{
    if (ui->logical1Menu->currentIndex() == 0)
        disableLevels(2);
    else
        enableLevels(2);
    if (ui->logical2Menu->currentIndex() == 0)
        disableLevels(1);
    else
        enableLevels(1);
}

void RuleEditorWindow::ruleAction(QComboBox *sender)
{
    // The labels show the variables as they stood when the person acted.
    setRuleUnits();
    if (sender == ui->logical1Menu) {
        if (sender->currentIndex() == 0)
            disableLevels(2);
        else
            enableLevels(2);
    }
    if (sender == ui->logical2Menu) {
        if (sender->currentIndex() == 0)
            disableLevels(1);
        else
            enableLevels(1);
    }
    // A variable and its test have to suit each other, so choosing one may move the other. The
    // adjustment uses setCurrentIndex, which does not emit activated, so it cannot call back into
    // this method.
    for (const Clause &clause : clauses) {
        if (sender == clause.variable)
            clause.test->setCurrentIndex(int(RuleEditing::testForVariable(
                clause.variable->currentIndex(), clause.test->currentIndex())));
        if (sender == clause.test)
            clause.variable->setCurrentIndex(int(RuleEditing::variableForTest(
                clause.variable->currentIndex(), clause.test->currentIndex())));
    }
}

QVariantMap RuleEditorWindow::createRuleDictionary() const
{
    AlertRule rule;
    rule.ruleName = ui->ruleName->text();
    // Disabled clauses are read like enabled ones, so what they hold goes into the rule as well.
    for (size_t i = 0; i < clauses.size(); ++i)
        rule.conditions[i] = {clauses[i].variable->currentIndex(), clauses[i].test->currentIndex(),
                              clauses[i].operand->text()};
    rule.logical1Menu = ui->logical1Menu->currentIndex();
    rule.logical2Menu = ui->logical2Menu->currentIndex();
    rule.emailCheckBox = ui->emailCheckBox->isChecked();
    rule.emailTextView = ui->emailTextView->toPlainText();
    rule.SMSCheckBox = ui->SMSCheckBox->isChecked();
    rule.launchCheckBox = ui->launchCheckBox->isChecked();
    rule.launchPath = ui->launchPath->text();
    rule.locationMenu = ui->locationMenu->currentIndex();
    // Keys this program does not know stay with the rule.
    QVariantMap record = editedRecord;
    const QVariantMap shown = rule.toRecord();
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

bool RuleEditorWindow::checkRule()
{
    // Going through the record and back means the check sees the rule as it would be read after
    // storing, not the raw controls.
    const AlertRule rule = AlertRule::fromRecord(createRuleDictionary());
    QString problem = RuleEditing::checkRule(rule);
    // Ticked with nothing chosen, the rule would try to open nothing each time it fires.
    if (problem.isEmpty() && rule.launchCheckBox && rule.launchPath.trimmed().isEmpty())
        problem = L("Please choose the item to open, or untick Open");
    if (problem.isEmpty())
        return true;
    do_sheet(problem);
    return false;
}

void RuleEditorWindow::do_sheet(const QString &message)
{
    // At most one sheet is kept open: a new message replaces the previous one.
    if (openSheet)
        openSheet->close();
    auto *box =
        new QMessageBox(QMessageBox::Warning, L("Rule Error"), message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ruleErrorSheet"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself when closed, and the QPointer then becomes null, so sheet() never
    // returns a deleted box. open() does not wait for the answer.
    openSheet = box;
    box->open();
}

void RuleEditorWindow::addRuleToRules()
{
    const QVariantMap record = createRuleDictionary();
    const int index = rule_being_edited;
    // Taken before the list is changed, because a failed save has to put this record back.
    const QVariantMap previous = index >= 0 ? rules.getRulesArray().value(index) : QVariantMap();
    if (index < 0)
        rules.appendRule(record);
    else
        rules.replaceRule(index, record);
    if (!rules.saveRulesArray()) {
        // The list stays as the file has it; the rule stays in the editor to try again.
        if (index < 0)
            rules.removeRule(rules.numberOfRules() - 1);
        else
            rules.replaceRule(index, previous);
        do_sheet(NivoFormat::format(L("The rules could not be saved in %@ (the log says why). "
                                      "The rule is still here; press OK to try again."),
                                    {rules.rulesFilePath()}));
        // The index and the record are left alone, so another OK repeats the same append or
        // replace.
        return;
    }
    rules.initRulesArray();
    Q_EMIT rulesChanged();
    // hide() sends no close event, so closeEvent does not reset this state and it is done here.
    rule_being_edited = -1;
    editedRecord.clear();
    hide();
}

void RuleEditorWindow::ruleOK()
{
    if (!checkRule())
        return;
    addRuleToRules();
}

void RuleEditorWindow::ruleCancel()
{
    rule_being_edited = -1;
    editedRecord.clear();
    hide();
}

void RuleEditorWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window is Cancel.
    rule_being_edited = -1;
    editedRecord.clear();
    event->accept();
}

void RuleEditorWindow::ruleDeletedCheckWindow(int index)
{
    // A new rule has no place in the list yet, so a deletion cannot affect it.
    if (rule_being_edited < 0)
        return;
    if (index == rule_being_edited) {
        ruleCancel();
        return;
    }
    // With rule 3 in the editor, deleting rule 1 moves it to index 2; without the step, OK would
    // overwrite its neighbour. Deleting a later rule changes nothing.
    if (index < rule_being_edited)
        --rule_being_edited;
}

void RuleEditorWindow::ruleTest()
{
    // The rule is passed on as it stands in the controls, without checkRule, so an unfinished or
    // unsaved rule can be tried too.
    testWindow->testRule(createRuleDictionary());
}

void RuleEditorWindow::ruleSelectPathToLaunch()
{
    auto *dialog = new QFileDialog(this, L("Choose the item to open"));
    dialog->setObjectName(QStringLiteral("launchPathSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setWindowModality(Qt::WindowModal);
    // fileSelected comes only when a file is accepted, so cancelling the dialog keeps the path
    // already in the field.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString &path) { ui->launchPath->setText(path); });
    dialog->open();
}
