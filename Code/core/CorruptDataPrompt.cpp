/*
 * Puts the question in a critical alert when there is a window to show it, and otherwise takes the
 * unasked answer.
 */
#include "CorruptDataPrompt.h"
#include "NivoUiHost.h"
#include "base/Localization.h"
#include "datastore/CorruptDataQuestion.h"

DataStoreHost::CorruptDataAnswer CorruptDataPrompt::ask(NivoUiHost *ui, int locationNumber,
                                                        int month, int year)
{
    if (!ui || ui->isHeadless())
        return CorruptDataQuestion::answerUnasked(locationNumber, month, year);
    const QString title = CorruptDataQuestion::title();
    const QString text = CorruptDataQuestion::text(locationNumber, month, year);
    const int choice =
        ui->runAlert(NivoUiHost::AlertStyle::Critical, title, text, {L("Quit"), L("Replace")});
    // The buttons count from 0, so 1 is Replace; any other result is treated as Quit.
    return choice == 1 ? DataStoreHost::CorruptDataAnswer::Replace
                       : DataStoreHost::CorruptDataAnswer::Quit;
}
