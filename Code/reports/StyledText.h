#pragma once
#include <QList>
#include <QString>

// Text kept in runs, each with the font it is shown in: the person's font or the fixed-pitch
// one, at a point size. A window shows it as rich text; the web pages and the command line take
// it as plain text.
class StyledText final
{
public:
    enum class Font
    {
        User,
        FixedPitch
    };
    struct Run
    {
        QString text;
        Font font = Font::User;
        int pointSize = 12;
    };

    // A run in the same font as the last one joins it.
    void append(const QString &text, Font font, int pointSize);
    const QList<Run> &runs() const { return list; }
    bool isEmpty() const { return list.isEmpty(); }

    QString toPlainText() const;
    // HTML for a rich-text view: a span a run, with its font; line breaks, tabs and runs of
    // blanks are kept.
    QString toHtml() const;

private:
    QList<Run> list;
};
