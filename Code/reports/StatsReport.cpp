/*
 * Writes the statistics of one place as fixed-pitch text, together with tables that cover
 * stretches of that same text. All-time records and month cells come from the HistoryScan, while
 * the figures for the last 28, 7 and 1 days come from PeriodAggregates over the manager's sample
 * history. appendTo gathers everything in one block, noting where each table starts and how long
 * it is, and appends the block once at the end. Values are aggregated in stored units and
 * converted for display. The caller must have checked that there are measured samples, since the
 * records are printed without a test for an empty history.
 */
#include "StatsReport.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "datastore/PeriodAggregates.h"
#include "datastore/UnitLabels.h"
#include "presentation/CompassWords.h"

#include <QVariantList>
#include <array>

namespace {
constexpr int fixedSize = 9;

HistoryScan::Quantity quantityOf(DataSelector selector)
{
    switch (selector) {
    case SelectorWindchill:
        return HistoryScan::Windchill;
    case SelectorWindspeed:
        return HistoryScan::Windspeed;
    case SelectorPressure:
        return HistoryScan::Pressure;
    case SelectorPrecipitation:
        return HistoryScan::Precipitation;
    // Selectors without a case here, such as dew point, fall back to temperature, so a month table
    // makes sense only for temperature and the four quantities above.
    default:
        return HistoryScan::Temperature;
    }
}

QString recordDate(const QDateTime &date)
{
    return NivoFormat::formatDate(QStringLiteral("%d-%b-%Y at %H:%M"), date);
}
}   // namespace

StatsReport::StatsReport(NivoDataManager &theManager, const HistoryScan &theScan)
    : manager(theManager), scan(theScan)
{}

float StatsReport::converted(float value, DataSelector selector) const
{
    return manager.convert(value, selector);
}

QString StatsReport::unitLabel(DataSelector selector) const
{
    // Windchill is shown in the temperature's label.
    const DataSelector shown = selector == SelectorWindchill ? SelectorTemperature : selector;
    return UnitLabels::getUnitsString(shown, manager.get_units(shown));
}

QString StatsReport::records() const
{
    struct Item
    {
        HistoryScan::Quantity quantity;
        DataSelector selector;
        const char *highest;
        const char *lowest;   // null: only the highest is shown
        const char *range;
    };
    // The leading line breaks belong to the layout: they set the records off from the place name
    // written before them and separate the quantities from each other.
    static const Item items[] = {
        {HistoryScan::Temperature, SelectorTemperature,
         "\n\nHighest recorded temperature: %.1f %@ on %@\n",
         "Lowest recorded temperature: %.1f %@ on %@\n",
         "Total recorded temperature range: %.1f %@\n"},
        {HistoryScan::Pressure, SelectorPressure, "\nHighest recorded pressure: %.1f %@ on %@\n",
         "Lowest recorded pressure: %.1f %@ on %@\n", "Total recorded pressure range: %.1f %@\n"},
        {HistoryScan::Windspeed, SelectorWindspeed,
         "\nHighest recorded wind speed: %.1f %@ on %@\n", nullptr, nullptr},
    };
    QString text;
    for (const Item &item : items) {
        const QString label = unitLabel(item.selector);
        const HistoryScan::Extreme &high = scan.highest(item.quantity);
        const float highValue = converted(high.value, item.selector);
        text += NivoFormat::format(
            L(item.highest), {double(highValue), label, recordDate(HistoryScan::dateOf(high))});
        if (!item.lowest)
            continue;
        const HistoryScan::Extreme &low = scan.lowest(item.quantity);
        const float lowValue = converted(low.value, item.selector);
        text += NivoFormat::format(L(item.lowest),
                                   {double(lowValue), label, recordDate(HistoryScan::dateOf(low))});
        // The range is the difference of two converted values, not a converted difference. With
        // Celsius turned into Fahrenheit, 20 and -10 become 68 and 14, a range of 54, whereas
        // converting the difference of 30 would give 86.
        text += NivoFormat::format(L(item.range), {double(highValue - lowValue), label});
    }
    return text;
}

void StatsReport::appendTo(StyledText *text) const
{
    std::array<MinMaxStruct, HistoryScan::periodCount> ranges;
    std::array<PeriodAverages, HistoryScan::periodCount> means;
    std::array<float, HistoryScan::periodCount> totals{};
    // The three periods must come in the order 28 days, 7 days, 1 day, because the format strings
    // and column headings below name them in that order.
    for (int p = 0; p < HistoryScan::periodCount; ++p) {
        const int hours = HistoryScan::periodHours[size_t(p)];
        ranges[size_t(p)] =
            PeriodAggregates::minMaxOverPeriod(manager.sampleHistory(), hours, 0, false);
        means[size_t(p)] = PeriodAggregates::averages(manager.sampleHistory(), hours, 0, false);
        totals[size_t(p)] =
            PeriodAggregates::totalPrecipitation(manager.sampleHistory(), hours, 0, false);
    }
    // A period without a measured sample shows N/A rather than the start values.
    const auto three = [this](auto valueOf) {
        QVariantList values;
        for (int p = 0; p < HistoryScan::periodCount; ++p) {
            if (scan.measuredInPeriod(p) == 0)
                values << QStringLiteral("N/A");
            else
                values << double(valueOf(p));
        }
        return values;
    };
    // Table cells carry no padding, unlike the text lines. An N/A is already a string and is
    // passed through, so only numbers meet the format.
    const auto cells = [](const QVariantList &values, const char *format) {
        QStringList shown;
        for (const QVariant &value : values)
            shown << (value.typeId() == QMetaType::QString
                          ? value.toString()
                          : NivoFormat::format(QLatin1String(format), {value}));
        return shown;
    };
    // The empty first entry is the corner cell above the row names.
    const QStringList periods = {QString(), L("28 days"), L("7 days"), L("1 day")};

    QString block = records();
    QList<StyledText::Table> shownTables;
    // Lines just appended to the block, shown as a table of the three periods.
    const auto addTable = [&](qsizetype start, const QList<QStringList> &rows) {
        StyledText::Table table;
        table.start = start;
        table.length = block.size() - start;
        table.rows = rows;
        shownTables.append(table);
    };
    // Pointers to members let one routine print any quantity that has a minimum, maximum and mean.
    // The minimum is given first here, although the maximum is printed first.
    struct Summary
    {
        const char *heading;
        DataSelector selector;
        float MinMaxStruct::*minimum;
        float MinMaxStruct::*maximum;
        float PeriodAverages::*mean;
    };
    const auto summary = [&](const Summary &s) {
        block += NivoFormat::format(L(s.heading), {unitLabel(s.selector)});
        // Taken after the heading, so the heading stays ordinary text above the table.
        const qsizetype start = block.size();
        const QVariantList maxima = three([&](int p) { return ranges[size_t(p)].*s.maximum; });
        const QVariantList minima = three([&](int p) { return ranges[size_t(p)].*s.minimum; });
        const QVariantList mean = three([&](int p) { return means[size_t(p)].*s.mean; });
        // The format has six places, three for the maxima and then three for the minima, so the
        // two lists have to be joined in this order.
        block += NivoFormat::format(
            L("\tMaximum: 28 days: %-8.1f  7 days: %-8.1f  1 day: %-8.1f\n\tMinimum: 28 days: "
              "%-8.1f  7 days: %-8.1f  1 day: %-8.1f\n"),
            maxima + minima);
        block += NivoFormat::format(
            L("\tAverage: 28 days: %-8.1f  7 days: %-8.1f  1 day: %-8.1f\n"), mean);
        addTable(start, {periods, QStringList{L("Maximum")} + cells(maxima, "%.1f"),
                         QStringList{L("Minimum")} + cells(minima, "%.1f"),
                         QStringList{L("Average")} + cells(mean, "%.1f")});
    };
    const Summary summaries[] = {
        {"\nTemperature (%@)\n", SelectorTemperature, &MinMaxStruct::min_temp,
         &MinMaxStruct::max_temp, &PeriodAverages::temperature},
        {"\nDew Point (%@)\n", SelectorDewpoint, &MinMaxStruct::min_dew, &MinMaxStruct::max_dew,
         &PeriodAverages::dewpoint},
        {"\nWind Speed (%@)\n", SelectorWindspeed, &MinMaxStruct::min_windspeed,
         &MinMaxStruct::max_windspeed, &PeriodAverages::windspeed},
        {"\nWind Chill (%@)\n", SelectorWindchill, &MinMaxStruct::min_windchill,
         &MinMaxStruct::max_windchill, &PeriodAverages::windchill},
    };
    for (const Summary &s : summaries)
        summary(s);

    // Direction has only an average, and its unit decides the form: 0 prints whole degrees, 1
    // compass names and any other value cardinal names.
    const int directionUnits = manager.get_units(SelectorWinddirection);
    const auto direction = [&](int p) { return means[size_t(p)].winddirection; };
    if (directionUnits == 0) {
        block += L("\nWind Direction (Degrees)\n");
        const qsizetype start = block.size();
        const QVariantList averages = three(direction);
        block += NivoFormat::format(
            L("\tAverage: 28 days: %-8.0f  7 days: %-8.0f  1 day: %-8.0f\n"), averages);
        addTable(start, {periods, QStringList{L("Average")} + cells(averages, "%.0f")});
    } else {
        block += directionUnits == 1 ? L("\nWind Direction (Compass)\n")
                                     : L("\nWind Direction (Cardinal)\n");
        QVariantList names;
        for (int p = 0; p < HistoryScan::periodCount; ++p) {
            names << (scan.measuredInPeriod(p) == 0
                          ? QStringLiteral("N/A")
                          : CompassWords::name(direction(p), directionUnits));
        }
        const qsizetype start = block.size();
        block += NivoFormat::format(L("\tAverage: 28 days: %@  7 days: %@  1 day: %@\n"), names);
        // The names are strings already, so cells() copies them and the format given here is not
        // applied.
        addTable(start, {periods, QStringList{L("Average")} + cells(names, "%@")});
    }

    // Pressure stays out of the list above because it is printed after the wind direction.
    summary({"\nPressure (%@)\n", SelectorPressure, &MinMaxStruct::min_pressure,
             &MinMaxStruct::max_pressure, &PeriodAverages::pressure});

    // Rain has no minimum or mean. It shows the highest hourly rate and the sum for each period,
    // with two decimals instead of one.
    block += NivoFormat::format(L("\nPrecipitation (%@)\n"), {unitLabel(SelectorPrecipitation)});
    const qsizetype rainStart = block.size();
    const QVariantList rates = three([&](int p) { return ranges[size_t(p)].max_precipitation; });
    const QVariantList sums = three([&](int p) { return totals[size_t(p)]; });
    block +=
        NivoFormat::format(L("\tMax(/h): 28 days: %-8.2f  7 days: %-8.2f  1 day: %-8.2f\n"), rates);
    block +=
        NivoFormat::format(L("\tTotals:  28 days: %-8.2f  7 days: %-8.2f  24hrs: %-8.2f\n"), sums);
    addTable(rainStart, {periods, QStringList{L("Max(/h)")} + cells(rates, "%.2f"),
                         QStringList{L("Totals")} + cells(sums, "%.2f")});

    struct Table
    {
        const char *heading;
        DataSelector selector;
        int type;
    };
    // Wind speed has no minimum table, and precipitation has only totals. The selectors used here
    // all have their own case in quantityOf, apart from temperature, which is its default.
    static const Table tables[] = {
        {"\n\nTemperature(%@) (Maximum)\n", SelectorTemperature, Maximum},
        {"\n\nTemperature(%@) (Minimum)\n", SelectorTemperature, Minimum},
        {"\n\nTemperature(%@) (Average)\n", SelectorTemperature, Average},
        {"\n\nWindchill(%@) (Maximum)\n", SelectorWindchill, Maximum},
        {"\n\nWindchill(%@) (Minimum)\n", SelectorWindchill, Minimum},
        {"\n\nWindchill(%@) (Average)\n", SelectorWindchill, Average},
        {"\n\nWind Speed(%@) (Maximum)\n", SelectorWindspeed, Maximum},
        {"\n\nWind Speed(%@) (Average)\n", SelectorWindspeed, Average},
        {"\n\nPressure(%@) (Maximum)\n", SelectorPressure, Maximum},
        {"\n\nPressure(%@) (Minimum)\n", SelectorPressure, Minimum},
        {"\n\nPressure(%@) (Average)\n", SelectorPressure, Average},
        {"\n\nPrecipitation(%@) (Total)\n", SelectorPrecipitation, Total},
    };
    for (const Table &table : tables) {
        block += NivoFormat::format(L(table.heading), {unitLabel(table.selector)});
        const qsizetype start = block.size();
        // The same rows feed both the text and the table, so the two cannot show different
        // figures.
        const QList<QStringList> rows = monthRows(table.selector, table.type);
        block += monthTable(rows);
        addTable(start, rows);
    }
    text->append(block, StyledText::Font::FixedPitch, fixedSize, shownTables);
}

QString StatsReport::cellText(int year, int month, HistoryScan::Quantity quantity, int type) const
{
    // Seven characters wide, like the "%-7.1f" used for numbers. monthTable joins cells without a
    // separator, so another width would shift the later months of the row.
    static const QString notAvailable = QStringLiteral("N/A    ");
    const HistoryScan::Cell *cell = scan.cell(year, month);
    // Not cached, in the future, before the measured history, the month it begins in after
    // 00:30 on the 1st, or a month with nothing measured.
    if (!cell || cell->count == 0)
        return notAvailable;
    const bool firstMonth = year == scan.firstYear() && month == scan.firstMonth();
    // Slots are quarter hours counted from 0, so slot 2 is 00:30. A history that begins in slot 3,
    // at 00:45 on the 1st, leaves its first month as N/A, because figures from an incomplete month
    // would mislead.
    if (firstMonth && scan.firstSlot() > 2)
        return notAvailable;
    const auto q = size_t(quantity);
    float value = 0;
    switch (type) {
    case Maximum:
        value = cell->highest[q];
        break;
    case Minimum:
        value = cell->lowest[q];
        break;
    case Average:
        value = float(cell->sum[q] / cell->count);
        break;
    case Total:
        // Four slots at a rate of 2.0 add up to 8.0, and a quarter of that is the 2.0 that fell in
        // the hour.
        value = float(0.25 * cell->sum[q]);   // a slot holds a quarter hour of the hourly rate
        break;
    default:
        NSLog(QStringLiteral("Error in StatsManager:getRecordsString - hit default"));
        return notAvailable;
    }
    // Indexed by quantity, so the order must match HistoryScan::Quantity; otherwise values would
    // be converted with another quantity's unit.
    const DataSelector selectors[] = {SelectorTemperature, SelectorWindchill, SelectorWindspeed,
                                      SelectorPressure, SelectorPrecipitation};
    return NivoFormat::format(QStringLiteral("%-7.1f"), {double(converted(value, selectors[q]))});
}

QString StatsReport::monthHeader()
{
    // The six leading spaces match the four-digit year and two spaces that begin each row, and
    // each name up to November is padded to the seven characters of a cell. A translation has to
    // keep these widths and twelve names without inner spaces, because monthRows splits this text
    // at the spaces.
    return L("      Jan    Feb    Mar    Apr    May    June   July   Aug    Sept   Oct    "
             "Nov    Dec\n");
}

QList<QStringList> StatsReport::monthRows(DataSelector selector, int type) const
{
    const HistoryScan::Quantity quantity = quantityOf(selector);
    QList<QStringList> rows;
    rows.append(QStringList{QString()} + monthHeader().split(u' ', Qt::SkipEmptyParts));
    // The header's line break is still attached to the last month after the split and must not end
    // up in a table cell.
    rows.first().last() = rows.first().last().trimmed();
    const int thisYear = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate().date().year();
    // The current year gets a row even when nothing was measured. With 2024 now and a history from
    // 2022, rows 2024, 2023 and 2022 are made, then 2021 lies before the first year and ends the
    // loop. A previous year whose January has no cell ends it sooner.
    for (int year = thisYear;; --year) {
        QStringList row{QString::number(year)};
        for (int month = 1; month <= 12; ++month)
            row.append(cellText(year, month, quantity, type));
        rows.append(row);
        // A row for each year back to the one the measured history begins in.
        if (scan.firstYear() == 0 || year - 1 < scan.firstYear() || !scan.cell(year - 1, 1))
            break;
    }
    return rows;
}

QString StatsReport::monthTable(const QList<QStringList> &rows)
{
    QString text = monthHeader();
    // Row 0 holds the unpadded month names for the table, so it is skipped and the padded header
    // is used in its place.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        // Line breaks go between rows only. The header brings its own, and the last row has none
        // because the month headings that follow begin with two.
        if (r > 1)
            text += u'\n';
        text += rows.at(r).first() + QStringLiteral("  ");
        for (qsizetype c = 1; c < rows.at(r).size(); ++c)
            text += rows.at(r).at(c);
    }
    return text;
}

QString StatsReport::monthTable(DataSelector selector, int type) const
{
    return monthTable(monthRows(selector, type));
}
