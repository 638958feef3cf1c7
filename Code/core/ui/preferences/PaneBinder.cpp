/*
 * Connects each control's change signal to a write into the shared settings store, followed by the
 * caller's optional follow-up, and remembers the control in a list. load() walks that list and
 * converts each stored value back into what the control shows, with signals blocked so that
 * nothing is written in return. A CheckedField stores and loads itself, so it is only listed and
 * given its follow-up. The list holds plain pointers, so the controls must still exist whenever
 * load() runs.
 */
#include "PaneBinder.h"
#include "CheckedField.h"
#include "settings/SettingsStore.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <cmath>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Names the control after its key, unless the caller has already given it a name.
void named(QWidget *control, const QString &key)
{
    if (control->objectName().isEmpty())
        control->setObjectName(key);
}
}   // namespace

QCheckBox *PaneBinder::check(QCheckBox *box, const QString &key, After after)
{
    named(box, key);
    // The handler holds its own copies of key and after, and the connection ends with the box. The
    // value is stored before the follow-up runs, so the follow-up can read it from the store.
    QObject::connect(box, &QCheckBox::toggled, box, [key, after](bool on) {
        settings()->setBool(on, key);
        if (after)
            after();
    });
    bound.append({box, key});
    return box;
}

QCheckBox *PaneBinder::numberCheck(QCheckBox *box, const QString &key, After after)
{
    named(box, key);
    QObject::connect(box, &QCheckBox::toggled, box, [key, after](bool on) {
        settings()->setInteger(on ? 1 : 0, key);
        if (after)
            after();
    });
    // The last value marks the box as a number, so load() reads an integer and checks the box for
    // anything other than 0.
    bound.append({box, key, 1, true});
    return box;
}

QComboBox *PaneBinder::menu(QComboBox *menu, const QString &key, After after)
{
    named(menu, key);
    QObject::connect(menu, &QComboBox::currentIndexChanged, menu, [key, after](int index) {
        // An index of -1 means that nothing is selected, as when a menu is emptied; it must not
        // replace the stored choice.
        if (index < 0)
            return;
        settings()->setInteger(index, key);
        if (after)
            after();
    });
    bound.append({menu, key});
    return menu;
}

QDoubleSpinBox *PaneBinder::number(QDoubleSpinBox *box, const QString &key, After after)
{
    named(box, key);
    // Without this, typing 12.5 would also store the steps on the way, such as 1 and 12, and run
    // the follow-up for each.
    box->setKeyboardTracking(false);
    // The box holds its value within its range, so whatever it shows can be stored.
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [key, after](double value) {
        settings()->setFloat(float(value), key);
        if (after)
            after();
    });
    bound.append({box, key});
    return box;
}

QAbstractSlider *PaneBinder::slider(QAbstractSlider *slider, const QString &key, double scale,
                                    After after)
{
    named(slider, key);
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider,
                     [slider, key, scale, after](int position) {
                         // With a scale of 2 and a maximum of 100, position 50 is stored as 1.0.
                         // The maximum is read at each change and must not be 0.
                         settings()->setFloat(float(position * scale / slider->maximum()), key);
                         if (after)
                             after();
                     });
    bound.append({slider, key, scale});
    return slider;
}

QPlainTextEdit *PaneBinder::text(QPlainTextEdit *edit, const QString &key, After after)
{
    named(edit, key);
    // Tab moves to the next control instead of entering a tab into the text.
    edit->setTabChangesFocus(true);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, key, after] {
        settings()->setObject(edit->toPlainText(), key);
        if (after)
            after();
    });
    bound.append({edit, key});
    return edit;
}

CheckedField *PaneBinder::field(CheckedField *field, After after)
{
    // Without a follow-up, one set on the field earlier stays in place.
    if (after)
        field->setAfterStore([after](const QString &) { after(); });
    bound.append({field, field->key()});
    return field;
}

void PaneBinder::load()
{
    SettingsStore *s = settings();
    for (const Bound &each : std::as_const(bound)) {
        std::visit(
            [&](auto *control) {
                using Control = std::remove_pointer_t<decltype(control)>;
                if constexpr (std::is_same_v<Control, CheckedField>) {
                    control->load();
                } else {
                    // Blocks the control's signals until the end of this branch, so that filling
                    // it neither stores a value nor runs the follow-up. A value that the control
                    // had to limit thus stays unchanged in the store until the user changes the
                    // control.
                    const QSignalBlocker quiet(control);
                    if constexpr (std::is_same_v<Control, QCheckBox>)
                        control->setChecked(each.asNumber ? s->integerForKey(each.key) != 0
                                                          : s->boolForKey(each.key));
                    else if constexpr (std::is_same_v<Control, QComboBox>)
                        control->setCurrentIndex(
                            std::clamp(int(s->integerForKey(each.key)), 0, control->count() - 1));
                    else if constexpr (std::is_same_v<Control, QDoubleSpinBox>)
                        control->setValue(s->floatForKey(each.key));
                    else if constexpr (std::is_same_v<Control, QAbstractSlider>)
                        control->setValue(int(std::lround(s->floatForKey(each.key) *
                                                          control->maximum() / each.scale)));
                    else if constexpr (std::is_same_v<Control, QPlainTextEdit>)
                        control->setPlainText(s->stringForKey(each.key));
                }
            },
            each.control);
    }
}
