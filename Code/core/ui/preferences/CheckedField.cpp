/*
 * Keeps one text setting in step with a line edit, with a message label below it for text that
 * fails the check. load() copies the stored text in; commit() trims, checks and stores it when
 * editing ends. Both set the message through showProblem(), and editing can only clear it.
 */
#include "CheckedField.h"
#include "settings/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CheckedField::CheckedField(const QString &key, FieldChecks::Check fieldCheck, QWidget *parent)
    : QWidget(parent), settingsKey(key), check(std::move(fieldCheck))
{
    edit = new QLineEdit(this);
    edit->setObjectName(key);
    message = new QLabel(this);
    message->setObjectName(key + QStringLiteral("Message"));
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #b00020;"));
    message->setAccessibleName(tr("Problem"));
    message->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit);
    layout->addWidget(message);
    // Focus given to this widget, as by a form label's shortcut, lands in the line edit.
    setFocusProxy(edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Return followed by leaving the field can run this twice; the second run finds the text
    // already stored and writes nothing. setText() in load() does not trigger it.
    connect(edit, &QLineEdit::editingFinished, this, [this] { commit(); });
    connect(edit, &QLineEdit::textEdited, this, [this] {
        // A message about the text typed before goes as the text changes.
        if (!shownProblem.isEmpty() && check(edit->text().trimmed()).isEmpty())
            showProblem(QString());
    });
}

void CheckedField::load()
{
    edit->setText(SettingsStore::sharedInstance()->stringForKey(settingsKey));
    edit->setCursorPosition(0);   // a long address shows its beginning
    showProblem(QString());
}

bool CheckedField::commit()
{
    const QString text = edit->text().trimmed();
    const QString found = check ? check(text) : QString();
    showProblem(found);
    if (!found.isEmpty())
        return false;
    SettingsStore *settings = SettingsStore::sharedInstance();
    // Unchanged text also returns true, but is neither written nor passed to afterStore. New text
    // is stored first, so the callback can already read it from the store.
    if (settings->stringForKey(settingsKey) != text) {
        settings->setObject(text, settingsKey);
        if (afterStore)
            afterStore(text);
    }
    return true;
}

void CheckedField::showProblem(const QString &text)
{
    shownProblem = text;
    message->setText(text);
    message->setVisible(!text.isEmpty());
    edit->setAccessibleDescription(text);
}
