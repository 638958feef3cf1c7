/*
 * Sorts a command's arguments in one pass into options with a value, flags and plain words, which
 * the accessors read afterwards. Flags share the hash with the valued options, stored with a null
 * text, so has() answers for both kinds.
 */
#include "CommandArguments.h"

bool CommandArguments::parse(const QStringList &arguments, const QStringList &valueOptions,
                             QString *error, const QStringList &flagOptions)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (!name.startsWith(QLatin1String("--"))) {
            positional.append(name);
            continue;
        }
        QString value;
        bool inlineValue = false;
        // The split is at the first '=', so "--from=a=b" gives the value "a=b". "--from=" gives an
        // empty value that still counts as given, because inlineValue is set.
        if (const qsizetype equals = name.indexOf(u'='); equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            inlineValue = true;
        }
        if (flagOptions.contains(name)) {
            if (inlineValue || values.contains(name)) {
                *error = inlineValue ? QStringLiteral("%1 takes no value").arg(name)
                                     : QStringLiteral("%1 is given twice").arg(name);
                return false;
            }
            values.insert(name, QString());
            continue;
        }
        if (!valueOptions.contains(name)) {
            *error = QStringLiteral("unknown argument '%1'").arg(arguments.at(i));
            return false;
        }
        if (values.contains(name)) {
            *error = QStringLiteral("%1 is given twice").arg(name);
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(name);
                return false;
            }
            // Stepping i here keeps the loop from reading the value again as a plain word.
            value = arguments.at(++i);
        }
        values.insert(name, value);
    }
    return true;
}
