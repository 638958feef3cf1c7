#pragma once
#include "PreferencesPane.h"

#include <QDialog>
#include <QList>

class QListWidget;
class QStackedWidget;

// The preferences window: a list of panes on the left, the chosen pane on the right. Made once
// for the run; its frame is remembered.
class PreferencesWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesWindow)
public:
    static constexpr const char *frameName = "Nivo Prefs Window Data";

    explicit PreferencesWindow(NivoController *controller, QWidget *parent = nullptr);
    ~PreferencesWindow() override;

    // Fills every control from the settings and brings the window to the front.
    void showPrefs();
    void set_location_in_prefs_dialog();
    // The pane of that object name ("unitsPane"), or null.
    PreferencesPane *pane(const QString &name) const;
    void showPane(const QString &name);
    QList<PreferencesPane *> panes() const { return paneList; }
    QListWidget *paneChooser() const { return chooser; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void moveBy(int step);

    QListWidget *chooser = nullptr;   // children
    QStackedWidget *stack = nullptr;
    QList<PreferencesPane *> paneList;
};
