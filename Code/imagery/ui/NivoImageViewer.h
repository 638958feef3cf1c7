#pragma once
#include <QImage>
#include <QWidget>
#include <memory>

class ImageViewerModel;
class ImageryHost;
namespace Ui {
class NivoImageViewer;
}

// The window of the weather pictures: a place's picture at the graphs' position, or an
// animation of a past period, with the place and the slot's date below it.
class NivoImageViewer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoImageViewer)
public:
    explicit NivoImageViewer(ImageryHost *controller, QWidget *parent = nullptr);
    ~NivoImageViewer() override;

    ImageViewerModel *model() const { return viewer; }
    // Shows the window as the person asked for it: remembered as open, then the picture.
    void showImageViewer();
    void forceRedraw();
    QString caption() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture(const QImage &picture);
    void showScaled();

    std::unique_ptr<Ui::NivoImageViewer> ui;
    ImageViewerModel *viewer;   // child
    ImageryHost *controller;    // not owned
    QImage shown;
};
