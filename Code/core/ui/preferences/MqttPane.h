#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

class PasswordField;
class QWidget;

// Publishing the readings to an MQTT broker, and Home Assistant's discovery of them.
class MqttPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttPane)
public:
    explicit MqttPane(const PreferencesContext &context);

    void load() override;

private:
    void enableFields();

    PaneBinder binder;
    QWidget *fields = nullptr;   // children, enabled under the switch
    PasswordField *password = nullptr;
    class QCheckBox *enabled = nullptr;
};
