#include "StyledText.h"

void StyledText::append(const QString &text, Font font, int pointSize)
{
    if (text.isEmpty())
        return;
    if (!list.isEmpty() && list.last().font == font && list.last().pointSize == pointSize) {
        list.last().text += text;
        return;
    }
    list.append({text, font, pointSize});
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
        html += QStringLiteral("<span style=\"");
        if (run.font == Font::FixedPitch)
            html += QStringLiteral("font-family: monospace; ");
        html += QStringLiteral("font-size: %1pt\">").arg(run.pointSize);
        html += run.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
        html += QStringLiteral("</span>");
    }
    return html + QStringLiteral("</div></body></html>");
}
