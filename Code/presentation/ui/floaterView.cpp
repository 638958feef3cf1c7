/*
 * Shows the weather of the place chosen in the settings on a transparent widget. forceRedraw()
 * takes a snapshot of the content and paintEvent() draws that snapshot, so new data or another
 * place appears only after forceRedraw(). getFloaterImage() works from fresh content instead and
 * can be ahead of the screen.
 */
#include "floaterView.h"
#include "base/TimeBaseManager.h"
#include "presentation/FloaterPictures.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QPainter>
#include <QRegularExpression>

floaterView::floaterView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(FloaterPainter::viewSize.toSize());
}

FloaterPainter::Content floaterView::currentContent() const
{
    if (!source)
        return {};
    // Read at each call, so a changed setting needs no notice beyond the next forceRedraw().
    const int location = int(SettingsStore::sharedInstance()->integerForKey(Keys::floaterLocation));
    return FloaterPainter::content(
        *source, location, TimeBaseManager::sharedInstance()->getCurrentTimeAsCalendarDate());
}

QString floaterView::getFloaterImage() const
{
    const FloaterPainter::Content content = currentContent();
    return content.draw ? content.pictureName : QStringLiteral("na.jpg");
}

void floaterView::forceRedraw()
{
    shown = currentContent();
    setAccessibleName(tr("Floating weather window"));
    setAccessibleDescription(shown.draw
                                 ? QStringList{shown.name, shown.temperature, shown.conditions}
                                       .filter(QRegularExpression(QStringLiteral("\\S")))
                                       .join(QStringLiteral(", "))
                                 : tr("No place chosen"));
    update();
}

void floaterView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces the pixels, alpha included. Filling with transparent in the usual mode
    // would leave the old ones in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!shown.draw)
        return;
    const qreal side = FloaterPainter::pictureSide;
    const QImage picture =
        FloaterPictures::load(shown.pictureName, QSize(int(side), int(side)), devicePixelRatioF());
    FloaterPainter::paint(painter, shown, picture);
}
