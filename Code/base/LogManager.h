#pragma once
#include <QObject>
#include <QString>

#include <vector>

// How much a log entry matters; the numbers are syslog's, as the journal reads them.
enum class LogPriority
{
    Error = 3,
    Warning = 4,
    Info = 6
};

// The program's running, time-stamped log; its first entries also drive the boot window. The
// windows mirror it through the signals.
class LogManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogManager)
public:
    static constexpr int bootEntries = 20;
    static constexpr qsizetype maximumLength = 100000;
    static constexpr qsizetype trimLength = 20000;
    // Entries carry outside text (decoder output and names, conditions): one is cut to this
    // many characters, the last being an ellipsis.
    static constexpr qsizetype entryLimit = 500;

    static QString bounded(const QString &text);

    static LogManager *sharedInstance();
    static void resetSharedInstance();
    explicit LogManager(QObject *parent = nullptr);

    void init();   // a new run: the boot window counts again from 0
    void setEchoToStandardError(bool echo) { echoToStandardError = echo; }

    void do_log_entry(const QString &text, LogPriority priority = LogPriority::Info);
    // A developer's line: in the log and the verbose console, never the boot window's message.
    void do_log_detail(const QString &text);
    void closeBootProgressWin();

    // Entries a worker thread logs wait here, to be logged in their order on the log's own
    // thread: while a Scope of it lives on a thread, that thread's entries go into it.
    class Deferred final
    {
        Q_DISABLE_COPY_MOVE(Deferred)
    public:
        Deferred() = default;
        class Scope final
        {
            Q_DISABLE_COPY_MOVE(Scope)
        public:
            explicit Scope(Deferred *into);
            ~Scope();

        private:
            Deferred *previous;
        };
        // On the log's thread, once the thread that filled it is done.
        void replay();

    private:
        friend class LogManager;
        struct Entry
        {
            QString text;
            LogPriority priority = LogPriority::Info;
            bool detail = false;
        };
        std::vector<Entry> entries;
    };

    const QString &logText() const { return text; }
    int bootProgressCount() const { return boot_progress_count; }
    const QString &bootText() const { return bootTextField; }

Q_SIGNALS:
    void entryAppended(const QString &stamp, const QString &text);
    void headTrimmed(qsizetype characters);
    void bootProgress(int count, const QString &text);
    void bootWindowClosed();

private:
    QString text;
    QString bootTextField;
    int boot_progress_count = 0;
    bool echoToStandardError = false;
};

// A log entry through the shared log.
void logEntry(const QString &text);
void logWarning(const QString &text);
void logError(const QString &text);
void logDetail(const QString &text);

// Console messages on standard error: NSLog for faults a person should see even without the log
// (a journal error), NSLogVerbose for developers only.
void NSLog(const QString &message);
void NSLogVerbose(const QString &message);
// Verbose console messages are off unless asked for (--verbose); Shift held at a windowed
// launch turns them on too.
void setVerboseConsole(bool verbose);
// Qt's own messages on standard error: debug lines only when verbose, and with the journal's
// priorities when standard error is the journal.
void routeQtMessages();
// Shift held at launch forces verbose console messages (the caller asks the keyboard).
void forceVerboseConsole();
bool isVerboseForced();
