#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

#include <QList>

class PasswordField;
class QCheckBox;
class QComboBox;
class QWidget;

// Uploading the readings to the weather networks: a section per network, its fields enabled
// under its switch.
class NetworksPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworksPane)
public:
    explicit NetworksPane(const PreferencesContext &context);

    void load() override;

private:
    struct Section
    {
        QCheckBox *enabled = nullptr;
        QWidget *fields = nullptr;
        QComboBox *place = nullptr;
        PasswordField *key = nullptr;
    };
    Section &addSection(QWidget *parent, const QString &title, BoolKey enabled, const QString &tip);
    void enableFields();

    PaneBinder binder;
    QList<Section> sections;
};
