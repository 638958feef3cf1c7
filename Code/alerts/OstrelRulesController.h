#pragma once
#include "CurrentData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

// The custom alert rules: the list the person made, kept in the rules file, and their
// evaluation against a reading. The rule editor changes the list through it and saves.
class OstrelRulesController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OstrelRulesController)
public:
    // "Nivo rules.plist" in the data folder.
    static QString defaultRulesFilePath();

    explicit OstrelRulesController(const QString &rulesFile = defaultRulesFilePath(),
                                   QObject *parent = nullptr);

    QString rulesFilePath() const { return path; }

    // Reads the rules file. A missing file is an empty list, saved at once so the file exists;
    // a file that cannot be read is kept aside under another name, never written over, and the
    // program runs with no rules.
    void initRulesArray();
    // The rules of the file, or nothing when it is missing or cannot be read.
    std::optional<QList<QVariantMap>> loadRulesArray() const;
    // Writes the list whole; false when it could not be written (the list stays as it is).
    // Every rule may fire again at its next true reading afterwards.
    bool saveRulesArray();

    const QList<QVariantMap> &getRulesArray() const { return rules; }
    int numberOfRules() const { return int(rules.size()); }
    // Changes in memory, for the editor; saveRulesArray stores them.
    void appendRule(const QVariantMap &rule);
    bool replaceRule(int index, const QVariantMap &rule);
    bool removeRule(int index);

    // Rule index at a place (0-2): false when the rule does not apply there.
    bool testRule(int index, int locationIndex, const CurrentData &data) const;
    // The rule's clauses joined left to right, without precedence.
    static bool testRuleWithDict(const QVariantMap &rule, const CurrentData &data);
    // One clause: variable 0-4, test 0-7 (see RuleClause), the operand as text and as a number.
    static bool runRule(qint64 variable, qint64 test, const QString &operandText, float operand,
                        const CurrentData &data);
    // The number at the start of an operand (blanks skipped), as a scanner of floats reads it;
    // 0 with found false when there is none.
    static float scanOperand(const QString &text, bool *found = nullptr);

Q_SIGNALS:
    // The list may have a new length: every place's rule counters start again.
    void numberOfRulesChanged(int count);

private:
    // Renames the unreadable file at the path and logs where it went; false when it stays.
    bool keepUnreadableFileAside();

    QString path;
    QList<QVariantMap> rules;
};
