/*
 * Declares the pane whose three speech switches share one handler, while its remaining two
 * controls are tied to their settings by the binder.
 */
#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"
#include "settings/SettingKey.h"

class QCheckBox;
class QComboBox;

// What is spoken when the weather is updated, and for which place.
class SpeechPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeechPane)
public:
    explicit SpeechPane(const PreferencesContext &context);

    void load() override;

private:
    void speech_pref_changed(QCheckBox *changed, BoolKey key);
    void checkSpeakIfChangedEnabled();

    PaneBinder binder;
    QCheckBox *speechCurrent = nullptr;   // children
    QCheckBox *speechDeltas = nullptr;
    QCheckBox *speechTime = nullptr;
    // Can be used only while at least one of the three boxes above is ticked.
    QCheckBox *speechOnlyIfChanged = nullptr;
    QComboBox *speechLocationMenu = nullptr;
};
