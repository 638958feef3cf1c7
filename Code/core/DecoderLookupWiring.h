#pragma once

class QObject;
class TimeBaseManager;
class ToolManagerDataLookup;

// Connects the decoder lookup to the application: a finished run reaches the cycle through the
// timebase's 0.1-second ready timer, a time-out becomes an administrative mail. The connections
// last as long as owner, so a second owner (a new controller) does not send a second mail.
class DecoderLookupWiring final
{
public:
    static void connect(ToolManagerDataLookup *lookup, TimeBaseManager *timeBase, QObject *owner);
};
