#pragma once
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
    // keyStem + "Red", "Green", "Blue" are the keys ("Location1Colour", "dockText").
    ColourButton(const QString &keyStem, const QString &name, QWidget *parent = nullptr);

    void load();
    QColor colour() const { return shown; }
    // Stores the colour as if chosen, then runs the follow-up.
    void setColour(const QColor &colour);
    void setAfterStore(std::function<void()> after) { afterStore = std::move(after); }

private:
    void choose();
    void paintSwatch();

    QString stem;
    QString colourName;
    QColor shown;
    std::function<void()> afterStore;
};
