/*
 * Keeps one place's journal in memory and writes it back to its file. Typed text goes to viewText
 * and sets dirty; it reaches the entry at row theEntry when updateCurrentEntry copies it, and the
 * file when writeJournal runs. Therefore whatever moves theEntry or changes the place has to store
 * first, or the text is lost or lands in another entry. Before each write the file on disk is read
 * again, so that one that cannot be read is moved aside and not overwritten.
 */
#include "Journal.h"

#include "JournalFile.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "base/ProgramTimer.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "datastore/MonthFilePaths.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
// These keys name the fields of an entry in the file; with other names, the entries of existing
// journals would show as blank.
const QString timeKey = QStringLiteral("journalTime");
const QString noteKey = QStringLiteral("journalEntry");

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

QDateTime now()
{
    return TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
}

// Entry times are kept to the minute, so a new one compares as it will be stored.
QDateTime toMinute(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()),
                     Qt::LocalTime);
}
}   // namespace

Journal *Journal::sharedInstance()
{
    return SharedInstance<Journal>::get();
}

Journal *Journal::existingInstance()
{
    return SharedInstance<Journal>::existing();
}

void Journal::resetSharedInstance()
{
    SharedInstance<Journal>::reset();
}

// The timer is created here but started in awakeFromNib, so a journal used just for its HTML does
// not autosave.
Journal::Journal(QObject *parent) : QObject(parent), autosaveTimer(new ProgramTimer(20, true, this))
{
    connect(autosaveTimer, &ProgramTimer::fired, this, &Journal::autoSaveJournal);
    logEntry(L("Loading Journal control"));
}

std::optional<QDateTime> Journal::parseDate(const QString &text)
{
    return NaturalDateParser::dateWithNaturalLanguageString(text);
}

QString Journal::journalPath(int location)
{
    const QString folder = MonthFilePaths::getCorePath(location);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Journal.xml");
}

void Journal::awakeFromNib()
{
    theLocation = 0;
    theJournal.reset();
    setEditing(-1);
    loadJournal(int(settings()->integerForKey(Keys::JournalLocation)));
    autosaveTimer->start();
}

void Journal::loadJournal(int location)
{
    // A stored setting may hold any number; one outside 0-2 opens the first place, and that is
    // what is remembered.
    if (location < 0 || location > 2)
        location = 0;
    // Editing ends before the list is dropped, so theEntry does not point into a journal that is
    // gone.
    setEditing(-1);
    theJournal.reset();
    settings()->setInteger(location, Keys::JournalLocation);
    path = journalPath(location);
    theLocation = location;
    // A failure to move a file aside concerns one place's file, so the new place starts out
    // writable.
    writable = true;

    JournalFile::Loaded loaded = JournalFile::read(path);
    if (loaded.status == JournalFile::Status::Unreadable) {
        const QString kept = JournalFile::keepAside(path, now());
        if (kept.isEmpty()) {
            writable = false;
            logError(NivoFormat::format(L("The journal file %@ cannot be read and could not be "
                                          "moved aside; it is left as it is and this journal is "
                                          "not saved until it is moved."),
                                        {path}));
        } else {
            logWarning(NivoFormat::format(L("The journal file %@ cannot be read; it was kept as %@ "
                                            "and a new journal begins."),
                                          {path, kept}));
        }
    }
    theJournal = std::move(loaded.entries);

    loadJournalText(QString());
    titleText = NivoFormat::format(L("Journal For %@"),
                                   {settings()->stringForKey(Keys::Location.ofIndex(location))});
    Q_EMIT titleChanged(titleText);
    kickBrowser();
}

void Journal::changeJournalLocation(int location)
{
    // Must come before loadJournal, which replaces path and the entries: the note would otherwise
    // have no place to be stored.
    if (theEntry >= 0)
        storeAndWrite();
    loadJournal(location);
}

QString Journal::entryTime(int row) const
{
    if (!theJournal || row < 0 || row >= theJournal->size())
        return {};
    return theJournal->at(row).value(timeKey).toString();
}

QString Journal::entryText(int row) const
{
    if (!theJournal || row < 0 || row >= theJournal->size())
        return {};
    return theJournal->at(row).value(noteKey).toString();
}

// The signal tells of a change between editing and not editing. Going from row 2 to row 5 emits
// nothing; going from row 2 to -1 does.
void Journal::setEditing(int entry)
{
    const bool was = theEntry >= 0;
    theEntry = entry;
    if (was != (entry >= 0))
        Q_EMIT editingChanged(entry >= 0);
}

void Journal::kickBrowser()
{
    Q_EMIT entriesReloaded(theEntry);
}

void Journal::loadJournalText(const QString &text)
{
    viewText = text;
    Q_EMIT textReplaced(viewText);
}

void Journal::updateCurrentEntry()
{
    if (!theJournal || theEntry < 0 || theEntry >= theJournal->size())
        return;
    (*theJournal)[theEntry].insert(noteKey, viewText);
}

void Journal::writeJournal()
{
    if (!theJournal || path.isEmpty())
        return;
    // A file put there since it was read is not written over either.
    if (writable && JournalFile::read(path).status == JournalFile::Status::Unreadable) {
        const QString kept = JournalFile::keepAside(path, now());
        // If the file could not be moved, saving stays off until a journal is loaded again.
        writable = !kept.isEmpty();
        if (writable)
            logWarning(NivoFormat::format(
                L("The journal file %@ cannot be read; it was kept as %@."), {path, kept}));
    }
    if (!writable) {
        logError(NivoFormat::format(L("Journal not saved: %@ cannot be read and is in the way."),
                                    {path}));
        return;
    }
    QString reason;
    if (!JournalFile::write(path, *theJournal, &reason))
        logEntry(NivoFormat::format(L("Journal not saved to %@: %@"), {path, reason}));
}

void Journal::storeAndWrite()
{
    updateCurrentEntry();
    writeJournal();
}

void Journal::textDidChange(const QString &text)
{
    // Typing with no entry selected starts one. This comes before the assignments because
    // createJournalEntry empties viewText and clears dirty.
    if (theEntry < 0)
        createJournalEntry();
    viewText = text;
    dirty = true;
}

void Journal::createJournalEntry()
{
    if (!theJournal)
        theJournal.emplace();
    dirty = false;
    QVariantMap entry;
    entry.insert(timeKey, NivoFormat::formatDate(L("%d-%b-%Y, %H:%M"), now()));
    // The new entry takes row 0 and shifts the others down by one, so an entry being edited must
    // have been stored before this.
    theJournal->prepend(entry);
    setEditing(0);
    loadJournalText(QString());
    kickBrowser();
}

void Journal::newEntry()
{
    if (theEntry >= 0)
        storeAndWrite();
    createJournalEntry();
}

bool Journal::retroDate(const QString &dateText)
{
    const std::optional<QDateTime> parsed = parseDate(dateText);
    // Checked before anything is stored or inserted, so a text that is no date leaves the journal
    // as it was.
    if (!parsed || !parsed->isValid())
        return false;
    if (theEntry >= 0)
        storeAndWrite();
    if (!theJournal)
        theJournal.emplace();
    const QDateTime date = toMinute(*parsed);
    // Before the first entry strictly older; entries of the same time stay before it.
    qsizetype position = theJournal->size();
    // With entries at 12:00, 10:00 and 08:00, a new one at 10:00 goes to row 2, before 08:00.
    // Entries whose time cannot be parsed are passed over, and if none is older the new one goes
    // to the end.
    for (qsizetype i = 0; i < theJournal->size(); ++i) {
        const std::optional<QDateTime> time =
            parseDate(theJournal->at(i).value(timeKey).toString());
        if (time && *time < date) {
            position = i;
            break;
        }
    }
    dirty = false;
    QVariantMap entry;
    entry.insert(timeKey, NivoFormat::formatDate(QStringLiteral("%d-%b-%Y, %H:%M"), date));
    theJournal->insert(position, entry);
    setEditing(int(position));
    loadJournalText(QString());
    kickBrowser();
    return true;
}

void Journal::editJournal(int row)
{
    // Row -1, when the selection is cleared, returns here and leaves the current entry in editing.
    if (!theJournal || row < 0 || row >= theJournal->size())
        return;
    // Stored while theEntry is still the old row; after setEditing the text would overwrite the
    // newly chosen entry.
    if (dirty) {
        storeAndWrite();
        dirty = false;
    }
    setEditing(row);
    loadJournalText(entryText(row));
}

void Journal::deleteEntry()
{
    if (!theJournal || theEntry < 0 || theEntry >= theJournal->size())
        return;
    theJournal->removeAt(theEntry);
    // Written without updateCurrentEntry: theEntry now names the entry that followed the removed
    // one, and storing would put the deleted note's text into it.
    writeJournal();
    dirty = false;
    loadJournalText(QString());
    setEditing(-1);
    kickBrowser();
}

void Journal::showEntry()
{
    if (theEntry >= 0)
        Q_EMIT viewDateRequested(entryTime(theEntry));
}

void Journal::windowShouldClose()
{
    settings()->setObject(QStringLiteral("NO"), Keys::JournalWinOpen);
    saveJournal();
}

void Journal::saveJournal()
{
    if (!dirty || !theJournal || theEntry < 0)
        return;
    storeAndWrite();
    dirty = false;
}

void Journal::autoSaveJournal()
{
    // The same conditions as in saveJournal, repeated so that the log line appears when there was
    // something to save.
    if (!dirty || !theJournal || theEntry < 0)
        return;
    saveJournal();
    logEntry(L("Journal - autosave executed."));
}

QString Journal::generateHTMLForLocation(int location)
{
    // The page is built from the file, not from memory, so text typed in the open journal has to
    // be written first.
    saveJournal();
    const QString file = journalPath(location);
    if (file.isEmpty())
        return {};
    // Moves an unreadable file away before the read below; its result is not needed, as the
    // entries are read either way.
    setAsideUnreadable(location);
    const JournalFile::Loaded loaded = JournalFile::read(file);
    // The page is published: what was typed is shown as text, never taken as markup.
    QString html;
    for (const QVariantMap &entry : loaded.entries) {
        html += NivoFormat::format(QStringLiteral("<BR><B>%@</B><BR>%@<BR><BR>"),
                                   {entry.value(timeKey).toString().toHtmlEscaped(),
                                    entry.value(noteKey).toString().toHtmlEscaped()});
    }
    // An empty journal says so on its page rather than leaving a blank.
    if (html.isEmpty())
        return emptyJournalText().toHtmlEscaped();
    // Line breaks are replaced after escaping, since a <BR> put in earlier would be escaped and
    // shown as text.
    return html.replace(u'\n', QStringLiteral("<BR>"));
}

bool Journal::setAsideUnreadable(int location)
{
    const QString file = journalPath(location);
    // False means that no file was moved: there was no path, the file was not unreadable, or,
    // further down, moving it failed.
    if (file.isEmpty() || JournalFile::read(file).status != JournalFile::Status::Unreadable)
        return false;
    const QString kept = JournalFile::keepAside(file, now());
    if (kept.isEmpty()) {
        logError(NivoFormat::format(
            L("The journal file %@ cannot be read and could not be moved aside."), {file}));
        return false;
    }
    logWarning(NivoFormat::format(L("The journal file %@ cannot be read; it was kept as %@."),
                                  {file, kept}));
    return true;
}

QString Journal::emptyJournalText()
{
    return L("No journal entries yet");
}
