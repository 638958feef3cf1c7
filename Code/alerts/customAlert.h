#pragma once
#include "AlertKind.h"
#include "CurrentData.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class AlertChannels;
class AlertHost;
class AlertMail;
struct AlertMessage;
class OstrelRulesController;

// Runs the custom alert rules at one place after each reading. A rule fires on a true reading
// only after at least eight false ones there (or right after a start or a change of the rules);
// every true reading starts the wait again.
class customAlert final : public AlertKind
{
public:
    customAlert(int locationIndex, const OstrelRulesController &rules, AlertChannels &channels,
                const AlertHost &host, AlertMail &mail);

    // count counters, each ready to fire.
    void setNumberOfRules(int count);
    void checkReading(const Reading &reading) override;
    void checkRules(const QString &conditions);
    // The place's latest values and their changes over the hour, in the person's units.
    CurrentData collectData(const QString &conditions) const;
    // The rule's actions, in order: the chosen item, the e-mail, the text message.
    void runAlert(const QVariantMap &rule, const CurrentData &data);
    // The tester calls these with test set; the mail then goes out as a test.
    void emailAlert(const QVariantMap &rule, const CurrentData &data, bool test);
    void smsAlert(const QVariantMap &rule, const CurrentData &data, bool test);
    // The rule's mail text with its tokens (N$ t$ L$ C$ dT$ dD$ dW$ dP$ T$ WD$ D$ W$ P$) filled
    // in. What a token puts in is not read for tokens again.
    QString mailText(const QVariantMap &rule, const CurrentData &data) const;
    // What the rule sends: its mail (a test's when test is set) and its text message.
    AlertMessage message(const QVariantMap &rule, const CurrentData &data, bool test) const;

    int locationIndex() const { return my_location; }
    QList<int> counters() const { return not_in_alert_count_array; }

private:
    const OstrelRulesController &rules;
    AlertChannels &channels;
    const AlertHost &host;
    AlertMail &mail;
    int my_location = 0;
    QList<int> not_in_alert_count_array;
};
