/*
 * Chooses which stored picture the viewer shows and announces it by signals. Still or animated, a
 * picture goes through showSlot(), which fetches the bytes for a place and slot index, decodes
 * them and emits picture and caption. The timer drives animationUpdate(), which counts the slot
 * index down to 0, the newest, and starts over. lengthItem holds the chosen period, and
 * setAnimationSpeed() relies on it to decide whether to run the timer.
 */
#include "ImageViewerModel.h"

#include "ImageryHost.h"
#include "NivoImagery.h"

#include "base/NivoPaths.h"
#include "base/ProgramTimer.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>

ImageViewerModel::ImageViewerModel(ImageryHost *host, QObject *parent)
    : QObject(parent), controller(host),
      colourBarsImage(NivoPaths::resourceDir() + QStringLiteral("/noimage.jpg")),
      animationTimer(new ProgramTimer(animation_speed, true, this))
{
    connect(animationTimer, &ProgramTimer::fired, this, &ImageViewerModel::animationUpdate);
}

float ImageViewerModel::speedForPosition(double position)
{
    if (position < 1.25)
        return 1.0f;
    if (position < 2.25)
        return 0.4f;
    if (position < 3.25)
        return 0.1f;
    if (position < 4.25)
        return 0.05f;
    return 0.02f;
}

void ImageViewerModel::forceRedraw()
{
    // The stored place is clamped to 0 to 2, so an out-of-range setting still names a place.
    const int shown = int(std::clamp<qint64>(
        SettingsStore::sharedInstance()->integerForKey(Keys::imageryLocation), 0, 2));
    setLocation(shown);
    showSlot(shown, controller->getScrollIndex());
}

void ImageViewerModel::changeImage(int locationIndex)
{
    location = std::clamp(locationIndex, 0, 2);
    SettingsStore::sharedInstance()->setInteger(location, Keys::imageryLocation);
    showSlot(location, controller->getScrollIndex());
}

void ImageViewerModel::setAnimationLength(int item)
{
    lengthItem = std::clamp(item, 0, lengths - 1);
    if (lengthItem == 0)
        stopAnimation();
    else
        startAnimation(lengthItem);
}

void ImageViewerModel::setAnimationSpeed(double sliderPosition)
{
    animation_speed = speedForPosition(sliderPosition);
    animationTimer->stop();
    // Cleared first so that forceRedraw() below runs with the animation off; animation_index is
    // left alone.
    animating = false;
    // The loop goes on from the frame it was at.
    if (lengthItem != 0) {
        animationTimer->start(animation_speed);
        animating = true;
    } else {
        forceRedraw();
    }
}

void ImageViewerModel::startAnimation(int item)
{
    // Item 1 loads 12, so the loop shows slots 12 down to 0, 13 frames, before it reloads.
    animation_reload = animation_index = animation_length_table[std::clamp(item, 0, lengths - 1)];
    animationTimer->start(animation_speed);
    animating = true;
}

void ImageViewerModel::stopAnimation()
{
    animationTimer->stop();
    animating = false;
    forceRedraw();
}

void ImageViewerModel::animationUpdate()
{
    // Ignores a tick that arrives while the animation is off.
    if (!animating)
        return;
    showSlot(location, animation_index);
    if (--animation_index < 0)
        animation_index = animation_reload;
}

void ImageViewerModel::startAnimationOnWindowOpen(int item, double sliderPosition)
{
    // The length must come first: setAnimationSpeed() reads lengthItem and restarts the timer at
    // the slider's speed.
    setAnimationLength(item);
    setAnimationSpeed(sliderPosition);
}

void ImageViewerModel::windowClosing()
{
    SettingsStore::sharedInstance()->setBool(false, Keys::ImageViewerWinOpen);
    stopAnimation();
}

void ImageViewerModel::setLocation(int locationIndex)
{
    // Announces the place without storing it, whereas changeImage() stores it without this signal.
    location = locationIndex;
    Q_EMIT locationChanged(location);
}

void ImageViewerModel::showSlot(int locationIndex, int index)
{
    NivoDataManager *data = controller->imageryDataManager(locationIndex);
    if (!data)
        return;
    const QByteArray bytes =
        data->getPictureDataByIndex(index, NivoImagery::getImageryUpdateRate(locationIndex) != 0);
    const QImage picture = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    if (!picture.isNull())
        changeViewerImage(picture, false);
    else
        showColourBarsIfAllowed();
    // Sent even when the slot has no picture, so the caption follows the index regardless.
    Q_EMIT captionChanged(controller->getLocationString(locationIndex) + QStringLiteral(", ") +
                          data->getDateAtIndexAsString(index));
}

void ImageViewerModel::changeViewerImage(const QImage &picture, bool isFileImage)
{
    // The flags are set before the signal, so a directly connected receiver reads the new state.
    have_loaded_image = true;
    file_image_loaded = isFileImage;
    Q_EMIT pictureChanged(picture);
}

void ImageViewerModel::showColourBarsIfAllowed()
{
    // With the setting off nothing is emitted, and the picture shown before stays.
    if (SettingsStore::sharedInstance()->boolForKey(Keys::showColourBars))
        changeViewerImage(colourBarsImage, true);
}
