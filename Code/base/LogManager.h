#pragma once
#include <QObject>
#include <QString>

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

    void do_log_entry(const QString &text);
    void doLogEntrySMS(const QString &text);
    void do_log_entry_web(const QString &text);
    void closeBootProgressWin();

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

// Console messages for developers (standard error).
void NSLog(const QString &message);
void NSLogVerbose(const QString &message);
// Verbose console messages are on unless turned off (a command keeps its standard error for
// its own messages); Shift held at launch turns them on again.
void setVerboseConsole(bool verbose);
// Shift held at launch forces verbose console messages.
void CheckForceVerbose();
bool isVerboseForced();
