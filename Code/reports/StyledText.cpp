/*
 * Collects text in runs and renders them as plain text or as one of two HTML forms. append joins a
 * piece to the last run when font and size match, and moves its tables' places so that they still
 * count from the start of the run. Both HTML forms walk a run the same way: the text before a
 * table, the table built from its rows, then on from the table's end, so its plain form is
 * skipped. toHtml writes fonts and line breaks itself, while toWebHtml leaves the looks to the
 * page.
 */
#include "StyledText.h"

namespace {
QString spanStart(const StyledText::Run &run)
{
    QString html = QStringLiteral("<span style=\"");
    if (run.font == StyledText::Font::FixedPitch)
        html += QStringLiteral("font-family: monospace; ");
    return html + QStringLiteral("font-size: %1pt\">").arg(run.pointSize);
}

QString escaped(const QString &text)
{
    // Escaping comes first: done after the replacement, it would turn the break tags into visible
    // text.
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

QString tableHtml(const StyledText::Run &run, const StyledText::Table &table)
{
    QString html = QStringLiteral(
        "<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
        "style=\"border-collapse: collapse; border-color: #b0b0b0; margin-bottom: 8px; ");
    if (run.font == StyledText::Font::FixedPitch)
        html += QStringLiteral("font-family: monospace; ");
    // Ends the style attribute left open above, so that the optional font family can go in
    // between.
    html += QStringLiteral("font-size: %1pt\">").arg(run.pointSize);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        const QStringList &row = table.rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const bool head = r == 0 || c == 0;
            const QString tag = head ? QStringLiteral("th") : QStringLiteral("td");
            // A month row of 13 cells gets 52 a column, a row of five or fewer gets 72. The first
            // column gets no width of its own.
            const QString align = c == 0 ? QStringLiteral("left") : QStringLiteral("right");
            // Columns of one width, so the months line up from table to table.
            const QString width =
                c == 0 ? QString() : QStringLiteral(" width=\"%1\"").arg(row.size() > 5 ? 52 : 72);
            // A single arg call fills the places together, so a cell that holds a percent sign and
            // a digit is not taken for a place itself.
            html += QStringLiteral("<%1 align=\"%2\"%3>%4</%1>")
                        .arg(tag, align, width, row.at(c).trimmed().toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString webTable(const StyledText::Table &table, const QString &caption)
{
    // A table of many columns (the months) becomes a block a row on a narrow screen; the others
    // fit one.
    const bool wide = !table.rows.isEmpty() && table.rows.front().size() > 5;
    QString html = wide ? QStringLiteral("<table class=\"stats wide\">")
                        : QStringLiteral("<table class=\"stats\">");
    if (!caption.isEmpty())
        html += QStringLiteral("<caption>%1</caption>").arg(caption.toHtmlEscaped());
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        html += r == 0 ? QStringLiteral("<thead><tr>") : QStringLiteral("<tr>");
        // A row may be longer than the heads; a cell past them gets an empty label.
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString cell = row.at(c).trimmed().toHtmlEscaped();
            if (r == 0)
                html += QStringLiteral("<th scope=\"col\">%1</th>").arg(cell);
            else if (c == 0)
                html += QStringLiteral("<th scope=\"row\">%1</th>").arg(cell);
            else   // the column's head, for a narrow screen that shows a row as a block
                html += QStringLiteral("<td data-label=\"%1\">%2</td>")
                            .arg(c < table.rows.front().size()
                                     ? table.rows.front().at(c).trimmed().toHtmlEscaped()
                                     : QString(),
                                 cell);
        }
        // Row 0 closes the head and opens the body, which is closed after the loop.
        html += r == 0 ? QStringLiteral("</tr></thead><tbody>") : QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</tbody></table>");
}

// Lines of text: the blank ones dropped, each other a heading or a line of its own.
QString webLines(const QString &text, bool heading)
{
    QString html;
    for (const QString &line : text.split(u'\n')) {
        const QString shown = line.trimmed();
        if (shown.isEmpty())
            continue;
        html += heading ? QStringLiteral("<h3>%1</h3>").arg(shown.toHtmlEscaped())
                        : QStringLiteral("<p>%1</p>").arg(shown.toHtmlEscaped());
    }
    return html;
}
}   // namespace

void StyledText::append(const QString &text, Font font, int pointSize, QList<Table> tables)
{
    // Tables passed with an empty text are dropped with it.
    if (text.isEmpty())
        return;
    if (!list.isEmpty() && list.last().font == font && list.last().pointSize == pointSize) {
        Run &last = list.last();
        // The places move before the text is added, while size() is still the old length: a table
        // at 5 that joins a run of 40 characters moves to 45.
        for (Table &table : tables)
            table.start += last.text.size();
        last.text += text;
        last.tables += tables;
        return;
    }
    list.append({text, font, pointSize, std::move(tables)});
}

QString StyledText::toPlainText() const
{
    QString text;
    for (const Run &run : list)
        text += run.text;
    return text;
}

QString StyledText::toHtml() const
{
    QString html = QStringLiteral("<html><body><div style=\"white-space: pre-wrap\">");
    for (const Run &run : list) {
        qsizetype at = 0;
        html += spanStart(run);
        for (const Table &table : run.tables) {
            // A table is a block of its own: the line break just before it is its edge.
            QString before = run.text.mid(at, table.start - at);
            // With a table at 2 in "A\n...", the text before it is "A\n" and only "A" is written;
            // the table's own edge makes the break.
            if (before.endsWith(u'\n'))
                before.chop(1);
            // The span ends before the table and a new one starts after it, since a table is a
            // block and carries its font in its own style.
            html += escaped(before) + QStringLiteral("</span>");
            html += tableHtml(run, table);
            html += spanStart(run);
            at = table.start + table.length;
        }
        html += escaped(run.text.mid(at));
        html += QStringLiteral("</span>");
    }
    return html + QStringLiteral("</div></body></html>");
}

QString StyledText::toWebHtml() const
{
    QString html;
    for (const Run &run : list) {
        // The reports' headings are in 14 points, their text in 12 and notes in 10.
        const bool heading = run.pointSize >= 14;
        qsizetype at = 0;
        for (const Table &table : run.tables) {
            // The line just above a table names it.
            QString before = run.text.mid(at, table.start - at).trimmed();
            // Without a line break lastIndexOf gives -1, so lineStart is 0 and the whole text is
            // the caption. For "Title\n\nMaximum" the last break is at 6: the caption is "Maximum"
            // from 7 on, and "Title" remains for webLines.
            const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
            const QString caption = before.mid(lineStart).trimmed();
            before.truncate(lineStart);
            html += webLines(before, heading);
            html += webTable(table, caption);
            at = table.start + table.length;
        }
        html += webLines(run.text.mid(at), heading);
    }
    return html;
}
