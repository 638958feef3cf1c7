#pragma once
#include <QString>
#include <QWidget>

class NivoController;

// What a pane of the preferences may reach: the running program (null in a window made
// without one) and the window, on which its sheets open.
struct PreferencesContext
{
    NivoController *controller = nullptr;   // not owned
    QWidget *window = nullptr;              // not owned
};

// One page of the preferences window. Its controls write their keys the moment they change;
// load() fills them from the settings again (when the window opens).
class PreferencesPane : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesPane)
public:
    explicit PreferencesPane(const PreferencesContext &paneContext, QWidget *parent = nullptr)
        : QWidget(parent), context(paneContext)
    {}

    virtual void load() {}

protected:
    PreferencesContext context;
};
