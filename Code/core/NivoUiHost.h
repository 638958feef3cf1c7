#pragma once
#include <QString>
#include <QStringList>

// What the controller asks of the windows. The window library implements it; a headless run
// uses HeadlessUiHost, which shows nothing.
class NivoUiHost
{
public:
    enum class AlertStyle
    {
        Informational,
        Warning,
        Critical
    };

    virtual ~NivoUiHost() = default;

    virtual bool isHeadless() const = 0;
    // Runs an alert panel; the index of the button chosen (0 when nobody can answer).
    virtual int runAlert(AlertStyle style, const QString &title, const QString &text,
                         const QStringList &buttons) = 0;
    virtual void showLogWindow() = 0;
    virtual void showBootWindow(int progressMaximum) = 0;
    virtual void setStatusBarText(const QString &text) = 0;
    virtual void reopenWindows() = 0;
    virtual void displayReleaseNotes() = 0;
    virtual void displayManual() = 0;
    virtual void resetDockIcon() = 0;
};
