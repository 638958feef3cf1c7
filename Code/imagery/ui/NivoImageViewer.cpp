/*
 * Connects the viewer's form to an ImageViewerModel, which picks the picture and caption while
 * this window draws them. Clicks and control changes go to the model, and its signals come back to
 * set the radio button, the label and the picture. The last picture is kept at full size and
 * scaled again whenever the window changes size.
 */
#include "NivoImageViewer.h"
#include "base/NivoFormat.h"
#include "ui_NivoImageViewer.h"

#include "imagery/ImageViewerModel.h"
#include "imagery/ImageryHost.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QPixmap>

NivoImageViewer::NivoImageViewer(ImageryHost *host, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::NivoImageViewer>()),
      viewer(new ImageViewerModel(host, this)), controller(host)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("NivoImagery"));
    QRadioButton *const places[] = {ui->location1, ui->location2, ui->location3};
    for (int i = 0; i < 3; ++i) {
        const QString name = controller->getLocationString(i);
        if (!name.isEmpty())
            places[i]->setText(NivoFormat::mnemonicSafe(name));
        // clicked is emitted for a person's click but not for setChecked, so the locationChanged
        // handler below can check a button without calling changeImage again.
        connect(places[i], &QRadioButton::clicked, viewer, [this, i] { viewer->changeImage(i); });
    }
    connect(viewer, &ImageViewerModel::locationChanged, this, [places](int location) {
        if (location >= 0 && location < 3)
            places[location]->setChecked(true);
    });
    connect(viewer, &ImageViewerModel::pictureChanged, this, &NivoImageViewer::showPicture);
    connect(viewer, &ImageViewerModel::captionChanged, ui->locationDetails, &QLabel::setText);
    connect(ui->animationLengthMenu, &QComboBox::currentIndexChanged, viewer,
            &ImageViewerModel::setAnimationLength);
    connect(ui->animationSpeedControl, &QSlider::valueChanged, viewer,
            [this](int position) { viewer->setAnimationSpeed(position); });
}

NivoImageViewer::~NivoImageViewer() = default;

void NivoImageViewer::showImageViewer()
{
    SettingsStore::sharedInstance()->setBool(true, Keys::ImageViewerWinOpen);
    show();
    raise();
    activateWindow();
    forceRedraw();
    // The controls report only changes, so their present values are handed over here for the
    // animation to start with.
    viewer->startAnimationOnWindowOpen(ui->animationLengthMenu->currentIndex(),
                                       ui->animationSpeedControl->value());
}

void NivoImageViewer::forceRedraw()
{
    // While an animation runs, a redraw request is ignored so that it does not replace the
    // animation's current picture.
    if (!viewer->isAnimating())
        viewer->forceRedraw();
}

QString NivoImageViewer::caption() const
{
    return ui->locationDetails->text();
}

void NivoImageViewer::closeEvent(QCloseEvent *event)
{
    viewer->windowClosing();
    event->accept();
}

void NivoImageViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showScaled();
}

void NivoImageViewer::showPicture(const QImage &picture)
{
    // The unscaled picture is kept so that repeated resizing never scales an already scaled copy.
    shown = picture;
    showScaled();
}

void NivoImageViewer::showScaled()
{
    if (shown.isNull())
        return;
    // Scales in device pixels to stay sharp on dense screens. At ratio 2 a 400 by 300 label gives
    // an 800 by 600 box, a 1000 by 500 picture becomes 800 by 400, and it is shown as 400 by 200.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(shown.scaled(
        ui->imageViewerOutlet->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    ui->imageViewerOutlet->setPixmap(pixmap);
}
