/*
 * Shows one stored colour as a swatch on a push button and writes a newly picked one straight back
 * to the settings. load() reads the three components into shown and setColour() writes them; both
 * end in paintSwatch(), so the icon and tool tip follow shown. Only setColour() runs the
 * follow-up, so filling a pane does not trigger it.
 */
#include "ColourButton.h"
#include "settings/SettingsStore.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

ColourButton::ColourButton(const ColourKeys &colourKeys, const QString &objectName,
                           const QString &name, QWidget *parent)
    : QPushButton(parent), keys(colourKeys), colourName(name)
{
    setObjectName(objectName);
    setAccessibleName(name);
    setIconSize(QSize(40, 16));
    setText(tr("Choose\u2026"));
    connect(this, &QPushButton::clicked, this, &ColourButton::choose);
}

void ColourButton::load()
{
    const SettingsStore *s = SettingsStore::sharedInstance();
    // Clamping keeps a stored value outside 0 to 1 displayable: 1.2 is shown as 1.0, while the
    // settings keep 1.2 until a colour is set.
    shown = QColor::fromRgbF(std::clamp(s->floatForKey(keys.red), 0.f, 1.f),
                             std::clamp(s->floatForKey(keys.green), 0.f, 1.f),
                             std::clamp(s->floatForKey(keys.blue), 0.f, 1.f));
    paintSwatch();
}

void ColourButton::setColour(const QColor &colour)
{
    if (!colour.isValid())
        return;
    shown = colour;
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setFloat(float(colour.redF()), keys.red);
    s->setFloat(float(colour.greenF()), keys.green);
    s->setFloat(float(colour.blueF()), keys.blue);
    paintSwatch();
    if (afterStore)
        afterStore();
}

void ColourButton::choose()
{
    const QColor chosen = QColorDialog::getColor(shown, window(), colourName);
    // A cancelled chooser returns an invalid colour; then nothing is stored and the follow-up does
    // not run.
    if (chosen.isValid())
        setColour(chosen);
}

void ColourButton::paintSwatch()
{
    QPixmap swatch(iconSize());
    swatch.fill(shown);
    QPainter frame(&swatch);
    frame.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so a 40 by 16
    // swatch needs a 39 by 15 rectangle to keep its right and bottom edges.
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    frame.end();
    setIcon(QIcon(swatch));
    setToolTip(tr("%1: red %2, green %3, blue %4. Click to choose another colour.")
                   .arg(colourName)
                   .arg(shown.red())
                   .arg(shown.green())
                   .arg(shown.blue()));
}
