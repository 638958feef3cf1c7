#pragma once
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QProcess>
#include <QStringList>

// The program's own command line run on the test's profile at the test's time, as a script
// beside the running program would run it; its standard output.
inline QString runCommand(const QString &profile, const QDateTime &now, const QStringList &words)
{
    SettingsStore::sharedInstance()->synchronize();
    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    command.start(QStringLiteral(NIVO_EXECUTABLE),
                  QStringList{QStringLiteral("--profile"), profile, QStringLiteral("--clock"),
                              now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate),
                              QStringLiteral("--resources"), QStringLiteral(NIVO_RESOURCES_DIR)} +
                      words);
    if (!command.waitForFinished(60000) || command.exitCode() != 0)
        return QStringLiteral("(the command failed: %1)").arg(command.exitCode());
    return QString::fromUtf8(command.readAllStandardOutput());
}

inline QString isoText(const QDateTime &date)
{
    return date.toOffsetFromUtc(date.offsetFromUtc()).toString(Qt::ISODate);
}
