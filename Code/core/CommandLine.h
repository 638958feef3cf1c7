#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The options of one launch, read from the command line before the application object exists.
struct LaunchOptions
{
    bool headless = false;
    bool verbose = false;   // developer console lines on standard error
    QString profileDir;
    QString resourceDir;
    int cycles = -1;   // -1: run until asked to quit
    bool clockSet = false;
    double clockStart = 0;   // seconds since 2001-01-01 UTC
    double clockSpeed = 1.0;
    QList<QPair<QString, QString>> settings;
    // A command word ("export", "password" ...) runs that command instead of the program; the
    // arguments after it, except the shared options, are its own.
    QString command;
    QStringList commandArguments;
};

namespace CommandLine {
enum class Action
{
    Run,
    Help,
    Version,
    Command,
    Error
};

// arguments[0] is the program name. On Error, *error is a one-line message naming the argument.
Action parse(const QStringList &arguments, LaunchOptions *options, QString *error);
// The same arguments with the --profile and --resources folders made absolute, so that a restart
// from another working folder finds the same files.
QStringList withAbsoluteFolders(const QStringList &arguments);
QString helpText();
QString versionText();
}   // namespace CommandLine
