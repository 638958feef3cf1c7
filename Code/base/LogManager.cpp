/*
 * Keeps the running log as one string and passes each entry on to the boot window, to listeners
 * through signals and, when echoing is on, to standard error. The free log functions lead to
 * do_log_entry or do_log_detail, which first look at a per-thread pointer: while a Deferred::Scope
 * has set it, the entry is parked and reaches the log only through replay. NSLog and Qt's messages
 * stay out of the log text and go straight to standard error.
 */
#include "LogManager.h"
#include "LocalDates.h"
#include "NivoFormat.h"
#include "SharedServices.h"
#include "TimeBaseManager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Two flags, so that setVerboseConsole(false) cannot switch off the forced mode; either one is
// enough to let verbose lines through.
bool verbose_flag = false;
bool verbose_force_flag = false;
// Where this thread's entries wait; none on the log's own thread.
thread_local LogManager::Deferred *deferredEntries = nullptr;

// Standard error is the journal's stream (JOURNAL_STREAM names its device and inode), so each
// line may carry a "<priority>" prefix and needs no time stamp of its own.
bool journalStream()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    // Rejects an unset variable (indexOf gives -1) as well as a text with nothing before the
    // colon.
    if (colon <= 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    struct stat status = {};
    if (!deviceOk || !inodeOk || fstat(STDERR_FILENO, &status) != 0)
        return false;
    // The variable is inherited by child processes, so it may be set although standard error was
    // redirected; only a match with the open descriptor proves the journal is reading.
    return qulonglong(status.st_dev) == device && qulonglong(status.st_ino) == inode;
}

bool standardErrorIsJournal()
{
    // Worked out at the first call and kept, so a later redirection of standard error goes
    // unnoticed.
    static const bool journal = journalStream();
    return journal;
}

// One line on standard error: under the journal with its priority and no stamp of its own (the
// journal keeps the time), elsewhere after the entry's own stamp.
void writeStandardErrorLine(const QString &stamp, QString text, LogPriority priority)
{
    // A line break would split the entry in two, and the second part would carry neither priority
    // nor stamp.
    text.replace(u'\n', u' ');
    QByteArray line;
    if (standardErrorIsJournal())
        line = '<' + QByteArray::number(int(priority)) + '>' + text.toLocal8Bit();
    else if (stamp.isEmpty())
        line = text.toLocal8Bit();
    else
        line = (stamp + QStringLiteral("  ") + text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}
}   // namespace

LogManager *LogManager::sharedInstance()
{
    return SharedInstance<LogManager>::get();
}

void LogManager::resetSharedInstance()
{
    SharedInstance<LogManager>::reset();
}

LogManager::LogManager(QObject *parent) : QObject(parent) {}

void LogManager::init()
{
    // Only the count starts again; the log text and the last boot text stay.
    boot_progress_count = 0;
}

QString LogManager::bounded(const QString &text)
{
    if (text.size() <= entryLimit)
        return text;
    // 600 characters become 499 plus the ellipsis, 500 in all. If the 499th is the first half of a
    // surrogate pair it is dropped too, so that no half character is left.
    qsizetype length = entryLimit - 1;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.first(length) + QChar(0x2026);
}

LogManager::Deferred::Scope::Scope(Deferred *into) : previous(deferredEntries)
{
    // The former target is remembered, so scopes can nest on one thread if they end in reverse
    // order.
    deferredEntries = into;
}

LogManager::Deferred::Scope::~Scope()
{
    deferredEntries = previous;
}

void LogManager::Deferred::replay()
{
    // Taking the list out first leaves this object empty, so a second replay repeats nothing.
    // Entries carry no time of their own: their stamps show when they were replayed.
    std::vector<Entry> waiting;
    waiting.swap(entries);
    for (const Entry &entry : waiting) {
        if (entry.detail)
            logDetail(entry.text);
        else
            LogManager::sharedInstance()->do_log_entry(entry.text, entry.priority);
    }
}

void LogManager::do_log_entry(const QString &fullEntry, LogPriority priority)
{
    // Checked before any member is touched, so a worker with an open Scope changes nothing in the
    // shared log. The full text is parked and cut to its limit at replay.
    if (deferredEntries) {
        deferredEntries->entries.push_back({fullEntry, priority, false});
        return;
    }
    const QString entry = bounded(fullEntry);
    const double now =
        TimeBaseManager::sharedInstance()->getCurrentTimeAsIntervalSinceReferenceDate();
    // NSLog writes to standard error without coming back here, so reporting a bad clock cannot
    // recurse; the entry is still logged.
    if (now == 0)
        NSLog(QStringLiteral("Fatal error in log manager; current_time=0"));
    const QDateTime at = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    // The window shows the person's locale; standard error keeps one form for those who read it
    // with tools.
    const QString stamp = u'\n' + LocalDates::timeAndDate(at) + QStringLiteral(":  ");
    if (!at.isValid())
        NSLog(QStringLiteral("Fatal error in LogManager; time_str=0"));

    // Entries 1 to 20 reach the boot window; the next finds the count at 20, above 19, and passes
    // by.
    if (boot_progress_count <= bootEntries - 1) {
        ++boot_progress_count;
        bootTextField = entry;
        Q_EMIT bootProgress(boot_progress_count, entry);
    }

    // The text grows before the signal, and the head is cut only after it, so a listener that
    // appends and then removes the same number of characters stays equal to this text. At 100001
    // characters 20000 go and 80001 remain; the cut may fall inside an entry.
    text += stamp;
    text += entry;
    Q_EMIT entryAppended(stamp, entry);
    if (text.size() > maximumLength) {
        text.remove(0, trimLength);
        Q_EMIT headTrimmed(trimLength);
    }

    // A blank entry spaces the log window's text; on standard error it would be an empty line.
    if (echoToStandardError && !entry.trimmed().isEmpty())
        writeStandardErrorLine(NivoFormat::formatDate(QStringLiteral("%H:%M:%S %d-%b-%y:"), at),
                               entry, priority);
}

void LogManager::do_log_detail(const QString &entry)
{
    if (deferredEntries) {
        deferredEntries->entries.push_back({entry, LogPriority::Info, true});
        return;
    }
    // With the echo on, do_log_entry writes this line to standard error itself, so the verbose
    // copy is made only when it is off.
    if (!echoToStandardError)
        NSLogVerbose(entry);
    // A full count shuts the boot branch for this one entry, and the old value then returns: at 7
    // it goes to 20 and back to 7, so details use up none of the boot window's entries.
    const int counted = boot_progress_count;
    boot_progress_count = bootEntries;
    do_log_entry(entry);
    boot_progress_count = counted;
}

void LogManager::closeBootProgressWin()
{
    Q_EMIT bootWindowClosed();
}

void logEntry(const QString &text)
{
    LogManager::sharedInstance()->do_log_entry(text);
}

void logWarning(const QString &text)
{
    LogManager::sharedInstance()->do_log_entry(text, LogPriority::Warning);
}

void logError(const QString &text)
{
    LogManager::sharedInstance()->do_log_entry(text, LogPriority::Error);
}

void logDetail(const QString &text)
{
    LogManager::sharedInstance()->do_log_detail(text);
}

void NSLog(const QString &message)
{
    writeStandardErrorLine({}, QStringLiteral("Nivostat: ") + LogManager::bounded(message),
                           LogPriority::Error);
}

void NSLogVerbose(const QString &message)
{
    if (verbose_flag || verbose_force_flag)
        writeStandardErrorLine({}, QStringLiteral("Nivostat: ") + LogManager::bounded(message),
                               LogPriority::Info);
}

void setVerboseConsole(bool verbose)
{
    verbose_flag = verbose;
}

void routeQtMessages()
{
    // The handler must be a plain function pointer, so the lambda captures nothing and reaches the
    // previous handler through this static.
    static QtMessageHandler standard = nullptr;
    standard = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            // The flags are read at each message, so a later change of verbosity takes effect
            // without installing the handler again.
            if ((type == QtDebugMsg || type == QtInfoMsg) && !verbose_flag && !verbose_force_flag)
                return;
            if (standard && !standardErrorIsJournal()) {
                standard(type, context, message);
                return;
            }
            const LogPriority priority = type == QtCriticalMsg || type == QtFatalMsg
                                             ? LogPriority::Error
                                         : type == QtWarningMsg ? LogPriority::Warning
                                                                : LogPriority::Info;
            writeStandardErrorLine({}, message, priority);
            // This path does not pass through the previous handler, so it ends the program itself
            // once the line is flushed.
            if (type == QtFatalMsg)
                std::abort();
        });
}

void forceVerboseConsole()
{
    verbose_force_flag = true;
    NSLog(QStringLiteral("(Shift key forcing verbose logging)"));
}

bool isVerboseForced()
{
    return verbose_force_flag;
}
