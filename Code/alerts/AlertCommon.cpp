/*
 * Answers the alerts from the settings store and the program's clock, reading both afresh on each
 * call, so a changed setting counts from the next reading on. A place index or recipient number
 * out of range gives false or an empty string, never a lookup.
 */
#include "AlertCommon.h"
#include "base/NivoFormat.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace AlertCommon {

bool isLocationInSet(qint64 menuValue, int locationIndex)
{
    if (locationIndex < 0 || locationIndex > 2)
        return false;
    static const qint64 location_to_bit[3] = {1, 2, 4};
    // Menu value 2 gives 3, bits 1 and 2, so places 0 and 1 are in the set and place 2 is not.
    return ((menuValue + 1) & location_to_bit[locationIndex]) != 0;
}

QString emailAddress(int which)
{
    if (which != 1 && which != 2)
        return {};
    return SettingsStore::sharedInstance()->stringForKey(Keys::Email.ofNumber(which));
}

bool is_email_address_valid(int which)
{
    return !emailAddress(which).isEmpty();
}

QString locationName(int locationIndex)
{
    if (locationIndex < 0 || locationIndex > 2)
        return {};
    return SettingsStore::sharedInstance()->stringForKey(Keys::Location.ofIndex(locationIndex));
}

QDateTime now()
{
    return TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
}

QString timeNow(const QString &format)
{
    return NivoFormat::formatDate(format, now());
}

QString oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        // The two Unicode separators have categories of their own, so the control test alone would
        // let them through.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

}   // namespace AlertCommon
