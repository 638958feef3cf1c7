#include "ColourButton.h"
#include "settings/SettingsStore.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

ColourButton::ColourButton(const QString &keyStem, const QString &name, QWidget *parent)
    : QPushButton(parent), stem(keyStem), colourName(name)
{
    setObjectName(keyStem);
    setAccessibleName(name);
    setIconSize(QSize(40, 16));
    setText(tr("Choose\u2026"));
    connect(this, &QPushButton::clicked, this, &ColourButton::choose);
}

void ColourButton::load()
{
    const SettingsStore *s = SettingsStore::sharedInstance();
    shown = QColor::fromRgbF(std::clamp(s->floatForKey(stem + QStringLiteral("Red")), 0.f, 1.f),
                             std::clamp(s->floatForKey(stem + QStringLiteral("Green")), 0.f, 1.f),
                             std::clamp(s->floatForKey(stem + QStringLiteral("Blue")), 0.f, 1.f));
    paintSwatch();
}

void ColourButton::setColour(const QColor &colour)
{
    if (!colour.isValid())
        return;
    shown = colour;
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setFloat(float(colour.redF()), stem + QStringLiteral("Red"));
    s->setFloat(float(colour.greenF()), stem + QStringLiteral("Green"));
    s->setFloat(float(colour.blueF()), stem + QStringLiteral("Blue"));
    paintSwatch();
    if (afterStore)
        afterStore();
}

void ColourButton::choose()
{
    const QColor chosen = QColorDialog::getColor(shown, window(), colourName);
    if (chosen.isValid())
        setColour(chosen);
}

void ColourButton::paintSwatch()
{
    QPixmap swatch(iconSize());
    swatch.fill(shown);
    QPainter frame(&swatch);
    frame.setPen(palette().color(QPalette::WindowText));
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    frame.end();
    setIcon(QIcon(swatch));
    setToolTip(tr("%1: red %2, green %3, blue %4. Click to choose another colour.")
                   .arg(colourName)
                   .arg(shown.red())
                   .arg(shown.green())
                   .arg(shown.blue()));
}
