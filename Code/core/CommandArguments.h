#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

// The arguments of a command word: options that take a value ("--from WHEN" or "--from=WHEN")
// and the words between them. A mistake is one line naming the argument.
class CommandArguments final
{
public:
    // valueOptions: the options the command knows, each taking a value; flagOptions: those
    // that take none.
    bool parse(const QStringList &arguments, const QStringList &valueOptions, QString *error,
               const QStringList &flagOptions = {});

    bool helpAsked() const { return help; }
    bool has(const QString &option) const { return values.contains(option); }
    QString value(const QString &option) const { return values.value(option); }
    const QStringList &words() const { return positional; }

private:
    QHash<QString, QString> values;
    QStringList positional;
    bool help = false;
};
