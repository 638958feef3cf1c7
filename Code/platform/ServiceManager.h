#pragma once

// What a service manager (systemd) is told and offers: readiness, stopping, watchdog pings, and
// whether standard error is its journal. Every call is a no-op outside a service.
namespace ServiceManager {
void notifyReady();
void notifyStopping();
// Tells the service manager the program is alive; sent only while the main thread answers.
void notifyWatchdog();

// Standard error is the journal's stream (JOURNAL_STREAM names its device and inode), so each
// line may carry a "<priority>" prefix and needs no time stamp of its own.
bool standardErrorIsJournal();
}   // namespace ServiceManager
