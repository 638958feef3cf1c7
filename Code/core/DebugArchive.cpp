/*
 * Asks for confirmation, has each place's data manager write a test history, and then quits the
 * program. Any answer but the agreeing one ends the run with false before a reading has been
 * replaced. After the last question there is no way to cancel: the places are worked through one
 * after another, and the saves of one are finished before the next begins.
 */
#include "DebugArchive.h"
#include "NivoController.h"
#include "NivoUiHost.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "datastore/DataFolderSurvey.h"
#include "datastore/NivoDataManager.h"

#include <QElapsedTimer>

bool DebugArchive::debugGenArchive(NivoController &controller)
{
    QElapsedTimer timer;
    timer.start();
    logEntry(L("Generating test archive."));
    NivoUiHost *ui = controller.uiHost();
    const auto cancelled = [] {
        logEntry(L("User cancelled test archive creation."));
        return false;
    };
    // holdsReadings fills this before the alert's text is built, because && evaluates its left
    // side first.
    QString where;
    // The months of 2001 to 2004 are written over: said before the two questions of old.
    if (DataFolderSurvey::holdsReadings(&where) &&
        ui->runAlert(AlertPanelHost::AlertStyle::Critical, L("This profile already holds readings"),
                     NivoFormat::format(L("The test data replaces the months of 2001 to 2004 of "
                                          "every place; the data folder already holds readings "
                                          "(%@ among them). Replace them all the same?"),
                                        {where}),
                     {L("Cancel"), L("Replace Them")}) != 1)
        return cancelled();
    // runAlert gives the index of the chosen button. Yes is 0 here, while the agreeing button of
    // the question above is 1, so the comparisons differ.
    if (ui->runAlert(AlertPanelHost::AlertStyle::Critical,
                     L("Sure you want to generate a test data set?"),
                     L("Nivostat writes a test history for every place, from the beginning of "
                       "2001 to the end of 2004: about 280 megabytes, which takes a few seconds. "
                       "The places become debug places, and Nivostat must be started again "
                       "afterwards."),
                     {L("Yes"), L("No")}) != 0)
        return cancelled();
    if (ui->runAlert(AlertPanelHost::AlertStyle::Critical, L("Are you really sure?"),
                     L("This will change your current locations to debug locations. Your data "
                       "will remain intact but you will need to reset the locations.If you do "
                       "click 'Yes' then the action will be performed. "),
                     {L("Yes"), L("No")}) != 0)
        return cancelled();
    logEntry(L("Proceeeding with test archive generation."));
    // Places count from 0 here and from 1 in the log. A place without a manager is skipped and
    // does not change the result.
    for (int place = 0; place < 3; ++place) {
        NivoDataManager *manager = controller.get_Nivodatamanager(place);
        if (!manager)
            continue;
        manager->generateDebugArchive();
        // Without this wait NivoQuit below could be reached while months are still being saved.
        manager->waitForSaves();
        logEntry(NivoFormat::format(L("Test archive for location %i generated."), {place + 1}));
    }
    logEntry(NivoFormat::format(L("Nivo has finished generating the test data. Took %.2f seconds"),
                                {double(timer.elapsed()) / 1000.0}));
    ui->runAlert(AlertPanelHost::AlertStyle::Informational, L("Debug data created"),
                 L("Click OK to quit Nivo. "), {L("OK")});
    controller.NivoQuit();
    return true;
}
