#include "DataExportText.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "settings/LocationKeys.h"
#include "settings/SettingsStore.h"

#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {
const char *const columnHeaders[DataExportText::ItemCount] = {
    "Time, ",       "Conditions, ", "Temperature, ", "Dewpoint, ",
    "Wind speed, ", "Direction, ",  "Pressure, ",    "Precipitation, "};
const char *const defaultTitles[DataExportText::ItemCount] = {
    "Time",       "Conditions", "Temperature", "Dewpoint",
    "Wind speed", "Direction",  "Pressure",    "Precipitation"};
const char *const itemNames[DataExportText::ItemCount] = {
    "time",      "conditions",    "temperature", "dewpoint",
    "windspeed", "winddirection", "pressure",    "precipitation"};

void appendNumber(QString *text, float value)
{
    char buffer[64];
    const int written = std::snprintf(buffer, sizeof buffer, "%.3f", double(value));
    if (written > 0)
        text->append(QLatin1String(buffer, std::min<int>(written, int(sizeof buffer) - 1)));
}

// The value of an item of a sample, as the data manager's accessors give it.
float convertedValue(const NivoDataManager &manager, const WeatherSample &sample, int item)
{
    switch (item) {
    case DataExportText::ItemTemperature:
        return manager.convert(sample.temperature_C, SelectorTemperature);
    case DataExportText::ItemDewpoint:
        return manager.convert(sample.dewpoint_C, SelectorDewpoint);
    case DataExportText::ItemWindspeed:
        return manager.convert(sample.windspeed_kmh, SelectorWindspeed);
    case DataExportText::ItemWinddirection:
        return sample.winddirection_degrees;
    case DataExportText::ItemPressure:
        return manager.convert(sample.pressure_mB, SelectorPressure);
    case DataExportText::ItemPrecipitation:
        return manager.convert(sample.precipitation_mm, SelectorPrecipitation);
    default:
        return 0.0f;
    }
}

DataSelector selectorOfItem(int item)
{
    switch (item) {
    case DataExportText::ItemTemperature:
        return SelectorTemperature;
    case DataExportText::ItemDewpoint:
        return SelectorDewpoint;
    case DataExportText::ItemWindspeed:
        return SelectorWindspeed;
    case DataExportText::ItemWinddirection:
        return SelectorWinddirection;
    case DataExportText::ItemPressure:
        return SelectorPressure;
    case DataExportText::ItemPrecipitation:
        return SelectorPrecipitation;
    default:
        return SelectorNone;
    }
}
}   // namespace

DataExportText::DataExportText(DataManagerLookup lookup) : managers(std::move(lookup))
{
    for (const char *title : defaultTitles)
        titles.append(L(title));
}

DataExportText::Items DataExportText::allItems()
{
    Items all;
    all.fill(true);
    return all;
}

QString DataExportText::itemName(int item)
{
    return item >= 0 && item < ItemCount ? QString::fromLatin1(itemNames[item]) : QString();
}

void DataExportText::setFromDate(const QString &text)
{
    setFromDate(NaturalDateParser::dateOrNow(text, &fromUnderstood));
}

void DataExportText::setToDate(const QString &text)
{
    setToDate(NaturalDateParser::dateOrNow(text, &toUnderstood));
}

void DataExportText::setFromDate(const QDateTime &date)
{
    fromDate = date;
    fromDateStr = NivoFormat::formatDate(QStringLiteral("%H:%M %x"), date);
}

void DataExportText::setToDate(const QDateTime &date)
{
    toDate = date;
    toDateStr = NivoFormat::formatDate(QStringLiteral("%H:%M %x"), date);
}

int DataExportText::sampleCount() const
{
    if (!fromDate.isValid() || !toDate.isValid())
        return 0;
    const qint64 count = (toDate.toMSecsSinceEpoch() - fromDate.toMSecsSinceEpoch()) / 900000;
    return int(std::clamp<qint64>(count, -1, std::numeric_limits<int>::max()));
}

bool DataExportText::canExport() const
{
    return sampleCount() > 0 && std::find(items.begin(), items.end(), true) != items.end();
}

QString DataExportText::updateSummary() const
{
    const int samples = sampleCount();
    if (samples <= 0)
        return L("Can't export yet, date range is not sensible.");
    QString summary = NivoFormat::format(L("Export from %@ to %@ (%i samples) the following data:"),
                                         {fromDateStr, toDateStr, samples});
    if (std::find(items.begin(), items.end(), true) == items.end())
        return summary + L("\nNone. Please select data to export.\n");
    return summary + buildDataExportString();
}

bool DataExportText::isLastItem(int item) const
{
    for (int k = item + 1; k < ItemCount; ++k) {
        if (items[size_t(k)])
            return false;
    }
    return true;
}

QString DataExportText::buildDataExportString() const
{
    QString list = QStringLiteral("\n\n");
    int ticked = 0;
    for (int k = 0; k < ItemCount; ++k) {
        if (!items[size_t(k)])
            continue;
        QString title = titles.value(k).toLower();
        if (ticked == 0 && !title.isEmpty())
            title[0] = title[0].toUpper();
        if (ticked > 0)
            list += isLastItem(k) ? L(" and ") : QStringLiteral(", ");
        list += title;
        ++ticked;
        if (isLastItem(k))
            list += QStringLiteral(".\n");
    }
    return list;
}

QString DataExportText::getTitleString() const
{
    QString header;
    for (int k = 0; k < ItemCount; ++k) {
        if (items[size_t(k)])
            header += L(columnHeaders[k]);
    }
    if (header.endsWith(QLatin1String(", ")))
        header.replace(header.size() - 2, 2, QStringLiteral(". "));
    return L("Oldest sample is first. Order of data (left to right) is:\n") + header +
           QStringLiteral("\n");
}

QString DataExportText::createData() const
{
    const qint64 menu =
        SettingsStore::sharedInstance()->integerForKey(QStringLiteral("exportLocationMenu"));
    return createData(int(menu + 1));
}

QString DataExportText::createData(int locationSet) const
{
    logEntry(L("Processing data export"));
    QString text =
        L("Nivo Data Export created at ") +
        NivoFormat::formatDate(QStringLiteral("%H:%M:%S %d-%b-%y"),
                               TimeBaseManager::sharedInstance()->getCurrentTimeAsDate()) +
        QStringLiteral("\n\n");
    for (int location = 0; location < 3; ++location) {
        if (!(locationSet & (1 << location)))
            continue;
        NivoDataManager *manager = managers(location);
        if (!manager)
            continue;
        // Each location's own cache turns the dates into its indices.
        text += createDataForLocation(location, manager->getIndexFromdate(fromDate),
                                      manager->getIndexFromdate(toDate));
    }
    logEntry(L("Finished processing data export"));
    return text;
}

QString DataExportText::createDataForLocation(int location, int fromIndex, int toIndex) const
{
    NivoDataManager *manager = managers(location);
    if (!manager || !manager->isLocationInUse())
        return {};
    SettingsStore *settings = SettingsStore::sharedInstance();
    QString text;
    if (settings->boolForKey(QStringLiteral("exportShowLocationCheckBox"))) {
        text += L("\n\nData for ") +
                NivoFormat::format(L("%@ follows.\n\n"),
                                   {settings->stringForKey(locationKeyOfIndex(location))});
    }
    const bool header = settings->boolForKey(QStringLiteral("exportShowHeaderCheckBox"));
    if (header)
        text += getTitleString();
    appendRows(&text, *manager, fromIndex, toIndex);
    if (header)
        text += QString(120, u'-');
    return text;
}

void DataExportText::appendRows(QString *text, NivoDataManager &manager, int fromIndex,
                                int toIndex) const
{
    const QString separator = doing_export ? QStringLiteral("\t") : QStringLiteral(", ");
    const qint64 start = std::min<qint64>(fromIndex, manager.getOldestIndex());
    if (start > toIndex)
        text->reserve(text->size() + (start - toIndex) * 80);
    for (qint64 i = start; i > toIndex; --i) {
        const int index = int(i);
        const WeatherSample sample = manager.getSampleByIndex(index);
        if (sample.validation == SampleEmpty || sample.validation == SampleVoid)
            continue;
        for (int k = 0; k < ItemCount; ++k) {
            if (!items[size_t(k)])
                continue;
            if (k == ItemTime) {
                text->append(manager.getDateAtIndexAsString(index));
            } else if (k == ItemConditions) {
                const QString conditions = sample.conditionsString();
                text->append(conditions.isEmpty() ? QStringLiteral("N/A") : conditions);
            } else {
                appendNumber(text, convertedValue(manager, sample, k));
            }
            text->append(separator);
        }
        text->append(u'\n');
    }
}

QString DataExportText::getDataString(int location, int item, int index) const
{
    NivoDataManager *manager = managers(location);
    if (!manager)
        return {};
    switch (item) {
    case ItemTime:
        return manager->getDateAtIndexAsString(index);
    case ItemConditions:
        return manager->get_conditions_at_index(index);
    default: {
        QString text;
        appendNumber(&text, manager->get_data_converted_at_index(selectorOfItem(item), index));
        return text;
    }
    }
}

QString DataExportText::proposedFileName() const
{
    QString name = NivoFormat::format(L("Nivo Export %@ to %@.txt"), {fromDateStr, toDateStr});
    name.remove(u':');
    // The short date form has slashes, which would make folders of the name.
    name.replace(u'/', u'-');
    return name;
}

bool DataExportText::writeFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
