#pragma once
#include <QString>

class NivoController;

// What the graphs' windows show of the program's state: the status bar and the dock icon.
class PresentationHost
{
public:
    virtual ~PresentationHost() = default;

    virtual void setStatusBarText(const QString &text) = 0;
    virtual void resetDockIcon() = 0;
    // The dock icon draws its next picture now, with the settings as they are.
    virtual void update_dock_icon() {}
    // The controller, once made: the windows read the weather through it.
    virtual void attachController(NivoController *) {}
    // New data, or a change of what the views show: every graph and view redraws.
    virtual void force_redraw() {}
    // The sample index the graphs show (0: the newest).
    virtual int getScrollIndex() const { return 0; }
    // The image viewer shows the picture at the graphs' position again.
    virtual void redrawImageViewer() {}
};
