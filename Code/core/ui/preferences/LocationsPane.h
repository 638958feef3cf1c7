#pragma once
#include "PreferencesPane.h"
#include "core/AlertPanelHost.h"

#include <array>
#include <memory>

class LocationChange;
class MyLocationBrowserController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class locationLookup;

// The three places: the place to look up with its progress bar, what the place is now, the
// source button and Forget. The questions of a change are sheets on the preferences window.
class LocationsPane final : public PreferencesPane, public AlertPanelHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationsPane)
public:
    // change: the program's (the controller's when null; a window without a program makes one
    // of its own).
    explicit LocationsPane(const PreferencesContext &context, LocationChange *change = nullptr);
    ~LocationsPane() override;

    void load() override;

    // The look-up button of place n (1-3), Forget and the source button of index i (0-2).
    void handleLocationChange(int locationNumber);
    void forgetLocation(int locationIndex);
    void handleSourceButton(int locationIndex);
    void checkSourcesEnabledState();

    // The sheets, on the preferences window; the first button is the default.
    bool isHeadless() const override { return false; }
    int runAlert(AlertStyle style, const QString &title, const QString &text,
                 const QStringList &buttons) override;

    QLineEdit *locationField(int locationIndex) const { return fields[size_t(locationIndex)]; }
    QProgressBar *indicator(int locationIndex) const { return bars[size_t(locationIndex)]; }
    QPushButton *lookUpButton(int locationIndex) const { return lookUps[size_t(locationIndex)]; }
    QPushButton *sourceButton(int locationIndex) const { return sources[size_t(locationIndex)]; }
    QPushButton *forgetButton(int locationIndex) const { return forgets[size_t(locationIndex)]; }
    QLabel *placeLabel(int locationIndex) const { return places[size_t(locationIndex)]; }
    MyLocationBrowserController *browser() const { return locationBrowser; }

private:
    // Connects to the program's place changes once they exist; false until then.
    bool attachModel();
    void showIndicators();
    void showPlace(int locationIndex);
    QWidget *window() const;

    std::unique_ptr<locationLookup> ownLookup;   // only without a program
    LocationChange *change = nullptr;            // the program's, or a child
    bool connected = false;
    MyLocationBrowserController *locationBrowser = nullptr;   // child
    std::array<QLineEdit *, 3> fields{};                      // children
    std::array<QProgressBar *, 3> bars{};
    std::array<QPushButton *, 3> lookUps{};
    std::array<QPushButton *, 3> sources{};
    std::array<QPushButton *, 3> forgets{};
    std::array<QLabel *, 3> places{};
};
