#pragma once
#include "NivoUiHost.h"

// The window side of a run without windows: alerts go to the log, windows are not shown.
class HeadlessUiHost final : public NivoUiHost
{
public:
    bool isHeadless() const override { return true; }
    int runAlert(AlertStyle style, const QString &title, const QString &text,
                 const QStringList &buttons) override;
    void showLogWindow() override {}
    void showBootWindow(int) override {}
    void setStatusBarText(const QString &text) override { statusText = text; }
    void reopenWindows() override {}
    void displayReleaseNotes() override {}
    void displayManual() override {}
    void resetDockIcon() override {}

    QString statusText;
};
