#pragma once

// The log's windows: the log window and the boot window with its progress.
class LogWindowHost
{
public:
    virtual ~LogWindowHost() = default;

    virtual void showLogWindow() = 0;
    virtual void showBootWindow(int progressMaximum) = 0;
};
