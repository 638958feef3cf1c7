#pragma once

// The windows and documents reopened or shown at start-up: the windows open at the last quit,
// the release notes and the manual.
class DocumentHost
{
public:
    virtual ~DocumentHost() = default;

    virtual void reopenWindows() = 0;
    virtual void displayReleaseNotes() = 0;
    virtual void displayManual() = 0;
};
