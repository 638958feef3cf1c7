#pragma once

class DecoderFolder;
class ManualClock;
class NivoController;
class QSignalSpy;

// Runs the controller's start-up and lets the event loop turn until it has ended (the decoders
// answer through it). True when it finished, false when it failed, was quit or took longer than the
// time-out.
bool runStartUp(NivoController *controller, int timeoutMs = 30000);

// What a run of the program against the decoder scripts of folder needs: the program's
// resources in the folder (with an empty support-applications folder and the localisation),
// and the standard settings with the documents marked as seen.
void prepareDecoderRun(const DecoderFolder &folder);

// Lets the event loop turn, moving clock on a tenth of a second each time, until spy has
// heard count signals (true) or a minute has passed (false).
bool waitForSignals(QSignalSpy &spy, int count, ManualClock *clock);
