#pragma once
#include "AlertRule.h"
#include "datastore/DataSelector.h"

#include <QString>

// What the rule editor knows of a rule without any window: whether it may be stored, and how
// a clause's variable and test follow each other.
namespace RuleEditing {
// The first reason the rule may not be stored (the text the person reads), or an empty text.
// Clause 2 is checked when logical1Menu is set, clause 3 whenever logical2Menu is set.
QString checkRule(const AlertRule &rule);
// The test a clause takes when its variable becomes variable: a word test for the conditions,
// a number test for a quantity; test unchanged when it fits.
qint64 testForVariable(qint64 variable, qint64 test);
// The variable a clause takes when its test becomes test.
qint64 variableForTest(qint64 variable, qint64 test);
// The quantity of a clause variable (1-4); SelectorNone for the conditions or another value.
DataSelector selectorOfVariable(qint64 variable);
// The mail text a new rule starts with (the resources' "Nivo_rules_default_mail.txt"), or a
// short one of our own when that file is missing.
QString defaultMailText();
}   // namespace RuleEditing
