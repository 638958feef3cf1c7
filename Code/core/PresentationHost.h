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
    // The controller, once made: the windows read the weather through it.
    virtual void attachController(NivoController *) {}
    // New data, or a change of what the views show: every graph and view redraws.
    virtual void force_redraw() {}
};
