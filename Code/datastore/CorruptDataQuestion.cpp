/*
 * Supplies the title and wording of the question about a bad month, and the default answer when it
 * cannot be asked. answerUnasked() logs the same two texts that a dialog would show.
 */
#include "CorruptDataQuestion.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"

QString CorruptDataQuestion::title()
{
    return L("Nivo - Corrupt Data Problem");
}

QString CorruptDataQuestion::text(int locationNumber, int month, int year)
{
    // The values fill the %i marks in order, so a translated text must keep location, month and
    // year in this sequence.
    return NivoFormat::format(
        L("Nivo has detected a problem with the weather data for location %i, date = "
          "%i/%i.\nDo you want to Quit Nivo (so you can restore the data from back-up) or "
          "replace the bad data with default data?"),
        {locationNumber, month, year});
}

DataStoreHost::CorruptDataAnswer CorruptDataQuestion::answerUnasked(int locationNumber, int month,
                                                                    int year)
{
    logEntry(title() + QStringLiteral(": ") + text(locationNumber, month, year));
    return DataStoreHost::CorruptDataAnswer::Replace;
}
