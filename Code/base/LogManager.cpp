#include "LogManager.h"
#include "Localization.h"
#include "NivoFormat.h"
#include "SharedServices.h"
#include "TimeBaseManager.h"
#include "platform/KeyboardState.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <cstdio>
#include <memory>

namespace {
bool verbose_flag = true;
bool verbose_force_flag = false;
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
    boot_progress_count = 0;
}

QString LogManager::bounded(const QString &text)
{
    if (text.size() <= entryLimit)
        return text;
    qsizetype length = entryLimit - 1;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.first(length) + QChar(0x2026);
}

void LogManager::do_log_entry(const QString &fullEntry)
{
    const QString entry = bounded(fullEntry);
    const double now =
        TimeBaseManager::sharedInstance()->getCurrentTimeAsIntervalSinceReferenceDate();
    if (now == 0)
        NSLog(QStringLiteral("Fatal error in log manager; current_time=0"));
    const QString stamp =
        NivoFormat::formatDate(Localization::text(QStringLiteral("\n%H:%M:%S %d-%b-%y:  ")),
                               TimeBaseManager::sharedInstance()->getCurrentTimeAsDate());
    if (stamp.isEmpty())
        NSLog(QStringLiteral("Fatal error in LogManager; time_str=0"));

    if (boot_progress_count <= bootEntries - 1) {
        ++boot_progress_count;
        bootTextField = entry;
        Q_EMIT bootProgress(boot_progress_count, entry);
    }

    text += stamp;
    text += entry;
    Q_EMIT entryAppended(stamp, entry);
    if (text.size() > maximumLength) {
        text.remove(0, trimLength);
        Q_EMIT headTrimmed(trimLength);
    }

    if (echoToStandardError) {
        QString line = stamp.trimmed() + QStringLiteral("  ") + entry;
        line.replace(u'\n', u' ');
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

void LogManager::doLogEntrySMS(const QString &entry)
{
    if (SettingsStore::sharedInstance()->boolForKey(Keys::SMSLog))
        do_log_entry(entry);
}

void LogManager::do_log_entry_web(const QString &entry)
{
    if (SettingsStore::sharedInstance()->boolForKey(Keys::FTPLog))
        do_log_entry(entry);
}

void LogManager::closeBootProgressWin()
{
    Q_EMIT bootWindowClosed();
}

void logEntry(const QString &text)
{
    LogManager::sharedInstance()->do_log_entry(text);
}

void NSLog(const QString &message)
{
    std::fprintf(stderr, "Nivostat: %s\n", LogManager::bounded(message).toLocal8Bit().constData());
    std::fflush(stderr);
}

void NSLogVerbose(const QString &message)
{
    if (verbose_flag || verbose_force_flag)
        NSLog(message);
}

void setVerboseConsole(bool verbose)
{
    verbose_flag = verbose;
}

void CheckForceVerbose()
{
    if (KeyboardState::isShiftHeld()) {
        verbose_force_flag = true;
        NSLog(QStringLiteral("(Shift key forcing verbose logging)"));
    }
}

bool isVerboseForced()
{
    return verbose_force_flag;
}
