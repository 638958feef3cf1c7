/*
 * Builds the statistics text for the places in use and mails a notice when a new reading beats a
 * stored record. Each operation fetches the place's data manager through the lookup and makes a
 * new HistoryScan over its sample cache, so results follow the cache as it stands. The text goes
 * from getStatsString through doStats to the listeners of statsChanged. Record notices go from
 * checkForNewRecord through sendEmail to deliver, which uses the injected sender or else
 * MailManager. The lookup has to be set first, since without it each place counts as having no
 * data.
 */
#include "StatsManager.h"
#include "base/LocalDates.h"

#include "HistoryScan.h"
#include "StatsReport.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "datastore/UnitLabels.h"
#include "notify/MailManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

bool isInUse(int location)
{
    // The range test comes first so that no settings key is formed for a place outside 0-2.
    return location >= 0 && location <= 2 &&
           settings()->boolForKey(Keys::LocationInUse.ofIndex(location));
}

QString locationName(int location)
{
    return settings()->stringForKey(Keys::Location.ofIndex(location));
}

}   // namespace

StatsManager *StatsManager::sharedInstance()
{
    return SharedInstance<StatsManager>::get();
}

StatsManager *StatsManager::existingInstance()
{
    return SharedInstance<StatsManager>::existing();
}

void StatsManager::resetSharedInstance()
{
    SharedInstance<StatsManager>::reset();
}

StatsManager::StatsManager(QObject *parent) : QObject(parent)
{
    logDetail(QStringLiteral("Loading StatsManager."));
}

void StatsManager::setDataManagers(QObject *owner, DataManagers lookup)
{
    // The owner is held in a QPointer, which turns null when the object is destroyed. dataManager
    // then stops calling the lookup, which may refer to things that died with its owner.
    placesOwner = owner;
    places = std::move(lookup);
}

void StatsManager::setDelivery(Delivery newDelivery)
{
    delivery = std::move(newDelivery);
}

NivoDataManager *StatsManager::dataManager(int location) const
{
    if (!placesOwner || !places || location < 0 || location > 2)
        return nullptr;
    return places(location);
}

bool StatsManager::enoughDataToAnalyse(int location) const
{
    const NivoDataManager *manager = dataManager(location);
    return manager && HistoryScan(manager->sampleCache()).measuredCount() > 1;
}

bool StatsManager::enoughDataToAnalyseForRecords(int location) const
{
    const NivoDataManager *manager = dataManager(location);
    // At four samples an hour a week is 7 * 24 * 4 = 672, and the comparison is strict, so 673
    // measured samples are the least that will do.
    return manager && HistoryScan(manager->sampleCache()).measuredCount() > 672;
}

void StatsManager::findHighestOrLowest(float *value, QDateTime *date, int location,
                                       DataSelector selector, bool highest) const
{
    NivoDataManager *manager = dataManager(location);
    HistoryScan::Quantity quantity = HistoryScan::Temperature;
    if (selector == SelectorPressure)
        quantity = HistoryScan::Pressure;
    else if (selector == SelectorWindspeed)
        quantity = HistoryScan::Windspeed;
    else if (selector != SelectorTemperature)
        return;
    // Without a manager there is no unit conversion and no date to look up: the value is the raw
    // start value and the date stays as the caller left it.
    if (!manager) {
        *value = highest ? -10000.0f : 10000.0f;
        return;
    }
    const HistoryScan scan(manager->sampleCache());
    const HistoryScan::Extreme &found = highest ? scan.highest(quantity) : scan.lowest(quantity);
    // A negative index means that no measured sample was found for this quantity.
    if (found.index < 0) {
        *value = manager->convert(highest ? -10000.0f : 10000.0f, selector);
        *date = manager->getDateFromIndex(0);
        return;
    }
    *value = manager->convert(found.value, selector);
    *date = HistoryScan::dateOf(found);
}

void StatsManager::getStatsString(StyledText *text) const
{
    const QDateTime now = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    text->append(NivoFormat::format(L("Statistics as of %@"), {LocalDates::timeAndDate(now)}),
                 StyledText::Font::User, 14);
    for (int location = 0; location < 3; ++location) {
        if (!isInUse(location))
            continue;
        text->append(QStringLiteral("\n\n") + locationName(location), StyledText::Font::User, 14);
        NivoDataManager *manager = dataManager(location);
        // One scan serves both the count below and the report, so the history is not walked again
        // for the records and month tables.
        const HistoryScan scan(manager ? manager->sampleCache() : nullptr);
        if (!manager || scan.measuredCount() <= 1) {
            text->append(L("\nNot enough data for statistics yet."), StyledText::Font::User, 12);
            continue;
        }
        StatsReport(*manager, scan).appendTo(text);
    }
}

QString StatsManager::getStatsString() const
{
    StyledText text;
    getStatsString(&text);
    return text.toPlainText();
}

void StatsManager::doStats()
{
    // getStatsString appends, so a new text is needed each time; reusing lastText would add a
    // second copy of the statistics.
    StyledText text;
    getStatsString(&text);
    // Stored before the signal, so that a slot calling statsText() already gets the new text.
    lastText = text;
    Q_EMIT statsChanged(lastText);
}

void StatsManager::checkForNewRecord(float temperature, float, float, float pressure,
                                     float windspeed, float, int location)
{
    NivoDataManager *manager = dataManager(location);
    if (!manager)
        return;
    // The reading must not be in the cache yet. Once stored it could itself be the record, and a
    // value never beats itself in the strict comparisons below.
    const HistoryScan scan(manager->sampleCache());
    if (scan.measuredCount() <= 672)
        return;
    struct Check
    {
        const char *key;
        HistoryScan::Quantity quantity;
        DataSelector selector;
        float reading;
        bool highest;
    };
    // Each row is tested on its own, so one reading can send several mails, for example for wind
    // speed and low pressure together.
    const Check checks[] = {
        {"New High Temperature Record", HistoryScan::Temperature, SelectorTemperature, temperature,
         true},
        {"New Low Temperature Record", HistoryScan::Temperature, SelectorTemperature, temperature,
         false},
        {"New High Windspeed Record", HistoryScan::Windspeed, SelectorWindspeed, windspeed, true},
        {"New High Pressure Record", HistoryScan::Pressure, SelectorPressure, pressure, true},
        {"New Low Pressure Record", HistoryScan::Pressure, SelectorPressure, pressure, false},
    };
    const QString name = locationName(location);
    for (const Check &check : checks) {
        const HistoryScan::Extreme &record =
            check.highest ? scan.highest(check.quantity) : scan.lowest(check.quantity);
        const float old = manager->convert(record.value, check.selector);
        const float now = manager->convert(check.reading, check.selector);
        // Both sides are in the person's units, and equalling a record is not enough. Written as a
        // negated comparison, the test also skips a NaN, which would pass a plain "now <= old"
        // skip test.
        if (check.highest ? !(now > old) : !(now < old))
            continue;
        const QString label =
            UnitLabels::getUnitsString(check.selector, manager->get_units(check.selector));
        const QString when = NivoFormat::formatDate(QStringLiteral("%Y-%m-%d %H:%M:%S %z"),
                                                    HistoryScan::dateOf(record));
        // The key holds no placeholders itself: place, old value, unit, date, new value and unit
        // reach the mail through the text that L() returns, in this order.
        sendEmail(
            NivoFormat::format(L(check.key), {name, double(old), label, when, double(now), label}));
    }
}

void StatsManager::deliver(const QString &body, const QString &subject, const QString &to,
                           const QString &sent, const QString &failed) const
{
    // The two texts are captured by copy because MailManager may call this after deliver has
    // returned, when references to the parameters would dangle.
    const auto outcome = [sent, failed](bool accepted) {
        if (accepted)
            NSLogVerbose(sent);
        else
            logEntry(failed);
    };
    if (delivery) {
        outcome(delivery(body, subject, to));
        return;
    }
    // The weather cycle goes on while the server answers.
    if (!MailManager::sharedInstance()->sendMessage(body, subject, to, outcome))
        logEntry(failed);
}

void StatsManager::sendEmail(const QString &text)
{
    // With record mails switched off the record is not written to the log either.
    if (!settings()->boolForKey(Keys::sendRecordEmail))
        return;
    logEntry(text);
    const QString body = text + QStringLiteral("\n\n") + settings()->stringForKey(Keys::UserText);
    const QString subject = L("Nivo - New Weather Record Set!");
    struct Address
    {
        StringKey key;
        const char *sent;
        const char *failed;
    };
    static const Address addresses[] = {
        {Keys::Email1, "Stats: New Weather Record email sent to email address 1",
         "Stats: Tried to send New Weather Record email address 1 but failed."},
        {Keys::Email2, "Stats: New Weather Record email sent to email address 2",
         "Stats: Tried to send New Weather Record to email address 2 but failed."},
    };
    for (const Address &address : addresses) {
        // Trimming makes a field holding only spaces count as empty. The addresses are handled
        // separately, so a failure at the first does not stop the second.
        const QString to = settings()->stringForKey(address.key).trimmed();
        if (to.isEmpty())   // no address there: nothing to send, nothing failed
            continue;
        deliver(body, subject, to, L(address.sent), L(address.failed));
    }
}
