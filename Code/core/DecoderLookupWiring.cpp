/*
 * Links two signals of the decoder lookup to a timer and to a mail, with owner as the context
 * object of both.
 */
#include "DecoderLookupWiring.h"
#include "AdminMail.h"
#include "base/ProgramTimer.h"
#include "sources/ToolManagerDataLookup.h"

#include <QPointer>

void DecoderLookupWiring::connect(ToolManagerDataLookup *lookup, ProgramTimer *handOver,
                                  std::function<bool()> justWoken, QObject *owner)
{
    // The QPointer turns null when the timer is deleted, so a late signal does nothing.
    QObject::connect(lookup, &ToolManagerDataLookup::weatherReady, owner,
                     [handOver = QPointer<ProgramTimer>(handOver)] {
                         if (handOver)
                             handOver->startAnother();
                     });
    // justWoken is asked at each time-out, not at connection, and must not be empty.
    QObject::connect(lookup, &ToolManagerDataLookup::decoderTimedOut, owner,
                     [justWoken = std::move(justWoken)](const QString &toolName) {
                         AdminMail::decoderTimedOut(toolName, justWoken());
                     });
}
