/*
 * Takes a place from typed text to stored settings. handleLocationChange() runs the look-up and
 * passes an accepted result to applyLocation(), which compares the sources, has retireOldData()
 * set aside or delete the old data, and only then writes the keys and restarts the data manager
 * and the journal. While a look-up runs, looking_up_location holds the index of its place,
 * otherwise -1; the progress slots use it to find their bar. handleLocationChange() and
 * startIndicators() count places from 1 to 3, the stored keys and the other methods from 0 to 2.
 */
#include "LocationChange.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/ProgramTimer.h"
#include "base/TimeBaseManager.h"
#include "datastore/KeptLocationFolder.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "reports/Journal.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/LocationBrowser.h"
#include "sources/NivoToolManager.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrlQuery>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// The six source keys of a place, in the order of the look-up result.
std::array<StringKey, 6> sourceKeys(int locationIndex)
{
    return {Keys::LocationURL.ofIndex(locationIndex),
            Keys::LocationDecoderName.ofIndex(locationIndex),
            Keys::LocationURL2.ofIndex(locationIndex),
            Keys::LocationDecoderName2.ofIndex(locationIndex),
            Keys::LocationURL3.ofIndex(locationIndex),
            Keys::LocationDecoderName3.ofIndex(locationIndex)};
}

// Must keep the order of sourceKeys(): the two arrays are paired by position, both when comparing
// and when storing.
std::array<QString, 6> sourceValues(const LocationStruct &chosen)
{
    return {chosen.loc_url1,     chosen.decoderName1, chosen.loc_url2,
            chosen.decoderName2, chosen.loc_url3,     chosen.decoderName3};
}

bool validIndex(int locationIndex)
{
    return locationIndex >= 0 && locationIndex <= 2;
}
}   // namespace

LocationChange::LocationChange(locationLookup *theLookup, DataManagers dataManagers,
                               QObject *parent)
    : QObject(parent), lookup(theLookup), managers(std::move(dataManagers)),
      progressTimer(new ProgramTimer(0.3, true, this))
{
    connect(progressTimer, &ProgramTimer::fired, this,
            &LocationChange::timedIncrementLocationLookupIndicator);
}

QString LocationChange::lookupErrorTitle()
{
    return L("Location Error.");
}

QString LocationChange::lookupErrorText(const QString &text)
{
    return NivoFormat::format(
        L("Couldn't find location code for '%@'. Being a little less specific sometimes helps."),
        {text});
}

QString LocationChange::changeCheckTitle()
{
    return L("Location Change Check");
}

QString LocationChange::forgetTitle()
{
    return L("Forget Location");
}

QString LocationChange::forgetText(const QString &placeName)
{
    return NivoFormat::format(L("Sure you want to forget '%@'?"), {placeName});
}

LocationChange::Outcome LocationChange::handleLocationChange(int locationNumber,
                                                             const QString &text,
                                                             AlertPanelHost &sheets,
                                                             LocationBrowser &browser)
{
    if (locationNumber < 1 || locationNumber > 3) {
        NSLog(QStringLiteral("LocationChange:handleLocationChange - hit default"));
        return Outcome::NotFound;
    }
    // A second look-up would overwrite looking_up_location and the bars of the first. Busy is also
    // the answer when there is no look-up object.
    if (isLookingUp() || !lookup)
        return Outcome::Busy;
    const int index = locationNumber - 1;
    startIndicators(locationNumber);
    looking_up_location = index;
    Q_EMIT lookupStarted(index);
    // Common end: the bars stop, the views and buttons follow.
    const auto end = qScopeGuard([this, index] {
        stopIndicators();
        // Reset before the two signals below, so that slots asking isLookingUp() find the look-up
        // over.
        looking_up_location = -1;
        Q_EMIT lookupFinished(index);
        // Sent whatever the outcome, even after a cancel. After a stored choice applyLocation()
        // has already sent it once, so receivers must cope with getting it twice.
        Q_EMIT locationChanged(index);
    });

    // Stored as typed and before the look-up, so the search text is kept even when nothing is
    // found.
    settings()->setObject(text, Keys::LocationSearch.ofIndex(index));
    const QString searchText = text.trimmed();
    // At least two characters must remain after trimming: " a " counts as one and fails without a
    // decoder being asked.
    if (searchText.size() <= 1)
        return lookupFailed(text, sheets);

    // Connected for this one look-up only. Left in place, the connections would pile up, and the
    // second look-up would move the bar by two for each decoder.
    NivoToolManager *tools = NivoToolManager::sharedInstance();
    const QMetaObject::Connection increments =
        connect(tools, &NivoToolManager::incrementLocationLookupIndicator, this,
                &LocationChange::incrementLocationLookupIndicator);
    const QMetaObject::Connection finish =
        connect(tools, &NivoToolManager::finishLocationLookupIndicator, this,
                &LocationChange::finishLocationLookupIndicator);
    lookup->setLocationBrowser(&browser);
    const LocationStruct *result = lookup->get_location(searchText, index);
    // The browser belongs to the caller, so the look-up must not keep a pointer to it after this
    // call.
    lookup->setLocationBrowser(nullptr);
    disconnect(increments);
    disconnect(finish);

    if (!result)
        return lookupFailed(text, sheets);
    // A null result means that nothing was found and brings up the error sheet; a result that was
    // not accepted ends quietly.
    if (!result->accepted)
        return Outcome::Cancelled;
    // Copied, so that the steps that follow, which may open sheets, do not depend on the pointer
    // handed out by the look-up.
    const LocationStruct chosen = *result;
    const Outcome outcome = applyLocation(index, chosen, OldData::Ask, &sheets);
    // Unchanged sources still ask for fresh weather; a failed change does not.
    if (outcome == Outcome::Changed || outcome == Outcome::Unchanged)
        Q_EMIT weatherUpdateWanted();
    return outcome;
}

// Called for too short a text as well as for an empty result. It runs before the common end, so
// the look-up still counts as running until the sheet is answered.
LocationChange::Outcome LocationChange::lookupFailed(const QString &text, AlertPanelHost &sheets)
{
    logEntry(NivoFormat::format(L("Couldn't find Location Code for %@."), {text}));
    sheets.runAlert(AlertPanelHost::AlertStyle::Warning, lookupErrorTitle(), lookupErrorText(text),
                    {L("OK")});
    return Outcome::NotFound;
}

// The place name is not compared: a new name with the same six sources is no change, while a
// single different decoder name is one.
bool LocationChange::sourcesDiffer(int locationIndex, const LocationStruct &chosen)
{
    const std::array<StringKey, 6> keys = sourceKeys(locationIndex);
    const std::array<QString, 6> values = sourceValues(chosen);
    for (size_t k = 0; k < keys.size(); ++k) {
        if (settings()->stringForKey(keys[k]) != values[k])
            return true;
    }
    return false;
}

LocationChange::Outcome LocationChange::applyLocation(int locationIndex,
                                                      const LocationStruct &chosen, OldData oldData,
                                                      AlertPanelHost *sheets)
{
    // Checked before any key is built from the index or any data is touched.
    if (!validIndex(locationIndex))
        return Outcome::NotFound;
    const bool changed = sourcesDiffer(locationIndex, chosen);
    if (changed) {
        // With nothing stored there is nothing to ask about.
        if (oldData == OldData::Ask && !KeptLocationFolder::hasData(locationIndex))
            oldData = OldData::Delete;
        if (oldData == OldData::Ask) {
            // Nothing has been written at this point, so the caller can ask by its own means and
            // call again with Keep or Delete.
            if (!sheets)
                return Outcome::NeedsOldDataChoice;
            const QString question =
                NivoFormat::format(L("Location %i changes from %@ to %@."),
                                   {locationIndex + 1,
                                    settings()->stringForKey(Keys::Location.ofIndex(locationIndex)),
                                    chosen.loc_name}) +
                QStringLiteral("\n\n") + L("LocCheck");
            const int answer =
                sheets->runAlert(AlertPanelHost::AlertStyle::Warning, changeCheckTitle(), question,
                                 {L("Keep Old Data"), L("Delete Old Data")});
            // Answers are button positions from 0. Only 1, Delete Old Data, deletes; any other
            // answer keeps the data.
            oldData = answer == 1 ? OldData::Delete : OldData::Keep;
        }
        // Must come before the keys are rewritten: retireOldData() reads the old name from the
        // settings, and after a failure the place still has its old name and sources.
        if (!retireOldData(locationIndex, oldData)) {
            if (sheets) {
                sheets->runAlert(AlertPanelHost::AlertStyle::Critical, changeCheckTitle(),
                                 L("The old place's data could not be set aside, so the place "
                                   "was not changed. The log says why."),
                                 {L("OK")});
            }
            return Outcome::Failed;
        }
    }

    // isSourceEnabled() reads this text back as a boolean; clear_location() writes "NO".
    settings()->setObject(QStringLiteral("YES"), Keys::LocationInUse.ofIndex(locationIndex));
    settings()->setObject(chosen.loc_name, Keys::Location.ofIndex(locationIndex));
    const std::array<StringKey, 6> keys = sourceKeys(locationIndex);
    const std::array<QString, 6> values = sourceValues(chosen);
    for (size_t k = 0; k < keys.size(); ++k)
        settings()->setObject(values[k], keys[k]);
    settings()->synchronize();

    // Done after the keys are stored. createLocation() is called only for a changed place, and
    // then before initLocation(). Without a manager the new settings are all there is to do.
    if (NivoDataManager *manager = managers ? managers(locationIndex) : nullptr) {
        if (changed)
            manager->createLocation();
        manager->initLocation();
    }
    // The journal is reloaded for the place it already shows, which need not be the one that
    // changed.
    if (Journal *journal = Journal::existingInstance()) {
        // After a change the place's journal is a new one; the old one went with its data.
        if (changed)
            journal->loadJournal(journal->location());
        else
            journal->changeJournalLocation(journal->location());
    }
    Q_EMIT locationChanged(locationIndex);
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

// Expects Keep or Delete. Anything other than Keep takes the deleting path, so Ask has to be
// settled by the caller first, as applyLocation() does.
bool LocationChange::retireOldData(int locationIndex, OldData oldData)
{
    // Cleared first, so that after a delete or a failure keptFolder() does not name the folder of
    // an earlier change.
    lastKeptFolder.clear();
    const QString oldName = settings()->stringForKey(Keys::Location.ofIndex(locationIndex));
    // The note being written in the journal belongs to the old place: it goes with its data.
    if (Journal *journal = Journal::existingInstance();
        journal && journal->location() == locationIndex)
        journal->changeJournalLocation(locationIndex);
    NivoDataManager *manager = managers ? managers(locationIndex) : nullptr;

    if (oldData == OldData::Keep) {
        QString error;
        // A running manager sets its own data aside; without one the folder is moved directly,
        // with the current time passed along.
        const QString kept =
            manager ? manager->setAsideLocation(oldName, &error)
                    : KeptLocationFolder::setAside(
                          locationIndex, oldName,
                          TimeBaseManager::sharedInstance()->getCurrentTimeAsDate(), &error);
        // The error text decides, not the returned path: an empty path without an error means
        // there was nothing to move and counts as success.
        if (!error.isEmpty()) {
            logEntry(NivoFormat::format(L("***ERROR*** The data of %@ could not be set aside: %@"),
                                        {oldName, error}));
            return false;
        }
        lastKeptFolder = kept;
        if (!kept.isEmpty())
            logEntry(NivoFormat::format(L("The data of %@ was kept in %@."), {oldName, kept}));
        return true;
    }

    const QString core = MonthFilePaths::getCorePath(locationIndex);
    // Without a manager, a folder that does not exist counts as erased.
    const bool erased = manager ? manager->eraseLocation()
                                : (!QDir(core).exists() || QDir(core).removeRecursively());
    if (!erased) {
        logEntry(NivoFormat::format(L("***ERROR*** The data of %@ in %@ could not be deleted."),
                                    {oldName, core}));
        return false;
    }
    logEntry(NivoFormat::format(L("The data of %@ was deleted."), {oldName}));
    return true;
}

// Changes settings only; the stored data of the place is not touched here. A place that is not in
// use is refused without a question.
bool LocationChange::forgetLocation(int locationIndex, AlertPanelHost &sheets)
{
    if (!validIndex(locationIndex) || !isSourceEnabled(locationIndex))
        return false;
    const QString name = settings()->stringForKey(Keys::Location.ofIndex(locationIndex));
    const int answer = sheets.runAlert(AlertPanelHost::AlertStyle::Critical, forgetTitle(),
                                       forgetText(name), {L("Cancel"), L("OK")});
    // Position 1 is OK; Cancel is 0, and every answer but 1 leaves the place as it is.
    if (answer != 1)
        return false;
    clear_location(locationIndex);
    Q_EMIT locationChanged(locationIndex);
    return true;
}

// Sends no signal, being static: forgetLocation() emits locationChanged() afterwards, and any
// other caller has to tell the views itself.
void LocationChange::clear_location(int locationIndex)
{
    if (!validIndex(locationIndex))
        return;
    // The first source and the decoder names stay, so that looking the same place up again is
    // not taken for a change.
    for (const Keys::PlaceKeys<StringKey> &family :
         {Keys::LocationURL2, Keys::LocationURL3, Keys::Location, Keys::LocationSearch})
        settings()->setObject(QString(), family.ofIndex(locationIndex));
    settings()->setObject(QStringLiteral("NO"), Keys::LocationInUse.ofIndex(locationIndex));
    settings()->synchronize();
}

bool LocationChange::isSourceEnabled(int locationIndex)
{
    return validIndex(locationIndex) &&
           settings()->boolForKey(Keys::LocationInUse.ofIndex(locationIndex));
}

// The first address survives clear_location(), so a forgotten place can still return one here.
// Whether the place is in use is for isSourceEnabled() to say.
QString LocationChange::sourceAddress(int locationIndex)
{
    if (!validIndex(locationIndex))
        return {};
    for (const Keys::PlaceKeys<StringKey> &family :
         {Keys::LocationURL, Keys::LocationURL2, Keys::LocationURL3}) {
        const QString address = settings()->stringForKey(family.ofIndex(locationIndex));
        if (!address.isEmpty())
            return address;
    }
    return {};
}

// Tries three forms in turn: a web address, a position, a station code. "lszh" is no address and
// no position, so it ends as the report page with id=LSZH.
QUrl LocationChange::sourcePage(const QString &address)
{
    const QString text = address.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    // StrictMode alone is not enough: a bare station code also parses as a valid relative URL, so
    // a host and one of the two schemes are required.
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;

    // Up to two digits of latitude and three of longitude, each with optional decimals; spaces are
    // allowed only after the comma.
    static const QRegularExpression position(
        QStringLiteral("^(-?\\d{1,2}(?:\\.\\d+)?),\\s*(-?\\d{1,3}(?:\\.\\d+)?)$"));
    if (const QRegularExpressionMatch match = position.match(text); match.hasMatch()) {
        const double lat = match.captured(1).toDouble();
        const double lon = match.captured(2).toDouble();
        // The pattern limits digits, not values: "95,10" matches it but is no latitude, and gives
        // an empty URL.
        if (lat < -90 || lat > 90 || lon < -180 || lon > 180)
            return {};
        QUrl map(QStringLiteral("https://www.openstreetmap.org/"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("mlat"), match.captured(1));
        query.addQueryItem(QStringLiteral("mlon"), match.captured(2));
        map.setQuery(query);
        // The captured text is used rather than the numbers, so the digits stay as typed: "47.37,
        // 8.54" gives map=11/47.37/8.54.
        map.setFragment(QStringLiteral("map=11/%1/%2").arg(match.captured(1), match.captured(2)));
        return map;
    }

    static const QRegularExpression station(QStringLiteral("^[A-Za-z][A-Za-z0-9]{3}$"));
    if (station.match(text).hasMatch()) {
        QUrl report(QStringLiteral("https://aviationweather.gov/data/metar/"));
        report.setQuery(QStringLiteral("id=") + text.toUpper());
        return report;
    }
    return {};
}

// ---- Look-up progress ------------------------------------------------------------------------

double LocationChange::indicatorValue(int bar) const
{
    if (bar < 0 || bar > 2)
        return 0;
    // The stored value may creep past the maximum between two decoders; the clamp keeps that out
    // of the display.
    return std::clamp(indicators[size_t(bar)], 0.0, indicatorMax);
}

void LocationChange::startIndicators(int locationNumber)
{
    indicatorMax = NivoToolManager::sharedInstance()->getNumberOfDecoders();
    indicators.fill(0);
    // The bar starts at 1 instead of 0, so it shows something before the first decoder reports.
    // Place 2 uses slot 1.
    indicators[size_t(locationNumber - 1)] += 1;
    progressTimer->start();
    Q_EMIT indicatorsChanged();
}

void LocationChange::incrementLocationLookupIndicator()
{
    // Outside a look-up the index is -1, which as a size_t would point far beyond the array. The
    // other two progress slots check for the same reason.
    if (!isLookingUp())
        return;
    indicators[size_t(looking_up_location)] += 1.0;
    Q_EMIT indicatorsChanged();
}

void LocationChange::timedIncrementLocationLookupIndicator()
{
    if (!isLookingUp())
        return;
    double &bar = indicators[size_t(looking_up_location)];
    // At a tick every 0.3 seconds, 50 ticks or about 15 seconds add one whole step. With a maximum
    // of 5 the bar runs to 5.9 and falls back to 4, while indicatorValue() shows no more than 5.
    bar += 0.02;
    // Between two decoders the bar creeps on, and starts over short of the end.
    if (bar > indicatorMax + 1 - 0.1)
        bar = indicatorMax - 1;
    Q_EMIT indicatorsChanged();
}

void LocationChange::finishLocationLookupIndicator()
{
    if (!isLookingUp())
        return;
    // Set outright, because increments and creeping seldom add up to exactly the maximum.
    indicators[size_t(looking_up_location)] = indicatorMax;
    Q_EMIT indicatorsChanged();
}

// Stops only the creeping. The bars keep their last values until startIndicators() clears them for
// the next look-up.
void LocationChange::stopIndicators()
{
    progressTimer->stop();
    Q_EMIT indicatorsChanged();
}
