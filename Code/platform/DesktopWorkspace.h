#pragma once
#include "Workspace.h"

// The workspace of the running desktop: an executable file is started directly (never through
// a shell), any other item goes to QDesktopServices. Without a window system (a headless run)
// documents are not opened.
class DesktopWorkspace final : public Workspace
{
public:
    DesktopWorkspace() = default;

    Outcome openFile(const QString &path) override;

    // False for a program without a window system or on the offscreen and minimal platforms.
    static bool hasDesktop();
};
