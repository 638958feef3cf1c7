/*
 * Turns window frames into settings text and back, one entry per window inside a numbered set.
 * Writing runs from a Frames map through frameString to the settings store; reading asks the store
 * for each selector's text and passes it through parseFrame. Both sides build their keys with
 * keyOf, so they cannot drift apart. Nothing is cached here: the store holds the state.
 */
#include "WindowPositions.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QStringList>

namespace WindowPositions {

QString frameKey(DataSelector selector)
{
    switch (selector) {
    case SelectorTemperature:
        return QStringLiteral("tempWinPos");
    case SelectorDewpoint:
        return QStringLiteral("dewWinPos");
    case SelectorWindchill:
        return QStringLiteral("windchillWinPos");
    case SelectorPressure:
        return QStringLiteral("pressureWinPos");
    case SelectorWindspeed:
        return QStringLiteral("windspeedWinPos");
    case SelectorWinddirection:
        return QStringLiteral("winddirectionWinPos");
    case SelectorPrecipitation:
        return QStringLiteral("precipitationWinPos");
    case SelectorCumulativePrecipitation:
        return QStringLiteral("precipitationCWinPos");
    case SelectorRH:
        return QStringLiteral("RHWinPos");
    default:
        return {};
    }
}

QString frameString(const QRect &frame)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

// Needs exactly four whole numbers; repeated spaces count as one. Negative x and y pass, but a
// width or height of zero or less refuses the text: "-5 0 480 220" gives a frame, "10 20 0 220"
// gives none.
std::optional<QRect> parseFrame(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        numbers[k] = parts[k].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

namespace {
DictionaryKey setKey(int tag)
{
    return tag == factorySet ? Keys::factoryWindowPositions : Keys::windowPositions.ofNumber(tag);
}

SettingEntry keyOf(int tag, DataSelector selector)
{
    return {setKey(tag), frameKey(selector)};
}
}   // namespace

QString setName(int tag)
{
    return setKey(tag).string();
}

bool hasSet(int tag)
{
    if (setName(tag).isEmpty())
        return false;
    SettingsStore *settings = SettingsStore::sharedInstance();
    // Counts through the selectors as consecutive numbers, so one added to the enum outside this
    // range would be missed here and in readSet. An entry counts by being there, readable or not.
    for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector)
        if (settings->hasEntry(keyOf(tag, DataSelector(selector))))
            return true;
    return false;
}

// Writes only the frames it is given: a window absent from the map keeps the entry it already had
// in the set.
void storeSet(int tag, const Frames &frames)
{
    if (setName(tag).isEmpty())
        return;
    SettingsStore *settings = SettingsStore::sharedInstance();
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it)
        if (!frameKey(it.key()).isEmpty())
            settings->setObject(frameString(it.value()), keyOf(tag, it.key()));
}

Frames readSet(int tag)
{
    Frames frames;
    if (setName(tag).isEmpty())
        return frames;
    SettingsStore *settings = SettingsStore::sharedInstance();
    for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector) {
        const DataSelector which = DataSelector(selector);
        if (const std::optional<QRect> frame =
                parseFrame(settings->stringForKey(keyOf(tag, which))))
            frames.insert(which, *frame);
    }
    return frames;
}

bool checkIfNeedSaveDefaultWindowSet(const Frames &frames)
{
    // The first-run set doubles as the marker: once it has an entry, the person's five sets are
    // not overwritten.
    if (hasSet(factorySet))
        return false;
    storeSet(factorySet, frames);
    for (int tag = 1; tag <= 5; ++tag)
        storeSet(tag, frames);
    return true;
}

}   // namespace WindowPositions
