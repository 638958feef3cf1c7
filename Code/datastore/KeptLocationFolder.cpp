/*
 * Sets a place's data folder aside by renaming it to a sibling name made from the location number,
 * the date and a cleaned place name. hasData() only looks, and setAside() does not consult it, so
 * an existing but empty folder is moved too.
 */
#include "KeptLocationFolder.h"
#include "MonthFilePaths.h"

#include "base/NivoPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr int longestPlaceName = 60;

// Letters, digits and a few harmless marks; anything else (a slash, "..", a control character)
// becomes a blank, so the name stays one folder inside the data folder.
QString safePlaceName(const QString &placeName)
{
    QString kept;
    for (const QChar c : placeName) {
        const bool harmless = c.isLetterOrNumber() || c == u' ' || c == u',' || c == u'-' ||
                              c == u'(' || c == u')' || c == u'\'' || c == u'_';
        kept.append(harmless ? c : u' ');
    }
    // Runs of blanks collapse first, so "../Glasgow" ends as "Glasgow". The second trim is for a
    // cut at 60 characters that falls just after a blank.
    kept = kept.simplified().left(longestPlaceName).trimmed();
    return kept;
}
}   // namespace

QString KeptLocationFolder::keptName(int which_location, const QString &placeName,
                                     const QDate &date)
{
    // which_location counts from zero: 0 gives "Location1".
    QString name = QStringLiteral("Location%1 until %2")
                       .arg(which_location + 1)
                       .arg(date.toString(QStringLiteral("yyyy-MM-dd")));
    const QString place = safePlaceName(placeName);
    if (!place.isEmpty())
        name += u' ' + place;
    return name;
}

bool KeptLocationFolder::hasData(int which_location)
{
    const QString core = MonthFilePaths::getCorePath(which_location);
    return !core.isEmpty() && QFileInfo(core).isDir() &&
           !QDir(core).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

QString KeptLocationFolder::setAside(int which_location, const QString &placeName,
                                     const QDateTime &date, QString *error)
{
    error->clear();
    const QString core = MonthFilePaths::getCorePath(which_location);
    if (core.isEmpty() || !QFileInfo(core).isDir())
        return {};
    // The day is the local one, which near midnight can differ from the day in the zone date came
    // with.
    const QString base = NivoPaths::nivoDataDir() + u'/' +
                         keptName(which_location, placeName, date.toLocalTime().date());
    // A second change on the same day keeps both.
    QString target = base;
    // Tries the plain name, then "(2)", "(3)" and so on until one is free.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QStringLiteral(" (%1)").arg(n);
    if (!QDir().rename(core, target)) {
        *error = QStringLiteral("%1 could not be renamed to %2").arg(core, target);
        return {};
    }
    return target;
}
