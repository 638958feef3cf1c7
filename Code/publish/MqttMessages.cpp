/*
 * Builds topics and JSON payloads for MQTT without sending anything itself. One table of
 * quantities drives both kinds of message: statePayload() writes a reading's values under the
 * table's keys, and discovery() writes a configuration whose template picks the same key out of
 * that state. Topics come from the same two helpers in both directions, so what is announced and
 * what is published cannot drift apart.
 */
#include "MqttMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
// The key is at once the state's JSON field, the end of the unique id and part of the discovery
// topic, so renaming one makes a new entity for the receiver. A null value pointer marks a
// quantity that is not a number.
struct Quantity
{
    const char *key;
    const char *name;
    const char *unit;          // nullptr: a text
    const char *deviceClass;   // nullptr: none fits
    std::optional<double> PublishedReading::*value;
};

// The conditions row has no value pointer: discovery() announces it like the rest, while
// statePayload() skips it in the loop and adds the text by hand under the same key.
const Quantity quantities[] = {
    {"temperature", "Temperature", "°C", "temperature", &PublishedReading::temperature},
    {"dewpoint", "Dew point", "°C", "temperature", &PublishedReading::dewpoint},
    {"windchill", "Wind chill", "°C", "temperature", &PublishedReading::windchill},
    {"humidity", "Humidity", "%", "humidity", &PublishedReading::humidity},
    {"pressure", "Pressure", "hPa", "atmospheric_pressure", &PublishedReading::pressure},
    {"windspeed", "Wind speed", "km/h", "wind_speed", &PublishedReading::windspeed},
    {"winddirection", "Wind direction", "°", nullptr, &PublishedReading::winddirection},
    {"precipitation", "Precipitation", "mm/h", "precipitation_intensity",
     &PublishedReading::precipitation},
    {"conditions", "Conditions", nullptr, nullptr, nullptr},
};

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
}   // namespace

QString MqttMessages::stateTopic(const QString &prefix, int place)
{
    return QStringLiteral("%1/%2/state").arg(prefix).arg(place);
}

QString MqttMessages::availabilityTopic(const QString &prefix)
{
    return prefix + QStringLiteral("/status");
}

QByteArray MqttMessages::statePayload(const PublishedReading &reading)
{
    QJsonObject state;
    QJsonObject units;
    state[QStringLiteral("time")] = reading.time.toUTC().toString(Qt::ISODate);
    state[QStringLiteral("place")] = reading.placeName;
    for (const Quantity &quantity : quantities) {
        if (!quantity.value)
            continue;
        // A quantity that was not received is left out of both the values and the units, never
        // sent as zero. A value of 21.456 goes out as 21.46.
        const std::optional<double> &value = reading.*quantity.value;
        if (!value)
            continue;
        // Rounded as the record keeps them; a float's last digits are noise.
        state[text(quantity.key)] = std::round(*value * 100.0) / 100.0;
        units[text(quantity.key)] = text(quantity.unit);
    }
    if (!reading.conditions.isEmpty())
        state[QStringLiteral("conditions")] = reading.conditions;
    state[QStringLiteral("units")] = units;
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

QList<MqttMessages::Message> MqttMessages::discovery(const QString &prefix,
                                                     const QString &discoveryPrefix, int place,
                                                     const QString &placeName)
{
    // The device id ties the entities of a place together; place 1 gives nivostat_1, and its
    // temperature the unique id nivostat_1_temperature.
    const QString device = QStringLiteral("nivostat_%1").arg(place);
    QJsonObject deviceObject{{QStringLiteral("identifiers"), QJsonArray{device}},
                             {QStringLiteral("name"), QStringLiteral("Nivostat %1").arg(placeName)},
                             {QStringLiteral("manufacturer"), QStringLiteral("Nivostat")},
                             {QStringLiteral("model"), QStringLiteral("Weather station")}};
    QList<Message> messages;
    for (const Quantity &quantity : quantities) {
        const QString key = text(quantity.key);
        QJsonObject config{
            {QStringLiteral("name"), text(quantity.name)},
            {QStringLiteral("unique_id"), device + u'_' + key},
            {QStringLiteral("state_topic"), stateTopic(prefix, place)},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(key)},
            {QStringLiteral("availability_topic"), availabilityTopic(prefix)},
            {QStringLiteral("device"), deviceObject}};
        // Only a number gets a unit and a state class; the conditions text goes without both.
        if (quantity.unit) {
            config[QStringLiteral("unit_of_measurement")] = text(quantity.unit);
            config[QStringLiteral("state_class")] = QStringLiteral("measurement");
        }
        if (quantity.deviceClass)
            config[QStringLiteral("device_class")] = text(quantity.deviceClass);
        // With the default prefix, the temperature of place 1 lands on
        // homeassistant/sensor/nivostat_1/temperature/config.
        messages.append({QStringLiteral("%1/sensor/%2/%3/config").arg(discoveryPrefix, device, key),
                         QJsonDocument(config).toJson(QJsonDocument::Compact)});
    }
    return messages;
}
