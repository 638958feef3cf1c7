/*
 * Edits the satellite picture settings of three places and previews a picture from the address
 * typed in a field. The binder ties the controls to their settings, and a field's follow-up,
 * imageryURL(), asks the controller for an update. A preview is fetched separately through
 * network, with pending naming the one request whose answer still counts. Its result, good or bad,
 * ends in showPicture(), which falls back to a placeholder and emits previewShown().
 */
#include "ImageryPane.h"
#include "CheckedField.h"
#include "PaneMenus.h"
#include "base/NivoPaths.h"
#include "core/NivoController.h"
#include "imagery/NivoImagery.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int previewTimeoutMs = 20000;
const QSize previewSize(300, 200);
}   // namespace

ImageryPane::ImageryPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);
    auto *places = new QGroupBox(tr("Satellite pictures"), this);
    auto *grid = new QGridLayout(places);
    grid->addWidget(new QLabel(tr("Address"), places), 0, 1);
    grid->addWidget(new QLabel(tr("New picture"), places), 0, 2);
    const QStringList rates = {tr("Every hour"),     tr("Every hour"),    tr("Every hour"),
                               tr("Every 2 hours"),  tr("Every 3 hours"), tr("Every 6 hours"),
                               tr("Every 12 hours"), tr("Every 24 hours")};
    for (int i = 0; i < 3; ++i) {
        // Row 0 holds the headings, so the places use rows 1, 3 and 5, with an unused row between
        // them.
        const int row = 1 + 2 * i;
        auto *on = binder.check(new QCheckBox(tr("Location &%1").arg(i + 1), places),
                                Keys::imageryOn.ofIndex(i));
        on->setToolTip(tr("Fetches a satellite picture for location %1.").arg(i + 1));
        grid->addWidget(on, row, 0, Qt::AlignTop);
        // i is captured by value, so each field reports its own place. The check here accepts an
        // empty address; the one in imageryPreview() does not.
        imageryLocURL[i] = binder.field(
            new CheckedField(Keys::imageryURL.ofIndex(i),
                             FieldChecks::url({QStringLiteral("http"), QStringLiteral("https")}),
                             places),
            [this, i] { imageryURL(i); });
        imageryLocURL[i]->lineEdit()->setAccessibleName(
            tr("Picture address of location %1").arg(i + 1));
        imageryLocURL[i]->lineEdit()->setToolTip(
            tr("The address of the picture (a JPEG or PNG, http:// or https://)."));
        grid->addWidget(imageryLocURL[i], row, 1);
        auto *rate = binder.menu(
            PaneMenus::menu(places, rates,
                            tr("How old the newest stored picture may grow before another is "
                               "fetched.")),
            Keys::imageryUpdateMenu.ofIndex(i));
        rate->setAccessibleName(tr("New picture for location %1").arg(i + 1));
        grid->addWidget(rate, row, 2, Qt::AlignTop);
        auto *show = new QPushButton(tr("Preview"), places);
        show->setObjectName(QStringLiteral("imageryPreview%1").arg(i + 1));
        show->setAccessibleName(tr("Preview the picture of location %1").arg(i + 1));
        show->setToolTip(tr("Shows the picture at this address below."));
        show->setAutoDefault(false);
        connect(show, &QPushButton::clicked, this, [this, i] { imageryPreview(i); });
        grid->addWidget(show, row, 3, Qt::AlignTop);
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(places);

    auto *form = new QFormLayout;
    auto *desktop = PaneMenus::menu(this, {tr("Leave it alone"), QString(), QString(), QString()},
                                    tr("Makes the newest picture of a place the desktop picture."));
    // Starts at index 1, so "Leave it alone" at index 0 keeps its text and the three empty entries
    // get the place names.
    PaneMenus::renamePlaces(desktop, 1);
    form->addRow(tr("&Desktop picture:"), binder.menu(desktop, Keys::desktopImageMenu));
    layout->addLayout(form);

    imageryPreviewNSImage = new QLabel(this);
    imageryPreviewNSImage->setObjectName(QStringLiteral("imageryPreviewNSImage"));
    imageryPreviewNSImage->setAccessibleName(tr("Picture preview"));
    imageryPreviewNSImage->setFixedSize(previewSize);
    imageryPreviewNSImage->setAlignment(Qt::AlignCenter);
    imageryPreviewNSImage->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(imageryPreviewNSImage, 0, Qt::AlignHCenter);
    layout->addStretch();
    // A preview that receives nothing for 20 seconds is aborted; it then finishes with an error
    // and the placeholder appears.
    network.setTransferTimeout(previewTimeoutMs);
}

void ImageryPane::load()
{
    binder.load();
    // A null picture brings up the placeholder, so the pane does not open with an earlier preview.
    showPicture(QImage());
}

void ImageryPane::imageryURL(int locationIndex)
{
    // A new address is fetched at once, with the next update.
    if (!context.controller)
        return;
    // The place is marked before update_weather() is called, so that this very update can take it
    // into account.
    NivoImagery::sharedInstance()->setImageryUpdateInProgress(locationIndex);
    context.controller->update_weather();
}

void ImageryPane::imageryPreview(int locationIndex)
{
    // abort() also ends in finished(), so the old request's handler still runs, with pending
    // naming it: it clears pending and puts up the placeholder before the new request is made.
    if (pending)
        pending->abort();
    // Taken from the field and not from the settings, so an address can be tried before it is
    // stored.
    const QString typed = imageryLocURL[locationIndex]->lineEdit()->text().trimmed();
    if (!FieldChecks::url({QStringLiteral("http"), QStringLiteral("https")}, false)(typed)
             .isEmpty()) {
        showPicture(QImage());
        return;
    }
    QNetworkRequest request{QUrl(typed)};
    // Follows redirects, also from http to https, but not from https back to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    pending = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Comes before the comparison with pending, so that a reply which no longer counts is
        // released as well.
        reply->deleteLater();
        if (reply != pending)
            return;
        pending = nullptr;
        // Stays null after a network error, and also when the data cannot be decoded as an image;
        // showPicture() treats both alike.
        QImage picture;
        if (reply->error() == QNetworkReply::NoError)
            picture.loadFromData(reply->readAll());
        showPicture(picture);
    });
}

void ImageryPane::showPicture(const QImage &picture)
{
    // Set before previewShown() is emitted, so whoever receives the signal can already tell a
    // placeholder from a real picture.
    placeholderShown = picture.isNull();
    const QImage shown = placeholderShown
                             ? QImage(NivoPaths::resourceDir() + QStringLiteral("/noimage.jpg"))
                             : picture;
    // Fits the picture into 300 by 200 without distorting it: 1200 by 400 becomes 300 by 100, and
    // 600 by 600 becomes 200 by 200.
    imageryPreviewNSImage->setPixmap(QPixmap::fromImage(
        shown.scaled(previewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Q_EMIT previewShown();
}
