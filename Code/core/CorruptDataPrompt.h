#pragma once
#include "datastore/DataStoreHost.h"

class NivoUiHost;

// Asks the person what to do about an empty month file found while the history is read.
class CorruptDataPrompt final
{
public:
    CorruptDataPrompt() = delete;

    // locationNumber is 1-3. With nobody to ask (no windows, or a headless run) the problem is
    // logged and the answer is Replace; the bad file itself is left as it is.
    static DataStoreHost::CorruptDataAnswer ask(NivoUiHost *ui, int locationNumber, int month,
                                                int year);
};
