#pragma once
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

// The command line of a benchmark or tool: --help prints the usage and ends the program with
// 0; an option it does not know, a missing or extra argument or a number that is not one ends
// it with 2 before anything is read or written.
class BenchArguments
{
public:
    BenchArguments(const QString &description, const QStringList &positionals)
    {
        parser.setApplicationDescription(description);
        for (const QString &name : positionals)
            parser.addPositionalArgument(name, QString());
        parser.addHelpOption();
    }

    void flag(const QString &name, const QString &description)
    {
        parser.addOption(QCommandLineOption(name, description));
    }
    void number(const QString &name, const QString &description, int fallback)
    {
        parser.addOption(
            QCommandLineOption(name, description, QStringLiteral("N"), QString::number(fallback)));
    }

    // The positional arguments, at least `required` and at most `most` of them.
    QStringList parse(const QCoreApplication &app, int required, int most)
    {
        if (!parser.parse(app.arguments()))
            refuse(parser.errorText());
        if (parser.isSet(QStringLiteral("help"))) {
            std::fputs(qPrintable(parser.helpText()), stdout);
            std::exit(0);
        }
        const QStringList positional = parser.positionalArguments();
        if (positional.size() < required)
            refuse(QStringLiteral("missing arguments"));
        if (positional.size() > most)
            refuse(QStringLiteral("unexpected argument '%1'").arg(positional.at(most)));
        return positional;
    }

    bool isSet(const QString &name) const { return parser.isSet(name); }
    int numberOf(const QString &name)
    {
        bool ok = false;
        const int value = parser.value(name).toInt(&ok);
        if (!ok)
            refuse(QStringLiteral("--%1 takes a whole number").arg(name));
        return value;
    }

private:
    [[noreturn]] void refuse(const QString &why) const
    {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(why), qPrintable(parser.helpText()));
        std::exit(2);
    }

    QCommandLineParser parser;
};
