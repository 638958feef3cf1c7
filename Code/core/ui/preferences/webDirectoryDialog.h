#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// Asks for the published pages to be listed in the directory of users' weather pages: the
// address and a note go by e-mail; a sheet on the preferences window says how it went. Nothing
// is stored.
class webDirectoryDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(webDirectoryDialog)
public:
    explicit webDirectoryDialog(QWidget *parentWindow);

    void showForm();
    void webDirectoryOK();
    QLineEdit *url() const { return urlText; }
    QPlainTextEdit *notes() const { return notesTextField; }

private:
    QLineEdit *urlText = nullptr;   // children
    QPlainTextEdit *notesTextField = nullptr;
    QWidget *parentWindow = nullptr;   // not owned
};
