#pragma once
#include "FieldChecks.h"
#include "settings/SettingKey.h"

#include <QList>
#include <QString>
#include <functional>
#include <variant>

class CheckedField;
class QAbstractSlider;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QWidget;

// Ties a pane's controls to their settings keys: each control writes its key the moment it
// changes and then runs the pane's follow-up; load() fills every control from the store
// without writing anything back.
class PaneBinder final
{
    Q_DISABLE_COPY_MOVE(PaneBinder)
public:
    using After = std::function<void()>;

    PaneBinder() = default;

    QCheckBox *check(QCheckBox *box, const QString &key, After after = {});
    // A check box over an index key: stored as 1 or 0.
    QCheckBox *numberCheck(QCheckBox *box, const QString &key, After after = {});
    // A menu whose index is the stored value.
    QComboBox *menu(QComboBox *menu, const QString &key, After after = {});
    // A number with a range, stored as a float.
    QDoubleSpinBox *number(QDoubleSpinBox *box, const QString &key, After after = {});
    // A slider over 0-100 standing for 0.0-scale.
    QAbstractSlider *slider(QAbstractSlider *slider, const QString &key, double scale,
                            After after = {});
    // Text of several lines, stored as typed.
    QPlainTextEdit *text(QPlainTextEdit *edit, const QString &key, After after = {});
    CheckedField *field(CheckedField *field, After after = {});

    // The same by typed key (SettingsKeys.h), the kind of the key matching the control's.
    QCheckBox *check(QCheckBox *box, BoolKey key, After after = {})
    {
        return check(box, key.string(), std::move(after));
    }
    QCheckBox *numberCheck(QCheckBox *box, IndexKey key, After after = {})
    {
        return numberCheck(box, key.string(), std::move(after));
    }
    QComboBox *menu(QComboBox *menu, IndexKey key, After after = {})
    {
        return this->menu(menu, key.string(), std::move(after));
    }
    QDoubleSpinBox *number(QDoubleSpinBox *box, FloatKey key, After after = {})
    {
        return number(box, key.string(), std::move(after));
    }
    QAbstractSlider *slider(QAbstractSlider *slider, FloatKey key, double scale, After after = {})
    {
        return this->slider(slider, key.string(), scale, std::move(after));
    }
    QPlainTextEdit *text(QPlainTextEdit *edit, StringKey key, After after = {})
    {
        return text(edit, key.string(), std::move(after));
    }

    void load();

private:
    struct Bound
    {
        std::variant<QCheckBox *, QComboBox *, QDoubleSpinBox *, QAbstractSlider *,
                     QPlainTextEdit *, CheckedField *>
            control;
        QString key;
        double scale = 1;
        bool asNumber = false;
    };
    QList<Bound> bound;
};
