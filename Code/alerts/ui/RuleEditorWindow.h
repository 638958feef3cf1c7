#pragma once
#include "RuleWindowServices.h"

#include <QMessageBox>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <array>
#include <memory>

namespace Ui {
class Nivo_Rule;
}
class OstrelRulesController;
class QComboBox;
class QLineEdit;
class QLabel;
class TestRuleWindow;

// The rule editor: one rule as controls kept consistent with each other while the person
// works, checked on OK and stored in the rules file. A rule that fails the check stays in the
// editor as typed, with a sheet saying what is missing.
class RuleEditorWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleEditorWindow)
public:
    RuleEditorWindow(OstrelRulesController &rules, RuleWindowServices services,
                     QWidget *parent = nullptr);
    ~RuleEditorWindow() override;

    void newRule();
    // Opens the rule at that index of the list; nothing for an index outside it.
    void editSelectedRule(int index);
    // The list lost the rule at index (not saved yet): the editor follows the rule it shows,
    // or closes without storing when that rule is the one deleted.
    void ruleDeletedCheckWindow(int index);

    void ruleOK();
    void ruleCancel();
    void ruleTest();
    void ruleSelectPathToLaunch();

    // The first reason the rule shown may not be stored, shown in a sheet; true when none.
    bool checkRule();
    QVariantMap createRuleDictionary() const;
    // -1 for a new rule or none.
    int ruleBeingEdited() const { return rule_being_edited; }
    TestRuleWindow *tester() const { return testWindow.get(); }
    // The sheet last shown, while it is open.
    QMessageBox *sheet() const { return openSheet; }

Q_SIGNALS:
    // The list of rules changed and was saved.
    void rulesChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Clause
    {
        QComboBox *variable;
        QComboBox *test;
        QLineEdit *operand;
        QLabel *units;
    };

    void ruleAction(QComboBox *sender);
    void setUpWidgetsForNew();
    void setUpWidgetsForEdit(int index);
    void fillLocationMenu();
    void setRuleUnits();
    QString setUnits(qint64 variable) const;
    void enableLevels(int level);
    void disableLevels(int level);
    void setClauseEnabled(int clause, bool enabled);
    void disableClauseMenus();
    void addRuleToRules();
    void do_sheet(const QString &message);
    void showEditor(const QString &title);

    std::unique_ptr<Ui::Nivo_Rule> ui;
    OstrelRulesController &rules;
    RuleWindowServices services;
    std::unique_ptr<TestRuleWindow> testWindow;
    std::array<Clause, 3> clauses{};
    QVariantMap editedRecord;   // the stored rule being edited, for keys the editor does not show
    QPointer<QMessageBox> openSheet;
    int rule_being_edited = -1;
};
