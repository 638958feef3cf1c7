#pragma once
#include "AlertPanelHost.h"
#include "sources/locationLookup.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>

class ProgramTimer;

class LocationBrowser;
class NivoDataManager;

// Changing one of the three places: the typed place looked up through every decoder (with the
// progress of the look-up), the sources chosen in the browser, the question about the old
// place's data, and the place's keys rewritten in one go; forgetting a place; the source
// buttons. A new place never continues the old place's history: its data is either set aside
// in a folder of its own (Keep Old Data) or deleted.
class LocationChange final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationChange)
public:
    enum class Outcome
    {
        Changed,              // the place's keys were rewritten and the place restarted
        Unchanged,            // the same six sources: the keys rewritten, the data kept as it is
        Cancelled,            // the browser was closed without a choice
        NotFound,             // too short a text, or no decoder knew the place
        Busy,                 // a look-up is already running
        NeedsOldDataChoice,   // the sources differ and nobody was there to ask
        Failed                // the old data could not be set aside: nothing was changed
    };
    enum class OldData
    {
        Ask,
        Keep,
        Delete
    };
    // The data manager of a place (0-2), or nullptr where none runs (a command).
    using DataManagers = std::function<NivoDataManager *(int locationIndex)>;

    // lookup: the program's location look-up (not owned).
    LocationChange(locationLookup *lookup, DataManagers managers, QObject *parent = nullptr);

    // The look-up button of place n (1-3) with the text typed in its field: the whole change,
    // the sheets and the browser shown by the window that asked.
    Outcome handleLocationChange(int locationNumber, const QString &text, AlertPanelHost &sheets,
                                 LocationBrowser &browser);
    // Stores an accepted choice for place i (0-2): the change check, the old data kept or
    // deleted (asked on sheets when oldData is Ask; without sheets NeedsOldDataChoice), the
    // keys, the place restarted.
    Outcome applyLocation(int locationIndex, const LocationStruct &chosen, OldData oldData,
                          AlertPanelHost *sheets);
    // Asks with Cancel as the default; true when the place was forgotten.
    bool forgetLocation(int locationIndex, AlertPanelHost &sheets);
    static void clear_location(int locationIndex);

    // Whether the choice differs from the place's six stored source keys.
    static bool sourcesDiffer(int locationIndex, const LocationStruct &chosen);
    // The source buttons: enabled exactly while their place is in use.
    static bool isSourceEnabled(int locationIndex);
    // The place's first non-empty source address.
    static QString sourceAddress(int locationIndex);
    // The web page that shows a source address: an http(s) address as it is, "lat,lon" on a
    // map, a four-letter station code as its latest report; empty for anything else.
    static QUrl sourcePage(const QString &address);

    // The texts of the sheets.
    static QString lookupErrorTitle();
    static QString lookupErrorText(const QString &text);
    static QString changeCheckTitle();
    static QString forgetTitle();
    static QString forgetText(const QString &placeName);

    // The three look-up progress bars, 0 ... indicatorMaximum().
    double indicatorValue(int bar) const;
    double indicatorMaximum() const { return indicatorMax; }
    bool isLookingUp() const { return looking_up_location >= 0; }
    int lookingUpLocation() const { return looking_up_location; }
    // The look-up its browser tells the choice to.
    locationLookup *get_location_lookup() const { return lookup; }
    // Where the last Keep Old Data put the old place's data (empty when nothing was moved).
    const QString &keptFolder() const { return lastKeptFolder; }

Q_SIGNALS:
    void indicatorsChanged();
    void lookupStarted(int locationIndex);
    void lookupFinished(int locationIndex);
    // The place's keys were rewritten (or it was forgotten): views redraw, buttons update.
    void locationChanged(int locationIndex);
    // A look-up was accepted: the new place's weather is wanted at once.
    void weatherUpdateWanted();

private:
    void startIndicators(int locationNumber);
    void incrementLocationLookupIndicator();
    void timedIncrementLocationLookupIndicator();
    void finishLocationLookupIndicator();
    void stopIndicators();
    Outcome lookupFailed(const QString &text, AlertPanelHost &sheets);
    // Keeps or deletes the old data; false when it could not be set aside.
    bool retireOldData(int locationIndex, OldData oldData);

    locationLookup *lookup = nullptr;   // not owned
    DataManagers managers;
    std::array<double, 3> indicators{};
    double indicatorMax = 0;
    int looking_up_location = -1;
    QString lastKeptFolder;
    ProgramTimer *progressTimer = nullptr;   // child: the bar creeps on while a decoder runs
};
