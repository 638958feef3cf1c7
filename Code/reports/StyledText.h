#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Text kept in runs, each with the font it is shown in: the person's font or the fixed-pitch
// one, at a point size. A window shows it as rich text; the web pages and the command line take
// it as plain text. Parts of a run can be tables: the plain text shows them aligned with
// blanks, the rich text as real tables.
class StyledText final
{
public:
    enum class Font
    {
        User,
        FixedPitch
    };
    // A stretch of a run's text that is a table: its first row is the column heads, and the
    // first cell of each row names the row.
    struct Table
    {
        qsizetype start = 0;    // in the run's text
        qsizetype length = 0;   // of the plain form
        QList<QStringList> rows;
    };
    struct Run
    {
        QString text;
        Font font = Font::User;
        int pointSize = 12;
        QList<Table> tables;   // in order, not overlapping
    };

    // A run in the same font as the last one joins it. The tables' places count from the
    // start of text.
    void append(const QString &text, Font font, int pointSize, QList<Table> tables = {});
    const QList<Run> &runs() const { return list; }
    bool isEmpty() const { return list.isEmpty(); }

    QString toPlainText() const;
    // HTML for a rich-text view: a span a run, with its font; line breaks, tabs and runs of
    // blanks are kept; each table a <table>.
    QString toHtml() const;
    // HTML for a web page, styled by the page: the larger runs' lines as headings, the others as
    // lines of text, each table a <table> with its heads marked.
    QString toWebHtml() const;

private:
    QList<Run> list;
};
