#pragma once
#include "settings/SettingsKeys.h"

#include <QColor>
#include <QPushButton>
#include <QString>
#include <functional>

// A button showing a colour setting; a click opens the colour chooser and the chosen colour's
// three components (0-1) are stored at once.
class ColourButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColourButton)
public:
    // name: the colour's, for its tool tip and the chooser; objectName: the control's.
    ColourButton(const ColourKeys &keys, const QString &objectName, const QString &name,
                 QWidget *parent = nullptr);

    void load();
    QColor colour() const { return shown; }
    // Stores the colour as if chosen, then runs the follow-up.
    void setColour(const QColor &colour);
    void setAfterStore(std::function<void()> after) { afterStore = std::move(after); }

private:
    void choose();
    void paintSwatch();

    ColourKeys keys;
    QString colourName;
    QColor shown;
    std::function<void()> afterStore;
};
