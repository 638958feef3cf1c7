/*
 * Asks for an address and a note, passes them to WebDirectorySubmission when OK is pressed, and
 * shows the outcome on the parent window. The form opens without blocking its caller, so the work
 * continues in webDirectoryOK, reached through the button box's signal; Cancel only closes the
 * form.
 */
#include "webDirectoryDialog.h"
#include "PaneSheets.h"
#include "web/WebDirectorySubmission.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

webDirectoryDialog::webDirectoryDialog(QWidget *parent) : QDialog(parent), parentWindow(parent)
{
    setObjectName(QStringLiteral("webDirectoryDialog"));
    setWindowTitle(tr("List Your Web Pages"));
    setWindowModality(Qt::WindowModal);
    urlText = new QLineEdit(this);
    urlText->setObjectName(QStringLiteral("urlText"));
    urlText->setPlaceholderText(QStringLiteral("https://www.example.org/weather/"));
    urlText->setToolTip(tr("The address at which your published weather pages can be read."));
    notesTextField = new QPlainTextEdit(this);
    notesTextField->setObjectName(QStringLiteral("notesTextField"));
    // Tab moves on to the buttons instead of putting a tab character into the notes.
    notesTextField->setTabChangesFocus(true);
    notesTextField->setToolTip(tr("A few words about your station for the listing."));
    auto *form = new QFormLayout;
    form->addRow(tr("Address of your &pages:"), urlText);
    form->addRow(tr("&Notes:"), notesTextField);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &webDirectoryDialog::webDirectoryOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(460, 280);
}

void webDirectoryDialog::showForm()
{
    // open() returns at once and holds up only the parent window, not the whole program.
    open();
}

void webDirectoryDialog::webDirectoryOK()
{
    // Closed before the submission, so that this window-modal form no longer blocks the parent
    // when the sheet appears there. The fields keep their text after closing and can still be read
    // below.
    accept();
    const WebDirectorySubmission::Outcome outcome =
        WebDirectorySubmission::webDirectoryOK(urlText->text(), notesTextField->toPlainText());
    PaneSheets::show(parentWindow, outcome.title, outcome.message);
}
