#include "FieldChecks.h"
#include "base/NivoPaths.h"
#include "notify/MailMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("FieldChecks", text);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar::LineSeparator) ||
           text.contains(QChar::ParagraphSeparator);
}
}   // namespace

namespace FieldChecks {

QString oneLine(const QString &text)
{
    return hasLineBreak(text) ? tr("Type this on one line.") : QString();
}

QString emailAddress(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (hasLineBreak(text) || text.contains(u',') || text.contains(u';') || text.count(u'@') > 1 ||
        text.contains(u' '))
        return tr("Type one e-mail address only, such as name@example.org.");
    const qsizetype at = text.indexOf(u'@');
    if (!MailMessage::isUsableAddress(text) || at < 1 || at == text.size() - 1 ||
        !text.mid(at + 1).contains(u'.'))
        return tr("This is not an e-mail address; type one such as name@example.org.");
    return {};
}

QString telephoneNumber(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression allowed(QStringLiteral("^\\+?[0-9 ()\\-]+$"));
    if (!allowed.match(text).hasMatch())
        return tr("A telephone number holds only digits, spaces, dashes, brackets and a "
                  "leading +.");
    if (text.count(QRegularExpression(QStringLiteral("[0-9]"))) < 2)
        return tr("This telephone number is too short.");
    return {};
}

Check url(const QStringList &schemes, bool mayBeEmpty)
{
    return [schemes, mayBeEmpty](const QString &text) -> QString {
        const QString list = schemes.join(QStringLiteral(":// or ")) + QStringLiteral("://");
        if (text.isEmpty())
            return mayBeEmpty ? QString() : tr("An address beginning with %1 is needed.").arg(list);
        if (hasLineBreak(text) || text.contains(u' '))
            return tr("An address has no spaces or line breaks.");
        const QUrl address(text, QUrl::StrictMode);
        if (!address.isValid() || !schemes.contains(address.scheme()) ||
            !text.startsWith(address.scheme() + QStringLiteral("://")))
            return tr("The address must begin with %1.").arg(list);
        if (address.host().isEmpty())
            return tr("The address needs a server name after %1.").arg(list);
        if (!address.userInfo().isEmpty())
            return tr("Leave the user name and password out of the address; they have fields "
                      "of their own.");
        return {};
    };
}

QString folder(const QString &text)
{
    if (text.isEmpty())
        return tr("Choose a folder.");
    if (hasLineBreak(text))
        return oneLine(text);
    const QString path = NivoPaths::expandTilde(text);
    if (!QDir::isAbsolutePath(path))
        return tr("Give the whole path of the folder, beginning with / or ~/.");
    QFileInfo info(path);
    if (info.exists())
        return info.isDir() && info.isWritable()
                   ? QString()
                   : tr("%1 is not a folder this program can write into.").arg(text);
    // The nearest folder that exists must take a new folder.
    QString parent = info.absolutePath();
    while (!QFileInfo::exists(parent) && parent != QDir::rootPath())
        parent = QFileInfo(parent).absolutePath();
    const QFileInfo above(parent);
    if (!above.isDir() || !above.isWritable())
        return tr("The folder cannot be made: %1 cannot be written to.").arg(parent);
    return {};
}

Check existingFile(const QStringList &suffixes)
{
    return [suffixes](const QString &text) -> QString {
        if (text.isEmpty())
            return {};
        const QFileInfo info(NivoPaths::expandTilde(text));
        if (!info.isFile())
            return tr("There is no file at %1.").arg(text);
        if (!suffixes.isEmpty() && !suffixes.contains(info.suffix().toLower()))
            return tr("Choose a file ending in .%1.").arg(suffixes.join(QStringLiteral(" or .")));
        return {};
    };
}

QString devicePath(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (!text.startsWith(QLatin1String("/dev/")) || hasLineBreak(text) || text.contains(u' ') ||
        text.contains(QLatin1String("/../")))
        return tr("Give the modem's device, such as /dev/ttyACM0, or leave this empty to use "
                  "the first one found.");
    return {};
}
}   // namespace FieldChecks
