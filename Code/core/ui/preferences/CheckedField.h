#pragma once
#include "FieldChecks.h"
#include "settings/SettingKey.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

// A text field for one settings key: when the person is done typing (Return, or leaving the
// field) the text is checked; a value the program can use is stored at once, any other shows
// its message under the field and is not stored.
class CheckedField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckedField)
public:
    CheckedField(const QString &key, FieldChecks::Check check, QWidget *parent = nullptr);
    CheckedField(StringKey key, FieldChecks::Check fieldCheck, QWidget *parent = nullptr)
        : CheckedField(key.string(), std::move(fieldCheck), parent)
    {}

    QLineEdit *lineEdit() const { return edit; }
    QLabel *messageLabel() const { return message; }
    QString problem() const { return shownProblem; }
    const QString &key() const { return settingsKey; }

    // Fills the field from the store and clears any message.
    void load();
    // Checks and stores the typed text now; true when it was stored.
    bool commit();
    // Called after each value stored.
    void setAfterStore(std::function<void(const QString &)> after)
    {
        afterStore = std::move(after);
    }

private:
    void showProblem(const QString &text);

    QString settingsKey;
    FieldChecks::Check check;
    std::function<void(const QString &)> afterStore;
    QLineEdit *edit = nullptr;   // children
    QLabel *message = nullptr;
    QString shownProblem;
};
