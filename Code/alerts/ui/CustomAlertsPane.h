#pragma once
#include "RuleWindowServices.h"

#include <QWidget>
#include <memory>

class OstrelRulesController;
class QListWidget;
class QMessageBox;
class QPushButton;
class RuleEditorWindow;

// The custom alert rules as a list of their names, with Add, Edit and Delete; Add and Edit
// open the rule editor.
class CustomAlertsPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomAlertsPane)
public:
    CustomAlertsPane(OstrelRulesController &rules, RuleWindowServices services,
                     QWidget *parent = nullptr);
    ~CustomAlertsPane() override;

    void addRule();
    void editRule();
    // Asks first; the rule goes when the person confirms.
    void deleteRule();
    // Reads the names again from the rules.
    void kickBrowser();

    RuleEditorWindow *editor() const { return ruleEditor.get(); }
    QListWidget *list() const { return rulesList; }
    QMessageBox *deleteQuestion() const { return question; }

private:
    void removeRule(int index);
    void updateButtons();

    OstrelRulesController &rules;
    std::unique_ptr<RuleEditorWindow> ruleEditor;
    QListWidget *rulesList = nullptr;   // children
    QPushButton *addButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QMessageBox *question = nullptr;
};
