#pragma once
#include <QString>
#include <QVariantMap>
#include <array>

// One test of a rule: a variable (0 conditions text, 1 temperature, 2 dew point, 3 wind speed,
// 4 pressure), a test (0-3 on the words of the conditions, 4-7 on a quantity) and its operand.
struct RuleClause
{
    qint64 varmenu = 0;
    qint64 varConditionMenu = 0;
    QString varConditionVariable;
};

// A custom alert rule as its record in the rules file holds it. Records are kept as they were
// read; this is the typed view of one, and the way to make one.
struct AlertRule
{
    QString ruleName;
    std::array<RuleClause, 3> conditions;
    qint64 logical1Menu = 0;   // 0 clause 2 unused, 1 AND, otherwise OR
    qint64 logical2Menu = 0;   // the same for clause 3
    bool emailCheckBox = false;
    QString emailTextView;
    bool SMSCheckBox = false;
    bool launchCheckBox = false;
    QString launchPath;
    qint64 locationMenu = 0;   // a location-set menu value

    // Missing keys read as 0 or empty; numbers stored as text or reals are read as integers.
    static AlertRule fromRecord(const QVariantMap &record);
    QVariantMap toRecord() const;
    // The record with its known keys in the file's value types (integers, strings) and any
    // other keys kept as they are.
    static QVariantMap normalisedRecord(const QVariantMap &record);
};
