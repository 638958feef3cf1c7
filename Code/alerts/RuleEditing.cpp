/*
 * Judges whether an edited rule may be stored and keeps a clause's variable and test in step with
 * each other. checkRule goes through the clauses in order and stops at the first complaint from
 * checkClause, so an empty text means the rule passes. testForVariable and variableForTest mirror
 * each other: variable 0 goes with tests up to 3, the other variables with tests from 4.
 */
#include "RuleEditing.h"
#include "OstrelRulesController.h"
#include "base/Localization.h"
#include "base/NivoPaths.h"

#include <QFile>

namespace {
QString checkClause(const RuleClause &clause, int part)
{
    if (clause.varConditionVariable.isEmpty())
        return L(part == 1   ? "Need an entry for part 1"
                 : part == 2 ? "Need an entry for part 2"
                             : "Need an entry for part 3");
    bool found = false;
    OstrelRulesController::scanOperand(clause.varConditionVariable, &found);
    // Variable 0 is compared as words, so its entry needs no number; for the others scanOperand
    // must have found one.
    if (clause.varmenu != 0 && !found)
        return L(part == 1   ? "Please enter a numerical value for part 1"
                 : part == 2 ? "Please enter a numerical value for part 2"
                             : "Please enter a numerical value for part 3");
    return {};
}
}   // namespace

QString RuleEditing::checkRule(const AlertRule &rule)
{
    if (rule.ruleName.isEmpty())
        return L("Please give this rule a name");
    QString problem = checkClause(rule.conditions[0], 1);
    if (problem.isEmpty() && rule.logical1Menu != 0)
        problem = checkClause(rule.conditions[1], 2);
    if (problem.isEmpty() && rule.logical2Menu != 0)
        problem = checkClause(rule.conditions[2], 3);
    return problem;
}

qint64 RuleEditing::testForVariable(qint64 variable, qint64 test)
{
    if (variable == 0)
        return 0;
    // A word test cannot judge a quantity, so the first number test replaces it: variable 3 with
    // test 2 gives 4, with test 6 it stays 6.
    if (test <= 3)
        return 4;
    return test;
}

qint64 RuleEditing::variableForTest(qint64 variable, qint64 test)
{
    if (test <= 3)
        return 0;
    // A number test needs a quantity: test 5 with variable 0 gives 1, the temperature, while
    // variable 3 stays 3.
    if (variable == 0)
        return 1;
    return variable;
}

DataSelector RuleEditing::selectorOfVariable(qint64 variable)
{
    switch (variable) {
    case 1:
        return SelectorTemperature;
    case 2:
        return SelectorDewpoint;
    case 3:
        return SelectorWindspeed;
    case 4:
        return SelectorPressure;
    default:
        return SelectorNone;
    }
}

QString RuleEditing::defaultMailText()
{
    QFile file(NivoPaths::resourceDir() + QStringLiteral("/Nivo_rules_default_mail.txt"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    return L("The rule N$ is true at L$ (t$).\nConditions: C$\nTemperature: T$, change in the "
             "hour: dT$\n");
}
