#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

// A password typed into a hidden field and kept in the secret store under its account, never in
// the settings. The field shows nothing of a stored password; a new one replaces it.
class PasswordField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordField)
public:
    PasswordField(const QString &account, const QString &name, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return edit; }
    QLabel *messageLabel() const { return message; }
    // Stores what was typed; true when stored (an empty field stores nothing).
    bool commit();
    void clear();

private:
    QString account;
    QLineEdit *edit = nullptr;   // children
    QLabel *message = nullptr;
};
