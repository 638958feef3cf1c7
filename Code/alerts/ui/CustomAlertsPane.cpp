/*
 * Shows the stored alert rules by name and lets the person add, edit or delete them. A row number
 * in the list is also the rule's index in the controller, so the list is rebuilt after a change
 * made here or in the editor. Adding and editing go to a separate editor window, which reports
 * back with rulesChanged once a save has succeeded. Deleting is done here: the question's answer
 * leads to removeRule, which updates the controller, the editor, the file and the list in that
 * order.
 */
#include "CustomAlertsPane.h"
#include "RuleEditorWindow.h"
#include "alerts/AlertRule.h"
#include "alerts/OstrelRulesController.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

CustomAlertsPane::CustomAlertsPane(OstrelRulesController &rulesController,
                                   RuleWindowServices services, QWidget *parent)
    : QWidget(parent), rules(rulesController),
      ruleEditor(std::make_unique<RuleEditorWindow>(rules, std::move(services)))
{
    setObjectName(QStringLiteral("CustomAlertsPane"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Your own alerts: each rule tests the conditions or a value at "
                                "the places you choose, and sends an e-mail, a text message or "
                                "opens an item when it becomes true."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    rulesList = new QListWidget(this);
    rulesList->setObjectName(QStringLiteral("rulesList"));
    rulesList->setAccessibleName(tr("Custom alert rules"));
    rulesList->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(rulesList, 1);
    auto *buttons = new QHBoxLayout;
    addButton = new QPushButton(tr("&Add…"), this);
    addButton->setObjectName(QStringLiteral("addRule"));
    editButton = new QPushButton(tr("&Edit…"), this);
    editButton->setObjectName(QStringLiteral("editRule"));
    deleteButton = new QPushButton(tr("&Delete"), this);
    deleteButton->setObjectName(QStringLiteral("deleteRule"));
    buttons->addWidget(addButton);
    buttons->addWidget(editButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(addButton, &QPushButton::clicked, this, &CustomAlertsPane::addRule);
    connect(editButton, &QPushButton::clicked, this, &CustomAlertsPane::editRule);
    connect(deleteButton, &QPushButton::clicked, this, &CustomAlertsPane::deleteRule);
    connect(rulesList, &QListWidget::itemDoubleClicked, this, &CustomAlertsPane::editRule);
    connect(rulesList, &QListWidget::currentRowChanged, this, &CustomAlertsPane::updateButtons);
    connect(ruleEditor.get(), &RuleEditorWindow::rulesChanged, this,
            &CustomAlertsPane::kickBrowser);
    kickBrowser();
}

// Defined here because the header only declares RuleEditorWindow, and the unique_ptr needs the
// complete type to destroy it.
CustomAlertsPane::~CustomAlertsPane() = default;

void CustomAlertsPane::kickBrowser()
{
    // Clearing the list also loses the current row, so it is read first.
    const int row = rulesList->currentRow();
    rulesList->clear();
    for (const QVariantMap &record : rules.getRulesArray())
        rulesList->addItem(AlertRule::fromRecord(record).ruleName);
    // A row past the end moves to the last one: after row 2 of three rules is deleted, qBound(0,
    // 2, 1) gives 1. With no earlier selection, -1 becomes 0.
    if (rulesList->count() > 0)
        rulesList->setCurrentRow(qBound(0, row, rulesList->count() - 1));
    // An empty list skips the selection above, so the buttons are updated directly.
    updateButtons();
}

void CustomAlertsPane::updateButtons()
{
    const bool selected = rulesList->currentRow() >= 0;
    editButton->setEnabled(selected);
    deleteButton->setEnabled(selected);
}

void CustomAlertsPane::addRule()
{
    ruleEditor->newRule();
}

void CustomAlertsPane::editRule()
{
    ruleEditor->editSelectedRule(rulesList->currentRow());
}

void CustomAlertsPane::deleteRule()
{
    const int index = rulesList->currentRow();
    if (index < 0 || index >= rules.numberOfRules())
        return;
    const QString name = AlertRule::fromRecord(rules.getRulesArray().at(index)).ruleName;
    question = new QMessageBox(
        QMessageBox::Question, tr("Delete Rule"),
        NivoFormat::format(L("Delete the rule '%@'? It cannot be brought back."), {name}),
        QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("deleteRuleQuestion"));
    question->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    question->addButton(QMessageBox::Cancel);
    question->setDefaultButton(QMessageBox::Cancel);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the removal waits for the answer here, with the index taken when
    // the question was asked. Only the Delete button has the destructive role; Cancel removes
    // nothing.
    connect(question, &QMessageBox::buttonClicked, this, [this, index](QAbstractButton *button) {
        if (question && question->buttonRole(button) == QMessageBox::DestructiveRole)
            removeRule(index);
    });
    connect(question, &QObject::destroyed, this, [this] { question = nullptr; });
    question->open();
}

void CustomAlertsPane::removeRule(int index)
{
    if (!rules.removeRule(index))
        return;
    // The editor remembers its rule by index. When an earlier rule goes, that index would
    // otherwise point one rule too far.
    ruleEditor->ruleDeletedCheckWindow(index);
    rules.saveRulesArray();
    kickBrowser();
}
