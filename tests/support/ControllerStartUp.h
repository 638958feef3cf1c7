#pragma once

class NivoController;

// Runs the controller's start-up and lets the event loop turn until it has ended (the decoders
// answer through it). True when it finished, false when it failed, was quit or took longer than the
// time-out.
bool runStartUp(NivoController *controller, int timeoutMs = 30000);
