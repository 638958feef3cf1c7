#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Alert panels: a question or a message that waits for the person's answer.
class AlertPanelHost
{
public:
    enum class AlertStyle
    {
        Informational,
        Warning,
        Critical
    };

    virtual ~AlertPanelHost() = default;

    // True when nobody sees the windows (a service).
    virtual bool isHeadless() const = 0;
    // Runs an alert panel; the index of the button chosen (0 when nobody can answer).
    virtual int runAlert(AlertStyle style, const QString &title, const QString &text,
                         const QStringList &buttons) = 0;
    // Asks without waiting for the answer: the index of the button chosen reaches `answered`
    // when the person answers (here at once, for a side that cannot wait).
    virtual void askLater(AlertStyle style, const QString &title, const QString &text,
                          const QStringList &buttons, std::function<void(int)> answered)
    {
        answered(runAlert(style, title, text, buttons));
    }
};
