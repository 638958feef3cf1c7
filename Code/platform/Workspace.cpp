/*
 * Hands SharedInstance a factory that makes a DesktopWorkspace for the shared Workspace, and
 * passes it any replacement to install.
 */
#include "Workspace.h"
#include "DesktopWorkspace.h"
#include "base/SharedServices.h"

Workspace *Workspace::sharedWorkspace()
{
    return SharedInstance<Workspace>::get(
        [] { return std::unique_ptr<Workspace>(std::make_unique<DesktopWorkspace>()); });
}

Workspace *Workspace::install(std::unique_ptr<Workspace> workspace)
{
    return SharedInstance<Workspace>::install(std::move(workspace));
}
