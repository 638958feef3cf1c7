/*
 * Lets the user switch on publishing to an MQTT broker and fill in the connection, topic and
 * discovery details. The binder ties the controls to their settings, apart from the password,
 * which goes by an account name of the secret store. One check box governs the rest:
 * enableFields() copies its state to the widget that holds all the other controls.
 */
#include "MqttPane.h"
#include "CheckedField.h"
#include "PaneForm.h"
#include "PasswordField.h"
#include "platform/SecretStore.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

MqttPane::MqttPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);
    // The callback uses both enabled and fields, so it must not run before the constructor has set
    // them.
    enabled = binder.check(new QCheckBox(tr("&Publish each reading to an MQTT broker"), this),
                           Keys::MQTTEnabled, [this] { enableFields(); });
    enabled->setToolTip(tr("Each measured reading of every place goes to the broker as "
                           "retained JSON, for home automation such as Home Assistant."));
    layout->addWidget(enabled);

    fields = new QWidget(this);
    auto *form = new QFormLayout(fields);
    auto *url = binder.field(new CheckedField(
        Keys::MQTTURL, FieldChecks::url({QStringLiteral("mqtt"), QStringLiteral("mqtts")}),
        fields));
    url->lineEdit()->setPlaceholderText(QStringLiteral("mqtt://homeassistant.local:1883"));
    url->lineEdit()->setToolTip(tr("The broker: mqtt://host:port, or mqtts://host:port for TLS."));
    form->addRow(tr("&Broker:"), url);
    auto *user = binder.field(new CheckedField(Keys::MQTTUser, FieldChecks::oneLine, fields));
    user->lineEdit()->setToolTip(tr("The login name at the broker. Empty: no login."));
    form->addRow(tr("&User name:"), user);
    // Kept as a member because load() has to clear it separately; binder.load() does not cover it.
    password = new PasswordField(QLatin1String(SecretStore::mqttAccount),
                                 QStringLiteral("MQTTPassword"), fields);
    password->lineEdit()->setToolTip(tr("The password at the broker. Kept in the desktop "
                                        "keyring, never in the settings file."));
    form->addRow(tr("Pass&word:"), password);
    auto *prefix =
        binder.field(new CheckedField(Keys::MQTTTopicPrefix, FieldChecks::oneLine, fields));
    prefix->lineEdit()->setToolTip(tr("Readings go to PREFIX/1/state, PREFIX/2/state and "
                                      "PREFIX/3/state; PREFIX/status says online or offline."));
    form->addRow(tr("&Topic prefix:"), prefix);
    auto *discovery = binder.check(
        new QCheckBox(tr("Let Home Assistant &discover the places"), fields), Keys::MQTTDiscovery);
    discovery->setToolTip(tr("Publishes a device per place with a sensor per quantity, in "
                             "Home Assistant's MQTT discovery format."));
    form->addRow(QString(), discovery);
    auto *discoveryPrefix =
        binder.field(new CheckedField(Keys::MQTTDiscoveryPrefix, FieldChecks::oneLine, fields));
    discoveryPrefix->lineEdit()->setToolTip(tr("Home Assistant's discovery prefix; "
                                               "homeassistant unless you changed it there."));
    form->addRow(tr("Discovery pre&fix:"), discoveryPrefix);
    layout->addWidget(fields);
    layout->addStretch();
    // Sets the starting state, so the fields match the check box even before load() is called.
    enableFields();
}

// The order matters: enableFields() reads the check box, so the binder must have put the stored
// value there first.
void MqttPane::load()
{
    binder.load();
    password->clear();
    enableFields();
}

// Disabling the container greys out everything in it without clearing what was entered.
void MqttPane::enableFields()
{
    fields->setEnabled(enabled->isChecked());
}
