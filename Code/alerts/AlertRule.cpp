/*
 * Converts a rule between the loose key-value record of the rules file and the typed AlertRule.
 * Reading tolerates missing keys, while writing puts out the full set of known keys in fixed
 * types. Normalising is a trip through both directions, merged back into the original record.
 */
#include "AlertRule.h"
#include "settings/SettingsStore.h"

namespace {
qint64 integer(const QVariantMap &record, const char *key)
{
    return SettingsStore::toInteger(record.value(QString::fromLatin1(key)));
}

QString text(const QVariantMap &record, const char *key)
{
    return record.value(QString::fromLatin1(key)).toString();
}

// Reading and writing share this table, so conditions[0] is condition1 both ways.
const char *const clauseKeys[3] = {"condition1", "condition2", "condition3"};
}   // namespace

AlertRule AlertRule::fromRecord(const QVariantMap &record)
{
    AlertRule rule;
    rule.ruleName = text(record, "ruleName");
    for (int i = 0; i < 3; ++i) {
        // A missing clause, or a value that is not a map, becomes an empty map, and its fields
        // then read as 0 and empty.
        const QVariantMap clause = record.value(QString::fromLatin1(clauseKeys[i])).toMap();
        rule.conditions[size_t(i)] = {integer(clause, "varmenu"),
                                      integer(clause, "varConditionMenu"),
                                      text(clause, "varConditionVariable")};
    }
    rule.logical1Menu = integer(record, "logical1Menu");
    rule.logical2Menu = integer(record, "logical2Menu");
    // Any number but 0 ticks the box, and toRecord writes it back as 1: a stored 5 returns as 1.
    rule.emailCheckBox = integer(record, "emailCheckBox") != 0;
    rule.emailTextView = text(record, "emailTextView");
    rule.SMSCheckBox = integer(record, "SMSCheckBox") != 0;
    rule.launchCheckBox = integer(record, "launchCheckBox") != 0;
    rule.launchPath = text(record, "launchPath");
    rule.locationMenu = integer(record, "locationMenu");
    return rule;
}

QVariantMap AlertRule::toRecord() const
{
    QVariantMap record;
    record.insert(QStringLiteral("ruleName"), ruleName);
    for (int i = 0; i < 3; ++i) {
        const RuleClause &clause = conditions[size_t(i)];
        record.insert(
            QString::fromLatin1(clauseKeys[i]),
            QVariantMap{{QStringLiteral("varmenu"), clause.varmenu},
                        {QStringLiteral("varConditionMenu"), clause.varConditionMenu},
                        {QStringLiteral("varConditionVariable"), clause.varConditionVariable}});
    }
    record.insert(QStringLiteral("logical1Menu"), logical1Menu);
    record.insert(QStringLiteral("logical2Menu"), logical2Menu);
    // Written as a 64-bit integer and not as a bool, to keep the record to integers and strings.
    record.insert(QStringLiteral("emailCheckBox"), qint64(emailCheckBox ? 1 : 0));
    record.insert(QStringLiteral("emailTextView"), emailTextView);
    record.insert(QStringLiteral("SMSCheckBox"), qint64(SMSCheckBox ? 1 : 0));
    record.insert(QStringLiteral("launchCheckBox"), qint64(launchCheckBox ? 1 : 0));
    record.insert(QStringLiteral("launchPath"), launchPath);
    record.insert(QStringLiteral("locationMenu"), locationMenu);
    return record;
}

QVariantMap AlertRule::normalisedRecord(const QVariantMap &record)
{
    QVariantMap normalised = record;
    const QVariantMap known = fromRecord(record).toRecord();
    for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
        // Known keys the record lacks are not added, so a record with only a ruleName does not
        // gain a row of zeros. A clause counts as one key here: when present it is replaced whole,
        // with its three fields filled in.
        if (record.contains(it.key()))
            normalised.insert(it.key(), it.value());
    }
    return normalised;
}
