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
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

QString tableHtml(const StyledText::Run &run, const StyledText::Table &table)
{
    QString html = QStringLiteral(
        "<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
        "style=\"border-collapse: collapse; border-color: #b0b0b0; margin-bottom: 8px; ");
    if (run.font == StyledText::Font::FixedPitch)
        html += QStringLiteral("font-family: monospace; ");
    html += QStringLiteral("font-size: %1pt\">").arg(run.pointSize);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        const QStringList &row = table.rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const bool head = r == 0 || c == 0;
            const QString tag = head ? QStringLiteral("th") : QStringLiteral("td");
            const QString align = c == 0 ? QStringLiteral("left") : QStringLiteral("right");
            // Columns of one width, so the months line up from table to table.
            const QString width =
                c == 0 ? QString() : QStringLiteral(" width=\"%1\"").arg(row.size() > 5 ? 52 : 72);
            html += QStringLiteral("<%1 align=\"%2\"%3>%4</%1>")
                        .arg(tag, align, width, row.at(c).trimmed().toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}
}   // namespace

void StyledText::append(const QString &text, Font font, int pointSize, QList<Table> tables)
{
    if (text.isEmpty())
        return;
    if (!list.isEmpty() && list.last().font == font && list.last().pointSize == pointSize) {
        Run &last = list.last();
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
            if (before.endsWith(u'\n'))
                before.chop(1);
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
