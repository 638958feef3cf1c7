#pragma once
#include "WeatherFetchCycle.h"
#include "publish/MqttPublisher.h"

#include <QObject>
#include <QTimer>
#include <functional>

class NivoDataManager;

// Hands each measured reading to the MQTT publisher, and starts, stops or restarts it as its
// settings change.
class MqttWiring final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttWiring)
public:
    using DataManagerLookup = std::function<NivoDataManager *(int index)>;

    explicit MqttWiring(DataManagerLookup dataManagers, QObject *parent = nullptr);
    ~MqttWiring() override;

    // Reads the settings and connects when publishing is on.
    void start();
    void stop();
    void readingStored(int locationIndex, WeatherFetchCycle::ReadingKind kind);

private:
    void settingChanged(const QString &key);

    MqttPublisher publisher;
    DataManagerLookup dataManagers;
    QTimer restartLater;   // several keys written together: one restart
    bool started = false;
};
