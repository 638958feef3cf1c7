/*
 * Keeps the rules as raw records in memory, loads and saves them as a whole list, and evaluates
 * them against a place's current data. Editor changes touch only memory until saveRulesArray()
 * writes them and announces the count. A file that cannot be read is moved aside before anything
 * is written at its path, and if the move fails nothing is written. Evaluation goes from
 * testRule(), which applies the place gate, through testRuleWithDict(), which joins the clauses,
 * to runRule() for a single clause.
 */
#include "OstrelRulesController.h"
#include "AlertCommon.h"
#include "AlertRule.h"
#include "RulesFile.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"

#include <QRegularExpression>
#include <algorithm>

QString OstrelRulesController::defaultRulesFilePath()
{
    return NivoPaths::nivoDataDir() + QStringLiteral("/Nivo rules.plist");
}

OstrelRulesController::OstrelRulesController(const QString &rulesFile, QObject *parent)
    : QObject(parent), path(rulesFile)
{}

std::optional<QList<QVariantMap>> OstrelRulesController::loadRulesArray() const
{
    RulesFile::Contents contents = RulesFile::read(path);
    // An empty list and no list differ: the first means the file was read and holds no rules. The
    // rules in memory are not touched.
    if (contents.status != RulesFile::Status::Ok)
        return std::nullopt;
    return std::move(contents.rules);
}

bool OstrelRulesController::keepUnreadableFileAside()
{
    // An empty name means the move failed. True tells both callers that the path is free for a new
    // file.
    const QString kept = RulesFile::keepAside(path, AlertCommon::now());
    if (kept.isEmpty()) {
        logError(NivoFormat::format(L("The alert rules file %@ cannot be read and could not be "
                                      "moved aside; it is left as it is, and no alert rules are "
                                      "written over it."),
                                    {path}));
        return false;
    }
    logWarning(NivoFormat::format(L("The alert rules file %@ cannot be read; it was kept as %@."),
                                  {path, kept}));
    return true;
}

void OstrelRulesController::initRulesArray()
{
    RulesFile::Contents contents = RulesFile::read(path);
    // Set before the save below, which writes this member and not the contents just read.
    rules = std::move(contents.rules);
    bool create = contents.status == RulesFile::Status::Missing;
    if (contents.status == RulesFile::Status::Unreadable) {
        // If the bad file could not be moved, create stays false and the path is left alone.
        create = keepUnreadableFileAside();
        logEntry(L("Nivostat runs with no alert rules."));
    }
    if (create && !saveRulesArray())
        logError(L("ERROR: Could not create Alert rules file."));
    // When a file was created, the save has already sent the count once. Sending it here covers
    // the ordinary load, where nothing is saved.
    Q_EMIT numberOfRulesChanged(numberOfRules());
}

bool OstrelRulesController::saveRulesArray()
{
    // Sent before the write, because the list in memory is in force even if writing fails.
    Q_EMIT numberOfRulesChanged(numberOfRules());
    // Whatever stands at the path now: a file that cannot be read may be someone's only copy.
    if (RulesFile::read(path).status == RulesFile::Status::Unreadable && !keepUnreadableFileAside())
        return false;
    QString reason;
    if (RulesFile::write(path, rules, &reason))
        return true;
    logEntry(
        NivoFormat::format(L("The alert rules could not be written to %@: %@"), {path, reason}));
    return false;
}

void OstrelRulesController::appendRule(const QVariantMap &rule)
{
    // No signal goes out for a change in memory; listeners hear of the new length at the next
    // save.
    rules.append(rule);
}

bool OstrelRulesController::replaceRule(int index, const QVariantMap &rule)
{
    if (index < 0 || index >= rules.size())
        return false;
    rules[index] = rule;
    return true;
}

bool OstrelRulesController::removeRule(int index)
{
    if (index < 0 || index >= rules.size())
        return false;
    rules.removeAt(index);
    return true;
}

float OstrelRulesController::scanOperand(const QString &text, bool *found)
{
    // The match is anchored at the start and ignores what follows: " 12.5 mph" gives 12.5, ".5e1"
    // gives 5, and "3,5" gives 3 because only a point is a decimal sign.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (found)
        *found = match.hasMatch();
    if (!match.hasMatch())
        return 0;
    return float(match.captured(1).toDouble());
}

bool OstrelRulesController::runRule(qint64 variable, qint64 test, const QString &operandText,
                                    float x, const CurrentData &data)
{
    // Conditions are tested with operandText alone, the quantities further down with x alone.
    if (variable == 0) {
        // Words are compared whole, so an operand containing a blank equals none of them. For
        // "Light Rain" and the operand "rain", test 0 is true and test 1 false, while tests 2 and
        // 3 are both false because they require a text of one word. An empty text still splits
        // into one empty word.
        const QStringList words = data.currentConditionsStr.split(QLatin1Char(' '));
        const auto equal = [&operandText](const QString &word) {
            return word.compare(operandText, Qt::CaseInsensitive) == 0;
        };
        switch (test) {
        case 0:
            return std::any_of(words.begin(), words.end(), equal);
        case 1:
            return std::none_of(words.begin(), words.end(), equal);
        case 2:
            return words.size() == 1 && equal(words.first());
        case 3:
            return words.size() == 1 && !equal(words.first());
        default:
            NSLog(QStringLiteral("Hit default in NivoRulesController:runRule in varConditionMenu "
                                 "(0 to 3) processing. Please report this to Osmerk."));
            return false;
        }
    }
    float v = 0;
    float d = 0;
    switch (variable) {
    case 1:
        v = data.currentTemperature;
        d = data.deltaTemperature;
        break;
    case 2:
        v = data.currentDewpoint;
        d = data.deltaDewpoint;
        break;
    case 3:
        v = data.currentWindspeed;
        d = data.deltaWindspeed;
        break;
    case 4:
        v = data.currentPressure;
        d = data.deltaPressure;
        break;
    default:
        NSLog(QStringLiteral("Hit default in NivoRulesController:runRule in varMenu processing. "
                             "Please report this to Osmerk."));
        break;
    }
    // Without a reading an hour back the change is not known: it neither rose nor fell.
    switch (test) {
    case 4:
        return v > x;
    case 5:
        return v < x;
    case 6:
        return CurrentData::isKnownChange(d) && d > x;
    // The operand is the size of the fall: with 3, a change of -4 passes since -4 < -3, but -2
    // does not, nor does exactly -3.
    case 7:
        return CurrentData::isKnownChange(d) && d < -x;
    default:
        NSLog(QStringLiteral("Hit default in NivoRulesController:runRule in varConditionMenu "
                             "processing. Please report this to Osmerk."));
        return false;
    }
}

bool OstrelRulesController::testRuleWithDict(const QVariantMap &record, const CurrentData &data)
{
    const AlertRule rule = AlertRule::fromRecord(record);
    // The operand goes in both as text and as a number, since the variable decides which is used;
    // one without a leading number counts as 0 for a quantity.
    const auto clause = [&rule, &data](int i) {
        const RuleClause &c = rule.conditions[size_t(i)];
        return runRule(c.varmenu, c.varConditionMenu, c.varConditionVariable,
                       scanOperand(c.varConditionVariable), data);
    };
    bool result = clause(0);
    if (rule.logical1Menu != 0) {
        const bool r2 = clause(1);
        result = rule.logical1Menu == 1 ? result && r2 : result || r2;
    }
    // Applied to the result so far: true OR false AND false is (true OR false) AND false, hence
    // false, where the usual precedence would give true. Clause 3 can also join clause 1 directly
    // when clause 2 is unused.
    if (rule.logical2Menu != 0) {
        const bool r3 = clause(2);
        result = rule.logical2Menu == 1 ? result && r3 : result || r3;
    }
    return result;
}

bool OstrelRulesController::testRule(int index, int locationIndex, const CurrentData &data) const
{
    // After a removal that is not yet saved, the count last announced is larger than the list, so
    // an index from it may lie past the end.
    if (index < 0 || index >= rules.size())
        return false;
    const QVariantMap &rule = rules.at(index);
    if (!AlertCommon::isLocationInSet(AlertRule::fromRecord(rule).locationMenu, locationIndex))
        return false;
    return testRuleWithDict(rule, data);
}
