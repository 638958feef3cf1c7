#include "ServiceManager.h"

#include <systemd/sd-daemon.h>

namespace ServiceManager {
namespace {
void notify(const char *state)
{
    // unset_environment = 0: a restarted copy started by us must still reach the manager.
    sd_notify(0, state);
}
}   // namespace

void notifyReady()
{
    notify("READY=1");
}

void notifyStopping()
{
    notify("STOPPING=1");
}

void notifyWatchdog()
{
    notify("WATCHDOG=1");
}
}   // namespace ServiceManager
