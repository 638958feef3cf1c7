#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"
#include "settings/SettingsKeys.h"

#include <QList>

class PathChooser;
class QCheckBox;
class QComboBox;

// The ice, rain and clear-sky alerts: the places each watches, what sets it off, and how it is
// delivered.
class AlertsPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertsPane)
public:
    explicit AlertsPane(const PreferencesContext &context);

    void load() override;

private:
    struct Launch
    {
        QCheckBox *on;
        PathChooser *path;
    };
    QWidget *alertBox(const QString &title, const Keys::AlertKeys &keys, const QString &what,
                      QList<QPair<QString, QWidget *>> extraRows);
    void checkLaunchEnabled();

    PaneBinder binder;
    QList<QComboBox *> locationMenus;   // children
    QList<Launch> launches;
};
