#pragma once

class NivoController;

// The developer's command that fills all three places with a test history (2001 to 2004),
// after asking twice (three times when the profile already holds readings), and then ends the
// program, which must be started again to load the new archive.
namespace DebugArchive {
// False when the person cancelled; true when the archive was written and the program quits.
bool debugGenArchive(NivoController &controller);
}   // namespace DebugArchive
