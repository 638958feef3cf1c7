#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class JournalWindow;
}
class Journal;
class QDialog;
class QLabel;
class QLineEdit;

// The journal window: the entries of one place, newest first, the note being edited, and the
// buttons for a new, back-dated or deleted entry. The journal keeps the entries and saves them;
// this window shows them and passes the person's actions on.
class JournalWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalWindow)
public:
    explicit JournalWindow(Journal *journal, QWidget *parent = nullptr);
    ~JournalWindow() override;

    // Shows the window as the person asked for it and remembers it as open.
    void showJournal();
    // The date sheet of a back-dated entry, made when first asked for.
    QDialog *dateSheet();
    QLineEdit *dateSheetField() const { return dateEntryText; }
    QLabel *dateSheetError() const { return dateError; }
    // The sheet's OK: a date the parser cannot read is named and the sheet stays open.
    void retroDate();
    // Asks before the entry being edited goes; true when it went.
    bool confirmDelete();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillLocationMenu();
    void showEntries(int selectedRow);
    void showText(const QString &text);

    std::unique_ptr<Ui::JournalWindow> ui;
    Journal *journal;                     // not owned
    QDialog *dateEntryWindow = nullptr;   // child
    QLineEdit *dateEntryText = nullptr;
    QLabel *dateError = nullptr;
    bool passingOn = false;   // the window's own change, not the person's
};
