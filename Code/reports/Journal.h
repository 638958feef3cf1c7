#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

class ProgramTimer;

// The weather journal of one place at a time: dated notes, newest first, kept in the place's
// Journal.xml. It holds what its window shows (the entries, the note being edited, the title)
// and tells the window by signals; the window passes the person's actions in. A journal file
// that cannot be read is kept aside under another name and never written over.
class Journal final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Journal)
public:
    static Journal *sharedInstance();
    static Journal *existingInstance();
    static void resetSharedInstance();
    explicit Journal(QObject *parent = nullptr);

    // A date in words, as the entries' times are read too; none when it is not a date.
    static std::optional<QDateTime> parseDate(const QString &text);
    static QString journalPath(int location);
    // An unreadable journal file of the place is moved aside and logged, also where nobody
    // opens the journal (a run without windows); true when one was.
    static bool setAsideUnreadable(int location);

    // Opens the journal of the "JournalLocation" setting and starts the 20-second autosave.
    void awakeFromNib();
    // Opens a place's journal (0-2, the location pop-up's item) and remembers it.
    void loadJournal(int location);
    // Stores and writes the entry being edited (changed or not), then opens the place's journal.
    void changeJournalLocation(int location);

    // The person's actions.
    void textDidChange(const QString &text);
    void newEntry();
    // A back-dated entry; false (and nothing done) when the text is not a date.
    bool retroDate(const QString &dateText);
    void editJournal(int row);   // row -1: none selected
    // Removes the entry being edited (the person confirmed) and writes the file at once.
    void deleteEntry();
    void showEntry();
    void windowShouldClose();

    void saveJournal();
    void autoSaveJournal();
    void doQuit() { saveJournal(); }

    // The HTML of a place's journal for the web pages; the open journal is saved first. An
    // empty journal gives emptyJournalText.
    QString generateHTMLForLocation(int location);
    static QString emptyJournalText();

    int location() const { return theLocation; }
    int currentEntry() const { return theEntry; }
    bool isDirty() const { return dirty; }
    int numberOfEntries() const { return theJournal ? int(theJournal->size()) : 0; }
    QString entryTime(int row) const;
    QString entryText(int row) const;
    const QString &text() const { return viewText; }
    const QString &title() const { return titleText; }
    // Delete and Show Entry are enabled while an entry is edited.
    bool isEditing() const { return theEntry >= 0; }

Q_SIGNALS:
    void textReplaced(const QString &text);
    void entriesReloaded(int selectedRow);
    void titleChanged(const QString &title);
    void editingChanged(bool editing);
    // The graphs move to the entry's date.
    void viewDateRequested(const QString &journalTime);

private:
    void createJournalEntry();
    void updateCurrentEntry();
    // Stores the entry being edited and writes the file.
    void storeAndWrite();
    void writeJournal();
    void kickBrowser();
    void loadJournalText(const QString &text);
    void setEditing(int entry);

    int theLocation = 0;
    std::optional<QList<QVariantMap>> theJournal;
    int theEntry = -1;
    QString path;
    bool dirty = false;
    bool writable = true;   // false while an unreadable file could not be moved aside
    QString viewText;
    QString titleText;
    ProgramTimer *autosaveTimer = nullptr;   // child
};
