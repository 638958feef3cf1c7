#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

class CheckedField;
class QLabel;

// The satellite pictures: per place whether and from where they are fetched and how often, a
// preview of the address, and the desktop picture.
class ImageryPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageryPane)
public:
    explicit ImageryPane(const PreferencesContext &context);

    void load() override;

    // Loads the address typed for the place into the preview; the placeholder picture when it
    // gives no picture.
    void imageryPreview(int locationIndex);
    QLabel *preview() const { return imageryPreviewNSImage; }
    // False while a preview is being fetched.
    bool previewSettled() const { return !pending; }
    bool showsPlaceholder() const { return placeholderShown; }

Q_SIGNALS:
    void previewShown();

private:
    void imageryURL(int locationIndex);
    void showPicture(const QImage &picture);

    PaneBinder binder;
    CheckedField *imageryLocURL[3] = {};   // children
    QLabel *imageryPreviewNSImage = nullptr;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> pending;
    bool placeholderShown = false;
};
