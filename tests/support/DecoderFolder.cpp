/*
 * Writes small Python decoder scripts into a temporary folder and reads back the log they leave.
 * Called with -V, a script prints its protocol version and name; with -W, it appends its name and
 * the next argument to runs.log, then prints the frame. runs returns those log lines.
 */
#include "DecoderFolder.h"

#include <QDir>
#include <QFile>

DecoderFolder::DecoderFolder()
{
    QDir().mkpath(decoderDir());
}

void DecoderFolder::addDecoder(const QString &fileName, const QString &decoderName,
                               const QString &frame)
{
    const QString path = decoderDir() + u'/' + fileName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The three-argument arg replaces the markers in one pass, so a percent sequence in the frame
    // stays as it is. Line breaks become \n escapes because a single-quoted Python string cannot
    // span lines.
    const QString script =
        QStringLiteral("#!/usr/bin/python3\n"
                       "import os, sys\n"
                       "mode = sys.argv[1] if len(sys.argv) > 1 else ''\n"
                       "if mode == '-V':\n"
                       "    sys.stdout.write('\\nprotocolversion: 1\\ndecodername: \"%1\"\\n')\n"
                       "elif mode == '-W':\n"
                       "    with open(os.path.join('%2', 'runs.log'), 'a') as log:\n"
                       "        log.write('%1 ' + sys.argv[2] + '\\n')\n"
                       "    sys.stdout.write(%3)\n")
            .arg(decoderName, dir.path(),
                 QStringLiteral("'\\n") + QString(frame).replace(u'\n', QLatin1String("\\n")) +
                     QStringLiteral("\\n'"));
    file.write(script.toUtf8());
    file.close();
    // Without the execute bit the script could not be started as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup);
}

QStringList DecoderFolder::runs() const
{
    QFile log(dir.path() + QStringLiteral("/runs.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
