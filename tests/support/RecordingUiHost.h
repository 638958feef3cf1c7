/*
 * Turns the controller's calls into public fields: alerts are kept in a list, simple requests
 * raise a counter, and a text or maximum overwrites the one before. A test sets headless and
 * alertAnswer before it runs the controller, then reads the other fields. Nothing here puts a
 * field back, so counts run over the whole life of the object.
 */
#pragma once
#include "core/NivoUiHost.h"

#include <QList>

// A window side that records what the controller asked of it and answers alerts with a chosen
// button.
class RecordingUiHost final : public NivoUiHost
{
public:
    struct Alert
    {
        AlertStyle style;
        QString title;
        QString text;
        QStringList buttons;
    };

    bool isHeadless() const override { return headless; }
    // Returns at once with the preset answer, so alertAnswer must be set before the controller
    // gets here.
    int runAlert(AlertStyle style, const QString &title, const QString &text,
                 const QStringList &buttons) override
    {
        alerts.append({style, title, text, buttons});
        return alertAnswer;
    }
    // Recorded like any alert; the test answers it when it likes, through pendingAnswers.
    void askLater(AlertStyle style, const QString &title, const QString &text,
                  const QStringList &buttons, std::function<void(int)> answered) override
    {
        alerts.append({style, title, text, buttons});
        // Callbacks are kept in the order of asking. Their index matches that in alerts only as
        // long as runAlert() has added nothing.
        pendingAnswers.append(std::move(answered));
    }
    void showLogWindow() override { ++logWindowShown; }
    void showBootWindow(int maximum) override { bootMaximum = maximum; }
    void setStatusBarText(const QString &text) override { statusText = text; }
    void reopenWindows() override { ++windowsReopened; }
    void displayReleaseNotes() override { ++releaseNotesShown; }
    void displayManual() override { ++manualShown; }
    void resetDockIcon() override { ++dockIconReset; }
    void update_dock_icon() override { ++dockIconUpdates; }
    void force_redraw() override { ++redraws; }

    bool headless = false;
    int alertAnswer = 1;
    QList<Alert> alerts;
    QList<std::function<void(int)>> pendingAnswers;
    QString statusText;
    int logWindowShown = 0;
    int bootMaximum = 0;
    int windowsReopened = 0;
    int releaseNotesShown = 0;
    int manualShown = 0;
    int dockIconReset = 0;
    int dockIconUpdates = 0;
    int redraws = 0;
};
