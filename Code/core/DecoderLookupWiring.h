#pragma once
#include <functional>

class ProgramTimer;
class QObject;
class ToolManagerDataLookup;

// Connects the decoder lookup to the application: a finished run starts the cycle's hand-over
// timer, a time-out becomes an administrative mail unless the machine has just woken. The
// connections last as long as owner, so a second owner (a new controller) does not send a
// second mail.
class DecoderLookupWiring final
{
public:
    static void connect(ToolManagerDataLookup *lookup, ProgramTimer *handOver,
                        std::function<bool()> justWoken, QObject *owner);
};
