/*
 * Puts the question about a bad month to the person through the controller's user interface, or
 * logs it when there is none to ask. ask() just returns the choice; ending the process is left to
 * quitNow(), which the caller has to call.
 */
#include "CorruptDataPrompt.h"

#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/NivoController.h"
#include "core/NivoFormat.h"
#include "core/NivoUiHost.h"
#include "sources/NivoToolManager.h"

#include <cstdlib>

CorruptDataPrompt::Answer CorruptDataPrompt::ask(int locationNumber, int month, int year)
{
    const QString title = Localization::text(QStringLiteral("Nivo - Corrupt Data Problem"));
    // The three %i take the values in list order: location 2 in March 2024 reads "location 2, date
    // = 3/2024".
    const QString text = NivoFormat::format(
        Localization::text(QStringLiteral(
            "Nivo has detected a problem with the weather data for location %i, date = "
            "%i/%i.\nDo you want to Quit Nivo (so you can restore the data from back-up) or "
            "replace the bad data with default data?")),
        {locationNumber, month, year});

    NivoController *controller = NivoController::main_controller();
    NivoUiHost *ui = controller ? controller->uiHost() : nullptr;
    if (!ui || ui->isHeadless()) {
        LogManager::sharedInstance()->do_log_entry(title + QStringLiteral(": ") + text);
        return Answer::Replace;
    }
    const int choice = ui->runAlert(NivoUiHost::AlertStyle::Critical, title, text,
                                    {Localization::text(QStringLiteral("Quit")),
                                     Localization::text(QStringLiteral("Replace"))});
    // The choice is the button's position in the list above, so reordering the buttons changes its
    // meaning. Anything but 1 counts as Quit.
    return choice == 1 ? Answer::Replace : Answer::Quit;
}

void CorruptDataPrompt::quitNow()
{
    NSLog(QStringLiteral("Quitting on the corrupt data alert."));
    // A quit the user chose: the restart script must not bring the program back.
    if (NivoToolManager *tools = NivoToolManager::existingInstance())
        tools->quitKicker();
    // Does not return, and objects on the callers' stacks are not destroyed.
    std::exit(EXIT_FAILURE);
}
