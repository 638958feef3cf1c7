#pragma once
#include "alerts/AlertChannels.h"
#include "alerts/AlertHost.h"

#include <QList>
#include <QStringList>

// Channels that deliver nothing and record every hand-over in order: "mail SUBJECT -> ADDRESS",
// "sms", "open PATH".
class RecordingChannels final : public AlertChannels
{
public:
    struct Mail
    {
        QString body;
        QString subject;
        QString to;
    };

    bool sendMail(const QString &body, const QString &subject, const QString &to,
                  std::function<void(bool accepted)> sent) override
    {
        mails.append({body, subject, to});
        events.append(QStringLiteral("mail %1 -> %2").arg(subject, to));
        if (mailWorks && sent)
            sent(true);
        return mailWorks;
    }
    void sendSMS(const QString &text) override
    {
        sms.append(text);
        events.append(QStringLiteral("sms"));
    }
    void openItem(const QString &path) override { events.append(QStringLiteral("open ") + path); }

    // The events since the last call.
    QStringList take() { return std::exchange(events, {}); }

    bool mailWorks = true;
    QStringList events;
    QList<Mail> mails;
    QStringList sms;
};

// A host whose places are whatever stores the test made (none by default).
class TestAlertHost final : public AlertHost
{
public:
    NivoDataManager *alertDataManager(int locationIndex) const override
    {
        return locationIndex >= 0 && locationIndex < 3 ? managers[locationIndex] : nullptr;
    }
    QString currentConditions(int locationIndex) const override
    {
        return locationIndex >= 0 && locationIndex < 3 ? conditions[locationIndex] : QString();
    }

    NivoDataManager *managers[3] = {};
    QString conditions[3];
};
