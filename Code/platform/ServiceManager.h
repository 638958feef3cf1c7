#pragma once

// What a service manager (systemd) is told: readiness, stopping, watchdog pings. Every call is a
// no-op outside a service. (Whether standard error is its journal the log finds out itself.)
namespace ServiceManager {
void notifyReady();
void notifyStopping();
// Tells the service manager the program is alive; sent only while the main thread answers.
void notifyWatchdog();
}   // namespace ServiceManager
