/*
 * Builds a list of ten strings whose positions carry the meaning, so an entry can't move without
 * changing its readers. Small lambdas fetch the label, the value and the hourly change of a
 * selector, and line() joins them into one string. When the sample cache holds no reading, the
 * list is filled with a notice instead.
 */
#include "WebKeyData.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "datastore/ReadingHistory.h"
#include "datastore/UnitLabels.h"
#include "presentation/CompassWords.h"
#include "presentation/HourChangeText.h"

QStringList WebKeyData::keyStrings(NivoDataManager &manager, const QString &conditions)
{
    const auto label = [&manager](DataSelector selector) {
        return UnitLabels::getUnitsString(selector, manager.get_units(selector));
    };
    const auto change = [&manager](DataSelector selector) {
        return HourChangeText::of(manager.changeOverHour(selector), false);
    };
    const auto value = [&manager](DataSelector selector) {
        return double(manager.value(selector, 0));
    };
    // Each format must take a number, a label and the change, in that order. Trimming removes the
    // space left at the end when the change is empty.
    const auto line = [&](const char *format, DataSelector selector, const QString &unitsLabel) {
        return NivoFormat::format(QString::fromLatin1(format),
                                  {value(selector), unitsLabel, change(selector)})
            .trimmed();
    };

    QStringList strings(10);
    if (ReadingHistory::firstReadingIndex(manager.sampleCache()) < 0) {
        // Nothing measured yet: the pages say so rather than show the store's placeholders.
        const QString none = Localization::text(QStringLiteral("No reading yet"));
        for (QString &text : strings)
            text = none;
        // The conditions come from the caller and not from the samples, so they are shown even
        // without a reading.
        strings[6] = conditions.isEmpty() ? Localization::text(QStringLiteral("N/A")) : conditions;
        return strings;
    }
    strings[0] = line("%.1f%@ %@", SelectorTemperature, label(SelectorTemperature));
    strings[1] = line("%.1f%@ %@", SelectorDewpoint, label(SelectorDewpoint));
    strings[2] = line("%.1f %@ %@", SelectorWindspeed, label(SelectorWindspeed));

    const int directionUnits = manager.get_units(SelectorWinddirection);
    const float direction = manager.value(SelectorWinddirection, 0);
    // Units 0 give a number padded to three digits, so 45 becomes "045 Degrees"; other units are
    // put into words.
    strings[3] = directionUnits == 0
                     ? NivoFormat::format(QStringLiteral("%03.0f Degrees"), {double(direction)})
                     : CompassWords::fullyExpanded(direction, directionUnits);

    const int pressureUnits = manager.get_units(SelectorPressure);
    // The decimals depend on the units: 29.921 shows as 29.9 in units 0 and 4, and as 29.92 in the
    // others.
    strings[4] = line((pressureUnits == 0 || pressureUnits == 4) ? "%.1f %@ %@" : "%.2f %@ %@",
                      SelectorPressure, label(SelectorPressure));
    strings[5] = line("%.1f %@/h %@", SelectorPrecipitation, label(SelectorPrecipitation));
    strings[6] = conditions.isEmpty() ? Localization::text(QStringLiteral("N/A")) : conditions;
    strings[7] = NivoFormat::formatDate(QStringLiteral("%H:%M:%S  %d-%b-%y"),
                                        manager.get_date_of_last_sample());
    // Wind chill has its own value and change but borrows the temperature's label.
    strings[8] = line("%.1f%@ %@", SelectorWindchill, label(SelectorTemperature));
    // The percent sign is passed as the label, since inside the format it would start a
    // conversion.
    strings[9] = line("%.1f%@ %@", SelectorRH, QStringLiteral("%"));
    return strings;
}
