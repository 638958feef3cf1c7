#pragma once
#include "RuleWindowServices.h"
#include "alerts/CurrentData.h"

#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class test_rule;
}
class QLineEdit;

// The rule tester: made-up weather values typed in, and whether the rule under test fires on
// them; or the rule's test e-mail and test SMS sent with them.
class TestRuleWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestRuleWindow)
public:
    explicit TestRuleWindow(RuleWindowServices services, QWidget *parent = nullptr);
    ~TestRuleWindow() override;

    // The rule as its editor shows it now; asked before each test, so that a change in the
    // editor counts without handing the rule over again.
    void setRuleSource(std::function<std::optional<QVariantMap>()> source);

    // Takes the rule under test and shows the tester.
    void testRule(const QVariantMap &rule);
    void setUnits();
    void testButton();
    void testEmail();

    // The values of the fields; each field then shows the number that was used.
    CurrentData currentData();
    const QVariantMap &ruleUnderTest() const { return rule; }
    QString resultText() const;

private:
    void takeRuleFromEditor();
    float readField(QLineEdit *field);

    std::unique_ptr<Ui::test_rule> ui;
    RuleWindowServices services;
    std::function<std::optional<QVariantMap>()> ruleSource;
    QVariantMap rule;
};
