#pragma once

// Makes the shared services in the order start-up needs them. The settings come first, with
// the table's registered defaults, so that no window or service ever reads a setting before
// its default is known; then the localization table, the log, the timebase, the mail sender and
// the decoder lookup. The decoder registry follows in the controller's start-up, which scans
// the decoder folder. main destroys them all, newest first, before the application object.
class AppServices final
{
public:
    AppServices() = delete;
    static void create();
};
