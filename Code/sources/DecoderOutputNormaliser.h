#pragma once
#include <QString>
#include <QStringView>

// Turns decoder output into the one-line form the key readers search, piece by piece as it
// arrives: every line end becomes one space and a run of blanks and tabs keeps its first
// character. Text beyond the capacity is dropped, so a runaway decoder cannot exhaust memory.
class DecoderOutputNormaliser final
{
public:
    // Keys found at this position of the normalised text or later count as absent; the margin
    // leaves room for the values of keys just below it.
    static constexpr qsizetype keyLimit = 1000000;
    static constexpr qsizetype defaultCapacity = keyLimit + 65536;

    explicit DecoderOutputNormaliser(qsizetype capacity = defaultCapacity);

    void append(QStringView chunk);
    void clear();
    const QString &text() const { return normalised; }
    bool truncated() const { return dropped; }

private:
    QString normalised;
    qsizetype capacity = defaultCapacity;
    bool afterInputBlank = false;
    bool dropped = false;
};
