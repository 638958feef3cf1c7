#pragma once
#include "PublishedReading.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The MQTT messages of a reading: the state of a place as retained JSON, and the Home Assistant
// discovery configuration of each of its quantities.
namespace MqttMessages {
struct Message
{
    QString topic;
    QByteArray payload;
};

QString stateTopic(const QString &prefix, int place);
QString availabilityTopic(const QString &prefix);
QByteArray statePayload(const PublishedReading &reading);
// One configuration per quantity of the place, below the discovery prefix.
QList<Message> discovery(const QString &prefix, const QString &discoveryPrefix, int place,
                         const QString &placeName);
}   // namespace MqttMessages
