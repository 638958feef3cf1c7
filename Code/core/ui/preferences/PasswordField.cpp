/*
 * Takes a password in a masked line edit and hands it to the secret store when editing ends, with
 * the outcome shown in a label below. commit() does the work, and the line edit's editingFinished
 * signal calls it. A stored password is never read back, so the field is empty after a success and
 * after clear().
 */
#include "PasswordField.h"
#include "platform/SecretStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PasswordField::PasswordField(const QString &secretAccount, const QString &name, QWidget *parent)
    : QWidget(parent), account(secretAccount)
{
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // Whether a password is stored is not asked here: the keyring may take seconds to answer.
    edit->setPlaceholderText(tr("type a new password to store it"));
    message = new QLabel(this);
    message->setObjectName(name + QStringLiteral("Message"));
    message->setWordWrap(true);
    // A hidden label takes no room in the layout, so the field is one line high until there is
    // something to report.
    message->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit);
    layout->addWidget(message);
    // Focus given to this widget, for instance through a form label's shortcut, goes on to the
    // line edit.
    setFocusProxy(edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(edit, &QLineEdit::editingFinished, this, [this] { commit(); });
}

bool PasswordField::commit()
{
    const QString typed = edit->text();
    // After a success the edit is empty, so a second editingFinished, as when focus leaves after
    // Return, ends here and the "Stored" message stays visible. The text is not trimmed: spaces
    // count as a password.
    if (typed.isEmpty())
        return false;
    if (typed.contains(u'\n') || typed.contains(u'\r')) {
        message->setStyleSheet(QStringLiteral("color: #b00020;"));
        message->setText(tr("A password cannot hold a line break."));
        message->show();
        return false;
    }
    QString error;
    SecretStore::Location where = SecretStore::Location::Keyring;
    // On failure the typed text stays in the field, so the user can try again without retyping it.
    if (!SecretStore::writePassword(account, typed, &error, &where)) {
        message->setStyleSheet(QStringLiteral("color: #b00020;"));
        message->setText(tr("The password could not be stored: %1").arg(error));
        message->show();
        return false;
    }
    edit->clear();
    // Removes the red left by an earlier error.
    message->setStyleSheet(QString());
    message->setText(where == SecretStore::Location::Keyring
                         ? tr("Stored in the desktop keyring.")
                         : tr("Stored in a file only you can read (no keyring answered)."));
    message->show();
    return true;
}

void PasswordField::clear()
{
    edit->clear();
    message->hide();
}
