/*
 * Shows the entries of a Journal as a list beside an editable text, and passes typing, choices and
 * buttons on to it. The Journal holds the entries; the window asks it for them and redraws when
 * its signals say that text, entries, title or editing state changed. Because a redraw sets off
 * the same widget signals as the person does, passingOn marks changes made by the code, and the
 * handlers for the text and the list ignore those. The sheet for back-dated entries and the
 * question before deleting hang on the same Journal.
 */
#include "JournalWindow.h"
#include "ui_JournalWindow.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "reports/Journal.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

JournalWindow::JournalWindow(Journal *theJournal, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::JournalWindow>()), journal(theJournal)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("NivoJournal"));
    ui->split->setStretchFactor(1, 3);
    ui->emptyNote->setText(Journal::emptyJournalText());
    // Both buttons wait for editingChanged to report an open entry.
    ui->deleteButton->setEnabled(false);
    ui->showEntryButton->setEnabled(false);
    fillLocationMenu();

    connect(journal, &Journal::textReplaced, this, &JournalWindow::showText);
    connect(journal, &Journal::entriesReloaded, this, &JournalWindow::showEntries);
    connect(journal, &Journal::titleChanged, ui->journalTitle, &QLabel::setText);
    connect(journal, &Journal::editingChanged, this, [this](bool editing) {
        ui->deleteButton->setEnabled(editing);
        ui->showEntryButton->setEnabled(editing);
    });

    connect(ui->journalText, &QPlainTextEdit::textChanged, this, [this] {
        // Text that showText puts in is not typing and must not go back to the journal.
        if (passingOn)
            return;
        // Typing with no entry open starts one dated now; what was typed stays in the view.
        passingOn = true;
        // While the flag is set showText does nothing; its setPlainText would move the cursor back
        // to the start in the middle of typing.
        journal->textDidChange(ui->journalText->toPlainText());
        passingOn = false;
    });
    connect(ui->entryBrowser, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that no row is current. The row already open is left alone, so that it is
        // not opened a second time.
        if (!passingOn && row >= 0 && row != journal->currentEntry())
            journal->editJournal(row);
    });
    connect(ui->newEntryButton, &QPushButton::clicked, this, [this] {
        journal->newEntry();
        ui->journalText->setFocus();
    });
    connect(ui->retroEntryButton, &QPushButton::clicked, this, [this] {
        // This call comes first, as it makes the label, the field and the dialog used below. The
        // date typed last time is still there, and selecting it lets typing replace it.
        dateSheet();
        dateError->clear();
        dateEntryText->selectAll();
        dateEntryWindow->open();
    });
    connect(ui->deleteButton, &QPushButton::clicked, this, &JournalWindow::confirmDelete);
    connect(ui->showEntryButton, &QPushButton::clicked, journal, &Journal::showEntry);
    // activated comes from the person's choice and not from setCurrentIndex, but also when the
    // same place is chosen again, hence the test.
    connect(ui->locationMenu, &QComboBox::activated, this, [this](int location) {
        if (location != journal->location())
            journal->changeJournalLocation(location);
    });

    // Called after the connections, so that a signal it emits finds its slots. The menu, title and
    // list are then set directly and do not depend on such a signal.
    journal->awakeFromNib();
    {
        const QSignalBlocker blocker(ui->locationMenu);
        ui->locationMenu->setCurrentIndex(journal->location());
    }
    ui->journalTitle->setText(journal->title());
    showEntries(journal->currentEntry());
}

// Defined here, where ui_JournalWindow.h makes the type that ui owns complete.
JournalWindow::~JournalWindow() = default;

void JournalWindow::fillLocationMenu()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    // Items are added in the order of the locations, so an item's index is the location's number,
    // counted from 0. An empty name at index 0 shows as "Location 1".
    for (int location = 0; location < 3; ++location) {
        QString name = settings->stringForKey(Keys::Location.ofIndex(location));
        if (name.isEmpty())
            name = NivoFormat::format(L("Location %i"), {location + 1});
        if (!settings->boolForKey(Keys::LocationInUse.ofIndex(location)))
            name = NivoFormat::format(L("%@ (not in use)"), {name});
        ui->locationMenu->addItem(name);
    }
}

void JournalWindow::showJournal()
{
    SettingsStore::sharedInstance()->setBool(true, Keys::JournalWinOpen);
    show();
    raise();
    activateWindow();
}

void JournalWindow::showEntries(int selectedRow)
{
    // Clearing and filling the list changes its current row; without the flag each change could
    // open an entry in the journal.
    passingOn = true;
    ui->entryBrowser->clear();
    for (int row = 0; row < journal->numberOfEntries(); ++row)
        ui->entryBrowser->addItem(journal->entryTime(row));
    // A row of -1 leaves nothing selected.
    ui->entryBrowser->setCurrentRow(selectedRow);
    passingOn = false;
    const bool empty = journal->numberOfEntries() == 0;
    ui->emptyNote->setVisible(empty);
    // The journal's location decides, so the menu follows it here.
    if (ui->locationMenu->currentIndex() != journal->location()) {
        const QSignalBlocker blocker(ui->locationMenu);
        ui->locationMenu->setCurrentIndex(journal->location());
    }
}

void JournalWindow::showText(const QString &text)
{
    if (passingOn)
        return;
    passingOn = true;
    ui->journalText->setPlainText(text);
    passingOn = false;
}

QDialog *JournalWindow::dateSheet()
{
    // Made at the first use and then kept; the window is its parent and deletes it. Cancel just
    // hides it.
    if (dateEntryWindow)
        return dateEntryWindow;
    dateEntryWindow = new QDialog(this);
    dateEntryWindow->setObjectName(QStringLiteral("dateEntryWindow"));
    dateEntryWindow->setWindowTitle(L("Back-dated Entry"));
    dateEntryWindow->setWindowModality(Qt::WindowModal);
    auto *layout = new QFormLayout(dateEntryWindow);
    dateEntryText = new QLineEdit(dateEntryWindow);
    dateEntryText->setObjectName(QStringLiteral("dateEntryText"));
    dateEntryText->setAccessibleName(L("Date and time of the entry"));
    dateEntryText->setPlaceholderText(L("12-Mar-2026, 14:30 or yesterday 9:00"));
    dateEntryText->setMinimumWidth(260);
    layout->addRow(L("&Date and time:"), dateEntryText);
    dateError = new QLabel(dateEntryWindow);
    dateError->setObjectName(QStringLiteral("dateError"));
    dateError->setWordWrap(true);
    // The message quotes what was typed, which must show as it is and not be read as markup.
    dateError->setTextFormat(Qt::PlainText);
    dateError->setStyleSheet(QStringLiteral("color: #b00020"));
    layout->addRow(dateError);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dateEntryWindow);
    buttons->button(QDialogButtonBox::Ok)->setText(L("Add Entry"));
    layout->addRow(buttons);
    // OK leads to retroDate and not straight to accept, so the sheet can stay open when the date
    // is refused.
    connect(buttons, &QDialogButtonBox::accepted, this, &JournalWindow::retroDate);
    connect(buttons, &QDialogButtonBox::rejected, dateEntryWindow, &QDialog::reject);
    return dateEntryWindow;
}

void JournalWindow::retroDate()
{
    const QString text = dateEntryText->text().trimmed();
    // The journal both reads the date and adds the entry. On false the message takes the place of
    // the last one and the field gets the focus for another try.
    if (!journal->retroDate(text)) {
        dateError->setText(
            text.isEmpty()
                ? L("Type the date and time of the entry.")
                : NivoFormat::format(L("\u201c%@\u201d is not a date Nivostat can read. Try "
                                       "12-Mar-2026, 14:30, yesterday 9:00 or 3 days ago."),
                                     {text}));
        dateEntryText->setFocus();
        dateEntryWindow->adjustSize();   // room for the message
        return;
    }
    dateEntryWindow->accept();
    ui->journalText->setFocus();
}

bool JournalWindow::confirmDelete()
{
    // Without an open entry there is nothing to delete, and the question is not asked.
    if (!journal->isEditing())
        return false;
    QMessageBox box(QMessageBox::Critical, L("Delete Journal Entry Check"),
                    NivoFormat::format(L("Sure you want to delete the journal entry for '%@'?"),
                                       {journal->entryTime(journal->currentEntry())}),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("deleteCheck"));
    QPushButton *yes = box.addButton(L("Yes"), QMessageBox::YesRole);
    box.addButton(L("No"), QMessageBox::NoRole);
    // Return answers Yes.
    box.setDefaultButton(yes);
    box.exec();
    // Escape or closing the box also counts as No; the caller gets true only after the entry was
    // deleted.
    if (box.clickedButton() != yes)
        return false;
    journal->deleteEntry();
    return true;
}

void JournalWindow::closeEvent(QCloseEvent *event)
{
    // The journal is told while the window still exists with its text; the close itself is
    // accepted in any case.
    journal->windowShouldClose();
    event->accept();
}
