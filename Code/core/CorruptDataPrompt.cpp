#include "CorruptDataPrompt.h"
#include "NivoUiHost.h"
#include "base/Localization.h"
#include "datastore/NivoDataManager.h"

DataStoreHost::CorruptDataAnswer CorruptDataPrompt::ask(NivoUiHost *ui, int locationNumber,
                                                        int month, int year)
{
    if (!ui || ui->isHeadless())
        return NivoDataManager::answerCorruptDataUnasked(locationNumber, month, year);
    const QString title = NivoDataManager::corruptDataTitle();
    const QString text = NivoDataManager::corruptDataText(locationNumber, month, year);
    const int choice =
        ui->runAlert(NivoUiHost::AlertStyle::Critical, title, text, {L("Quit"), L("Replace")});
    return choice == 1 ? DataStoreHost::CorruptDataAnswer::Replace
                       : DataStoreHost::CorruptDataAnswer::Quit;
}
