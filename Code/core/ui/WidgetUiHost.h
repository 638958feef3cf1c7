#pragma once
#include "core/NivoUiHost.h"

#include <QObject>
#include <memory>

class BootWindow;
class LogWindow;
class PresentationWindows;

// The window side of the controller for a run with a display.
class WidgetUiHost final : public QObject, public NivoUiHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetUiHost)
public:
    explicit WidgetUiHost(QObject *parent = nullptr);
    ~WidgetUiHost() override;

    bool isHeadless() const override { return false; }
    int runAlert(AlertStyle style, const QString &title, const QString &text,
                 const QStringList &buttons) override;
    void showLogWindow() override;
    void showBootWindow(int progressMaximum) override;
    void setStatusBarText(const QString &text) override;
    void reopenWindows() override;
    void displayReleaseNotes() override;
    void displayManual() override;
    void resetDockIcon() override {}
    void force_redraw() override;

    LogWindow *logWindow() const { return logWin.get(); }
    BootWindow *bootWindow() const { return bootWin.get(); }
    // The graph windows and control panels, their show actions and navigation.
    PresentationWindows *presentationWindows() const { return graphs.get(); }

private:
    std::unique_ptr<LogWindow> logWin;
    std::unique_ptr<BootWindow> bootWin;
    std::unique_ptr<PresentationWindows> graphs;
    QString statusText;
};
