#pragma once
#include "alerts/AlertChannels.h"
#include "alerts/AlertHost.h"

#include <QObject>
#include <functional>

// The alerts' ways out: e-mail through the mail sender, text messages to the modem, items to
// the desktop's workspace, and the places' stores and conditions as the owner hands them in.
class AlertWiring final : public QObject, public AlertChannels, public AlertHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertWiring)
public:
    using PlaceStore = std::function<NivoDataManager *(int locationIndex)>;
    using PlaceConditions = std::function<QString(int locationIndex)>;

    AlertWiring(PlaceStore store, PlaceConditions conditions, QObject *parent = nullptr);

    bool sendMail(const QString &body, const QString &subject, const QString &to,
                  std::function<void(bool accepted)> sent) override;
    void sendSMS(const QString &text) override;
    void openItem(const QString &path) override;

    NivoDataManager *alertDataManager(int locationIndex) const override;
    QString currentConditions(int locationIndex) const override;

Q_SIGNALS:
    // A text message for the modem.
    void smsRequested(const QString &text);

private:
    PlaceStore store;
    PlaceConditions conditions;
};
