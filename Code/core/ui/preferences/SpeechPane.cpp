/*
 * Builds the speech pane and keeps its controls in step with the settings. The three boxes that
 * choose what is spoken are wired by hand to speech_pref_changed, because a change has to be
 * announced before it is stored; the other two controls go through the binder. Both load() and a
 * change end in checkSpeakIfChangedEnabled, which derives the fourth box's state from the first
 * three.
 */
#include "SpeechPane.h"
#include "PaneForm.h"
#include "PaneMenus.h"
#include "notify/SpeechManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

SpeechPane::SpeechPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *form = topForm(this);
    // Fills in the member behind the pointer, then connects it. The handler captures the box and
    // key by value, since the lambda's own parameters are gone by the time a box is toggled.
    const auto made = [this](QCheckBox **box, const QString &text, BoolKey key,
                             const QString &tip) {
        *box = new QCheckBox(text, this);
        (*box)->setObjectName(key.string());
        (*box)->setToolTip(tip);
        connect(*box, &QCheckBox::toggled, this,
                [this, changed = *box, key] { speech_pref_changed(changed, key); });
    };
    made(&speechCurrent, tr("Speak the &weather when it is updated"), Keys::Speech,
         tr("Reads the current conditions aloud after every update (every 15 minutes)."));
    made(&speechDeltas, tr("Speak the &changes since the last update"), Keys::SpeechDeltas,
         tr("Says how much temperature, pressure and wind have changed since the last update."));
    made(&speechTime, tr("Speak the &time"), Keys::SpeechTime, tr("Says the time of the update."));
    form->addRow(tr("Speak:"), speechCurrent);
    form->addRow(QString(), speechDeltas);
    form->addRow(QString(), speechTime);

    speechOnlyIfChanged = binder.check(
        new QCheckBox(tr("Only when the weather has &changed"), this), Keys::SpeechIfChanged);
    speechOnlyIfChanged->setToolTip(tr("Stays quiet after an update that brought the same "
                                       "weather. Needs one of the three above."));
    form->addRow(QString(), speechOnlyIfChanged);

    speechLocationMenu =
        binder.menu(PaneMenus::places(this, tr("The place whose weather is spoken.")),
                    Keys::speechLocationMenu);
    form->addRow(tr("&Place:"), speechLocationMenu);
}

void SpeechPane::load()
{
    binder.load();
    SettingsStore *s = SettingsStore::sharedInstance();
    for (auto [box, key] : {std::pair{speechCurrent, Keys::Speech},
                            {speechDeltas, Keys::SpeechDeltas},
                            {speechTime, Keys::SpeechTime}}) {
        // Without the blocker, setChecked() would emit toggled() and run speech_pref_changed,
        // which would announce and store a change nobody made.
        const QSignalBlocker quiet(box);
        box->setChecked(s->boolForKey(key));
    }
    PaneMenus::renamePlaces(speechLocationMenu);
    checkSpeakIfChangedEnabled();
}

// toggled() comes after the box has changed, so isChecked() gives the new state here, for the
// changed box as for the other two.
void SpeechPane::speech_pref_changed(QCheckBox *changed, BoolKey key)
{
    // Announced before it is stored: the speech service says what changes.
    SpeechManager::sharedInstance()->speak_speech_prefs_changes(
        speechCurrent->isChecked(), speechDeltas->isChecked(), speechTime->isChecked());
    SettingsStore::sharedInstance()->setBool(changed->isChecked(), key);
    checkSpeakIfChangedEnabled();
}

// One ticked box out of the three is enough. With none ticked the fourth is greyed out but keeps
// its own tick, so it returns as it was.
void SpeechPane::checkSpeakIfChangedEnabled()
{
    speechOnlyIfChanged->setEnabled(speechCurrent->isChecked() || speechDeltas->isChecked() ||
                                    speechTime->isChecked());
}
