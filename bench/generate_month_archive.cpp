// Writes a realistic archive of month files for the benchmarks: three locations, eight years
// up to the current month, one plausible sample every 15 minutes with a daily and a yearly
// cycle, in the program's own file format.
//
// Usage: generate_month_archive DATA_HOME [YEARS] [--months N] [--locations N]
//                               [--pictures-per-day N] [--picture-bytes N]
// The files go to DATA_HOME/Nivostat/NivoData/LocationN/YYYY/M_Nivo_Data.xml. --months writes
// only the newest N months (in place of YEARS); --pictures-per-day stores a satellite picture
// (an `imagery_sat` data entry of --picture-bytes, 40000 unless given: about a 440 x 297 JPEG)
// in that many slots a day, evenly spread from midnight.

#include "BenchArguments.h"
#include "base/NivoTime.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/WeatherAlgorithms.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// reading() picks from this table by index: 5 to 8 are its wet texts, and its list of dry ones
// holds indexes too. Moving an entry means changing those numbers.
const char *const conditionTexts[] = {
    "Sunny",
    "Mostly Sunny",
    "Partly Cloudy",
    "Mostly Cloudy",
    "Overcast",
    "Light Rain",
    "Rain",
    "Showers in the Vicinity",
    "Light Drizzle",
    "Fog",
    "Mist",
    "Light Snow",
    "Thunderstorm",
    "Partly Cloudy and Breezy",
    "Clear",
    "Haze",
    "Light Rain Showers",
    "Fair and Windy",
};

// The values that drift from one slot to the next. One instance lives through all months of a
// location, so the weather runs on over a month's end without a jump.
struct Weather
{
    double pressure = 1013.0;
    double direction = 225.0;
    double wetness = 0.0;
};

// Builds the sample of one slot and moves the weather on by one step. The random draws come in a
// fixed order from a seeded generator, so adding, removing or reordering one changes the values
// that follow.
QVariantMap reading(int location, const QDateTime &slotTime, Weather *weather,
                    QRandomGenerator *random)
{
    const double day = slotTime.date().dayOfYear();
    const double hour = slotTime.time().hour() + slotTime.time().minute() / 60.0;
    // Runs from -1 on day 15 of the year to +1 about half a year later, near day 198. With it the
    // base for location 0 swings between 1 and 17 degrees, for location 2 between 7 and 23.
    const double season = -std::cos(2 * std::numbers::pi * (day - 15) / 365.25);
    const double base = 9.0 + 3.0 * location + 8.0 * season;
    // The daily swing peaks at 15:00 and is lowest at 03:00; the random part adds up to 0.75
    // degrees either way.
    const double temperature = base + 5.0 * std::sin(2 * std::numbers::pi * (hour - 9) / 24) +
                               random->generateDouble() * 1.5 - 0.75;
    // At least 2 degrees, so the dew point stays below the temperature; the gap widens in the
    // afternoon.
    const double spread = 2.0 + 4.0 * random->generateDouble() +
                          3.0 * std::max(0.0, std::sin(2 * std::numbers::pi * (hour - 9) / 24));
    weather->pressure =
        std::clamp(weather->pressure + random->generateDouble() * 0.6 - 0.3, 960.0, 1045.0);
    // Adding 360 before the remainder keeps the result from going negative: 5 degrees with the
    // largest step back gives 5 - 15 + 360 = 350.
    weather->direction =
        std::fmod(weather->direction + random->generateDouble() * 30 - 15 + 360, 360);
    // A step lies between -0.105 and +0.095, so on average the wetness sinks slightly and wet
    // spells come to an end.
    weather->wetness =
        std::clamp(weather->wetness + random->generateDouble() * 0.2 - 0.105, 0.0, 1.0);
    // Strongest around 20:00. Around 08:00 the mean is 2 and the random part can take off 5, hence
    // the floor at zero.
    const double wind = std::max(0.0, 12 + 10 * std::sin(2 * std::numbers::pi * (hour - 14) / 24) +
                                          random->generateDouble() * 10 - 5);

    // Stored as the program stores them: float values in double reals.
    const float t = float(temperature);
    const float dew = float(temperature - spread);
    const float speed = float(wind);
    // Rain starts above a wetness of 0.7 and grows with it: 0.8 gives 0.6 mm, and the maximum of
    // 1.0 gives 1.8 mm.
    const float rain = weather->wetness > 0.7 ? float((weather->wetness - 0.7) * 6.0) : 0.0f;
    WeatherAlgorithms *algorithms = WeatherAlgorithms::sharedInstance();

    QVariantMap s;
    s.insert(QStringLiteral("validation"), qint64(4));
    s.insert(QStringLiteral("temperature_C"), double(t));
    s.insert(QStringLiteral("dewpoint_C"), double(dew));
    // Wind chill and humidity are worked out from the float values stored above, not from the
    // doubles, so that they match the other fields of the sample.
    s.insert(QStringLiteral("wind_chill_C"), double(algorithms->calcWindChillInC(t, speed)));
    s.insert(QStringLiteral("rh"), double(algorithms->calcRHInC(t, dew)));
    s.insert(QStringLiteral("pressure_mB"), double(float(weather->pressure)));
    s.insert(QStringLiteral("windspeed_kph"), double(speed));
    s.insert(QStringLiteral("winddirection_degrees"),
             double(float(std::round(weather->direction))));
    s.insert(QStringLiteral("precipitation_mm"), double(rain));
    s.insert(QStringLiteral("visibility_km"), double(float(rain > 0 ? 4.0 : 16.09)));
    // The sample is taken 7 to 67 seconds after the slot begins, well inside its 15 minutes.
    s.insert(QStringLiteral("time_of_sample"),
             NivoTime::fromDateTime(slotTime) + 7.0 + random->generateDouble() * 60);
    // Indexes into conditionTexts for slots without rain. The bound of 11 below must equal the
    // number of entries here.
    static constexpr int dry[] = {0, 1, 2, 3, 4, 9, 10, 13, 14, 15, 17};
    // The text follows the rain amount, so a sample with precipitation gets one of the entries 5
    // to 8 and a dry one never does.
    const int condition = rain > 0 ? 5 + int(random->bounded(4)) : dry[random->bounded(11)];
    s.insert(QStringLiteral("current_conditions"), QString::fromLatin1(conditionTexts[condition]));
    s.insert(QStringLiteral("user_notes"), QString());
    return s;
}

// Stands in for a JPEG: its start marker, then bytes that do not compress, as a picture's do not.
QByteArray picture(qsizetype size, QRandomGenerator *random)
{
    // Four bytes are the least that hold the start and end markers without overlap; a smaller size
    // is raised to that.
    QByteArray bytes(std::max<qsizetype>(size, 4), Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random->bounded(256));
    bytes[0] = char(0xff);
    bytes[1] = char(0xd8);
    // The last two bytes become the JPEG end marker.
    bytes[bytes.size() - 2] = char(0xff);
    bytes[bytes.size() - 1] = char(0xd9);
    return bytes;
}

}   // namespace

// Writes the months of one location after another, oldest first, and stops with exit code 1 at the
// first file that cannot be saved. Files written before that stay.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    BenchArguments command(QStringLiteral("Writes a test history of month files under "
                                          "DATA_HOME/Nivostat/NivoData: YEARS years (8) up to "
                                          "now."),
                           {QStringLiteral("DATA_HOME"), QStringLiteral("[YEARS]")});
    command.number(QStringLiteral("months"), QStringLiteral("Months up to now, instead of years."),
                   0);
    command.number(QStringLiteral("locations"), QStringLiteral("Places, 1-3."), 3);
    command.number(QStringLiteral("pictures-per-day"), QStringLiteral("Pictures kept a day, 0-96."),
                   0);
    command.number(QStringLiteral("picture-bytes"), QStringLiteral("Bytes of each picture."),
                   40000);
    const QStringList arguments = command.parse(app, 1, 2);
    // Starts as true so that the default of 8 passes the check below; toInt() clears it when the
    // given text is not a number.
    bool yearsOk = true;
    const int years = arguments.size() > 1 ? arguments.at(1).toInt(&yearsOk) : 8;
    if (!yearsOk || years < 1) {
        std::fprintf(stderr, "generate_month_archive: YEARS must be a whole number above 0\n");
        return 2;
    }
    // The output directory reaches the path code through the environment alone, so this has to
    // come before the first pathForMonth() call.
    qputenv("XDG_DATA_HOME", QFile::encodeName(arguments.at(0)));
    const int months = command.numberOf(QStringLiteral("months"));
    // Values out of range are pulled to the nearest limit instead of refused: 0 locations becomes
    // 1, and 5 becomes 3.
    const int locations = std::clamp(command.numberOf(QStringLiteral("locations")), 1, 3);
    const int picturesPerDay =
        std::clamp(command.numberOf(QStringLiteral("pictures-per-day")), 0, 96);
    const int pictureBytes = command.numberOf(QStringLiteral("picture-bytes"));

    // Read once, so that a run that crosses midnight or a month's end keeps working with the same
    // last month and slot.
    const QDateTime now = QDateTime::currentDateTime();
    const int currentSlot = MonthFilePaths::slotOfDate(now);
    qint64 files = 0;
    for (int location = 0; location < locations; ++location) {
        // Fixed seeds repeat the same random sequence on every run. Pictures have a generator of
        // their own, so asking for them leaves the weather values unchanged.
        QRandomGenerator random(quint32(1000 + location));
        QRandomGenerator pictures(quint32(2000 + location));
        Weather weather;
        // The current calendar year counts as one of the years: in 2026, 8 years start with
        // January 2019.
        QDate month(now.date().year() - years + 1, 1, 1);
        // A month count replaces that start. The current month is included, so 1 writes just this
        // month and 3 in March starts with January.
        if (months > 0)
            month = QDate(now.date().year(), now.date().month(), 1).addMonths(1 - months);
        while (month <= now.date()) {
            const int days = MonthFilePaths::daysInMonth(month.year(), month.month());
            const QDateTime first(month, QTime(0, 0, 1), Qt::LocalTime);
            MonthDictionary dictionary =
                MonthDictionary::newMonth(NivoTime::fromDateTime(first), 0, days);
            const bool current =
                month.year() == now.date().year() && month.month() == now.date().month();
            // The current month ends with the slot that contains now, and the slots after it stay
            // as newMonth() left them. A past month of 30 days gets 30 * 96 = 2880 samples.
            const int filled = current ? currentSlot + 1 : days * 96;
            for (int slot = 0; slot < filled; ++slot) {
                // Slot 102 is day 102 / 96 = 1 after the first, and 6 quarter hours into it: the
                // 2nd at 01:30.
                const QDateTime slotTime(month.addDays(slot / 96),
                                         QTime((slot % 96) / 4, (slot % 4) * 15), Qt::LocalTime);
                dictionary.sampleArray[slot] = reading(location, slotTime, &weather, &random);
                // Testing for zero first avoids a division by zero. Four pictures a day give a
                // step of 24 slots, so 00:00, 06:00, 12:00 and 18:00. Five give a step of 19,
                // which would also hit slot 95 as a sixth; the second condition drops it, as 95 /
                // 19 is 5.
                if (picturesPerDay > 0 && (slot % 96) % (96 / picturesPerDay) == 0 &&
                    (slot % 96) / (96 / picturesPerDay) < picturesPerDay)
                    dictionary.sampleArray[slot].insert(QStringLiteral("imagery_sat"),
                                                        picture(pictureBytes, &pictures));
                // Overwritten in every pass, so the month ends up with the time of its last filled
                // slot.
                dictionary.date_of_last_sample =
                    dictionary.sampleArray[slot].value(QStringLiteral("time_of_sample")).toDouble();
            }
            const QString path =
                MonthFilePaths::pathForMonth(location, month.year(), month.month());
            if (MonthFileWriter::save(dictionary, path) != MonthSaveStatus::Saved) {
                out << "could not write " << path << "\n";
                return 1;
            }
            ++files;
            month = month.addMonths(1);
        }
    }
    out << "wrote " << files << " month files under " << arguments.at(0) << "/Nivostat/NivoData\n";
    return 0;
}
