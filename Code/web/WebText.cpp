/*
 * Prepares page text in separate passes that share no state. Plain text has to go through escape()
 * before toAsciiWithReferences(): the other way round, the ampersand of each numeric reference
 * would itself be escaped.
 */
#include "WebText.h"

#include <QList>
#include <QRegularExpression>

QString WebText::escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray WebText::toAsciiWithReferences(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Going through UTF-32 turns a surrogate pair into one reference: U+1F600 becomes number
    // 128512, not two halves.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            out += char(c);
        else
            out += "&#" + QByteArray::number(quint32(c)) + ';';
    }
    return out;
}

QString WebText::withoutUnusedPlaces(QString page, const std::array<bool, 3> &inUse)
{
    for (int place = 1; place <= 3; ++place) {
        if (inUse[size_t(place - 1)])
            continue;
        // The shortest match stops at the first closing mark, so content between two blocks of the
        // same place stays.
        const QRegularExpression block(
            QStringLiteral("<!--\\s*place %1\\s*-->.*?<!--\\s*/place %1\\s*-->").arg(place),
            QRegularExpression::DotMatchesEverythingOption |
                QRegularExpression::CaseInsensitiveOption);
        page.remove(block);
        // Links inside a removed block are already gone; one elsewhere to conditions2.html that
        // reads Garden leaves just Garden when place 2 is out of use.
        const QRegularExpression link(
            QStringLiteral(
                "<a\\b[^>]*\\bhref\\s*=\\s*[\"']?conditions%1\\.html[\"']?[^>]*>(.*?)</a>")
                .arg(place),
            QRegularExpression::DotMatchesEverythingOption |
                QRegularExpression::CaseInsensitiveOption);
        page.replace(link, QStringLiteral("\\1"));
    }
    return page;
}
