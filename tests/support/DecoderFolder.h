#pragma once
#include <QString>
#include <QTemporaryDir>

// A resource folder of its own for a test, holding decoders written by the test: each prints a
// fixed weather frame and appends every address it is asked for to runs.log in the folder.
class DecoderFolder final
{
    Q_DISABLE_COPY_MOVE(DecoderFolder)
public:
    DecoderFolder();

    QString resourceDir() const { return dir.path(); }
    QString decoderDir() const { return dir.path() + QStringLiteral("/Decoders"); }
    // frame: the weather output, lines separated by \n (written after the empty first line).
    void addDecoder(const QString &fileName, const QString &decoderName, const QString &frame);
    // The "name address" lines of the runs so far.
    QStringList runs() const;

private:
    QTemporaryDir dir;
};
