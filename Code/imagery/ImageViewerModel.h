#pragma once
#include <QImage>
#include <QObject>

class ProgramTimer;

class ImageryHost;

// What the image viewer shows: while still, the picture of the place at the graphs' scroll
// position; while animating, the pictures of a chosen past period from the oldest slot to the
// newest, one slot a tick of the imagery animation timer, and round again.
class ImageViewerModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageViewerModel)
public:
    static constexpr int animation_length_table[] = {
        0, 12, 24, 48, 96, 288, 672, 1344, 2880, 8640, 17280, 35040, 70080, 105120, 175200};
    static constexpr int lengths = int(std::size(animation_length_table));

    explicit ImageViewerModel(ImageryHost *controller, QObject *parent = nullptr);

    // Seconds per frame for a position of the speed slider.
    static float speedForPosition(double position);

    void forceRedraw();
    // A place chosen by the person: stored, and shown at the graphs' position.
    void changeImage(int locationIndex);
    void setAnimationLength(int item);   // 0 stops the animation
    void setAnimationSpeed(double sliderPosition);
    void startAnimation(int item);
    void stopAnimation();
    void animationUpdate();
    void startAnimationOnWindowOpen(int lengthItem, double sliderPosition);
    // The window closes: the timer stops and the window is remembered as closed.
    void windowClosing();

    int selectedLocation() const { return location; }
    int animationIndex() const { return animation_index; }
    float animationSpeed() const { return animation_speed; }
    bool isAnimating() const { return animating; }
    bool haveLoadedImage() const { return have_loaded_image; }
    bool fileImageLoaded() const { return file_image_loaded; }

Q_SIGNALS:
    void pictureChanged(const QImage &picture);
    void captionChanged(const QString &caption);
    void locationChanged(int locationIndex);

private:
    void showSlot(int locationIndex, int index);
    void changeViewerImage(const QImage &picture, bool isFileImage);
    void showColourBarsIfAllowed();
    void setLocation(int locationIndex);

    ImageryHost *controller;   // not owned
    QImage colourBarsImage;
    int location = 0;
    int lengthItem = 0;
    int animation_index = 0;
    int animation_reload = 0;
    float animation_speed = 0.4f;
    bool animating = false;
    bool have_loaded_image = false;
    bool file_image_loaded = false;
    ProgramTimer *animationTimer = nullptr;   // child
};
