/*
 * Turns typed text into a local date and time by trying one reading after another and taking the
 * first that fits. Fixed words, spans back, ISO dates and the locale's display form come first,
 * then a day alone, a time alone, and at last a split at each space into day and time. The helpers
 * keep no changing state: now or today is handed to those that need it, and each returns none when
 * its form does not fit, which sends parse on to the next. Most get lower-cased text with single
 * spaces; the ISO and locale readings get the text merely trimmed.
 */
#include "NaturalDateParser.h"
#include "LocalDates.h"

#include "NivoTime.h"
#include "TimeBaseManager.h"

#include <QLocale>
#include <QRegularExpression>
#include <array>

namespace {
// Monday comes first because the position plus one is compared with QDate::dayOfWeek, which counts
// Monday as 1.
const std::array<QLatin1String, 7> weekdays = {
    QLatin1String("monday"),   QLatin1String("tuesday"), QLatin1String("wednesday"),
    QLatin1String("thursday"), QLatin1String("friday"),  QLatin1String("saturday"),
    QLatin1String("sunday")};
const std::array<QLatin1String, 12> months = {
    QLatin1String("january"), QLatin1String("february"), QLatin1String("march"),
    QLatin1String("april"),   QLatin1String("may"),      QLatin1String("june"),
    QLatin1String("july"),    QLatin1String("august"),   QLatin1String("september"),
    QLatin1String("october"), QLatin1String("november"), QLatin1String("december")};

// 1-based position of a name given whole or by at least its first three letters, or 0.
template <size_t N> int nameNumber(const std::array<QLatin1String, N> &names, const QString &word)
{
    // Two letters could be ambiguous, as "ju" for June or July; with three, each name in both
    // tables is distinct. The comparison minds case, so the word must already be lower-case.
    if (word.size() < 3)
        return 0;
    for (size_t i = 0; i < N; ++i) {
        if (names[i].startsWith(word))
            return int(i) + 1;
    }
    return 0;
}

int fullYear(const QString &digits)
{
    // Two digits always mean this century: "26" gives 2026 and "99" gives 2099.
    const int year = digits.toInt();
    return digits.size() == 2 ? 2000 + year : year;
}

std::optional<QTime> timeOf(const QString &text)
{
    if (text == QLatin1String("noon"))
        return QTime(12, 0);
    if (text == QLatin1String("midnight"))
        return QTime(0, 0);
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})(?::(\\d{2})(?::(\\d{2}))?)?\\s*(am|pm|a\\.m\\.|p\\.m\\.)?$"));
    const QRegularExpressionMatch match = form.match(text);
    // A bare number is not a time: "yesterday 9" could mean anything.
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(4).isEmpty()))
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    const int second = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    const QString half = match.captured(4);
    if (!half.isEmpty()) {
        // A twelve-hour clock has no hour 0 or 13. The remainder turns 12 into 0 before the
        // afternoon's 12 is added: 12 am gives 0, 12 pm gives 12 and 6 pm gives 18.
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (half.startsWith(u'p') ? 12 : 0);
    }
    // The pattern limits the number of digits, not their value, so "24:00" and "9:75" are turned
    // away here.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return QTime(hour, minute, second);
}

struct Day
{
    QDate date;
    bool relative = false;   // named from today: keeps the time of day of now
};

std::optional<Day> dayOf(const QString &text, const QDate &today)
{
    if (text == QLatin1String("today"))
        return Day{today, true};
    if (text == QLatin1String("yesterday"))
        return Day{today.addDays(-1), true};
    if (text == QLatin1String("tomorrow"))
        return Day{today.addDays(1), true};

    static const QRegularExpression weekday(QStringLiteral("^(?:(last|next|this)\\s+)?([a-z]+)$"));
    if (const QRegularExpressionMatch match = weekday.match(text); match.hasMatch()) {
        const int number = nameNumber(weekdays, match.captured(2));
        // The pattern matches any single word, so "noon" gets this far too; none lets parse try it
        // as a time.
        if (number == 0)
            return std::nullopt;
        const QString which = match.captured(1);
        // Days since the latest such weekday, 0 to 6; adding 7 keeps the remainder from going
        // negative. On a Wednesday (3) "friday" (5) gives (3 - 5 + 7) % 7 = 5 days back, and "next
        // friday" 7 - 5 = 2 days ahead. When today is the day named, "last" and "next" move a full
        // week.
        const int back = (today.dayOfWeek() - number + 7) % 7;
        if (which == QLatin1String("next"))
            return Day{today.addDays(7 - back), true};
        if (which == QLatin1String("last"))
            return Day{today.addDays(back == 0 ? -7 : -back), true};
        return Day{today.addDays(-back), true};
    }

    // "18-Dec-2026", "18-dec-26", "18-December-2026"
    static const QRegularExpression named(QStringLiteral("^(\\d{1,2})-([a-z]+)-(\\d{2}|\\d{4})$"));
    if (const QRegularExpressionMatch match = named.match(text); match.hasMatch()) {
        const int month = nameNumber(months, match.captured(2));
        const QDate date(fullYear(match.captured(3)), month, match.captured(1).toInt());
        // An unknown month name gives 0, and a day such as 30 February gives an invalid date; both
        // are refused, not adjusted.
        if (month == 0 || !date.isValid())
            return std::nullopt;
        return Day{date, false};
    }
    // "12/18/26": month, day, year, as the short date form shows it
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    if (const QRegularExpressionMatch match = numeric.match(text); match.hasMatch()) {
        const QDate date(fullYear(match.captured(3)), match.captured(1).toInt(),
                         match.captured(2).toInt());
        if (!date.isValid())
            return std::nullopt;
        return Day{date, false};
    }
    return std::nullopt;
}

std::optional<QDateTime> localDateTime(const QDate &date, const QTime &time)
{
    const QDateTime result(date, time, Qt::LocalTime);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<QDateTime> dayAndTime(const Day &day, const std::optional<QTime> &time,
                                    const QDateTime &now)
{
    // A stated time wins. Without one, at 15:10 "yesterday" means yesterday at 15:10, while
    // "18-dec-2026" means that day's midnight.
    if (time)
        return localDateTime(day.date, *time);
    return localDateTime(day.date, day.relative ? now.time() : QTime(0, 0));
}

std::optional<QDateTime> isoDate(const QString &trimmed)
{
    // The shape is checked first, so that only complete ISO forms reach Qt's parser; the values
    // themselves are judged by the parser.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(?:[Tt ]\\d{2}:\\d{2}(?::\\d{2}(?:[.,]\\d+)?)?"
                       "(?:[Zz]|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    // Ten characters are a date alone, which stands for local midnight.
    if (trimmed.size() == 10) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        return localDateTime(date, QTime(0, 0));
    }
    // Brings the accepted variants to one form: a small t or z becomes a capital, and the
    // separator at index 10, which may be a space, becomes T. The pattern and the length test
    // above ensure that this index exists.
    QString text = trimmed.toUpper();
    text[10] = u'T';
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A text without a zone is already local; one with a zone is converted, so 14:30Z reads as
    // 15:30 where local time is an hour ahead.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toLocalTime();
}

std::optional<QDateTime> spanAgo(const QString &text, const QDateTime &now)
{
    // Six digits at most keep the count well inside an int.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,6}|an?|one)\\s+(minute|min|hour|day|week|month|year)s?\\s+ago$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString count = match.captured(1);
    // "a", "an" and "one" all count as 1.
    const int n = count.at(0).isDigit() ? count.toInt() : 1;
    const QString unit = match.captured(2);
    QDateTime result;
    // Covers "min" and "minute". Minutes and hours are multiplied in 64 bits, as 999999 hours are
    // 3599996400 seconds, more than an int holds. Days and longer units move the calendar date and
    // keep the time of day; a month back from 31 March lands on the last day of February.
    if (unit.startsWith(QLatin1String("min")))
        result = now.addSecs(-60LL * n);
    else if (unit == QLatin1String("hour"))
        result = now.addSecs(-3600LL * n);
    else if (unit == QLatin1String("day"))
        result = now.addDays(-n);
    else if (unit == QLatin1String("week"))
        result = now.addDays(-7LL * n);
    else if (unit == QLatin1String("month"))
        result = now.addMonths(-n);
    else
        result = now.addYears(-n);
    if (!result.isValid())
        return std::nullopt;
    return result;
}
}   // namespace

std::optional<QDateTime> NaturalDateParser::parse(const QString &rawText, const QDateTime &rawNow)
{
    // Two copies: the locale's form may depend on capitals and spacing, while the word forms want
    // neither.
    const QString trimmed = rawText.trimmed();
    const QString text = trimmed.simplified().toLower();
    const QDateTime now = rawNow.toLocalTime();
    // Without a valid now the relative forms would have nothing to count from, so even a full date
    // is refused.
    if (text.isEmpty() || !now.isValid())
        return std::nullopt;
    if (text == QLatin1String("now") || text == QLatin1String("present"))
        return now;
    if (std::optional<QDateTime> ago = spanAgo(text, now))
        return ago;
    if (std::optional<QDateTime> iso = isoDate(trimmed))
        return iso;
    // The form the windows show, in the person's locale (before the guesses below, which would
    // read 05/03 the American way).
    const QDateTime shown = QLocale().toDateTime(trimmed, LocalDates::dateTimeFormat());
    if (shown.isValid())
        return shown;

    // The day is taken from now in local time, so "today" follows the local midnight.
    const QDate today = now.date();
    if (const std::optional<Day> day = dayOf(text, today))
        return dayAndTime(*day, std::nullopt, now);
    if (const std::optional<QTime> time = timeOf(text))
        return localDateTime(today, *time);

    // A day and a time in either order: "18-dec-2026, 14:30", "yesterday at 9:00",
    // "14:30 12/18/26", "14:30:05 18-dec-26".
    for (qsizetype space = text.indexOf(u' '); space > 0; space = text.indexOf(u' ', space + 1)) {
        QString left = text.left(space);
        QString right = text.mid(space + 1);
        if (left.endsWith(u','))
            left.chop(1);
        if (right.startsWith(QLatin1String("at ")))
            right.remove(0, 3);
        else if (right.startsWith(QLatin1String("on ")))
            right.remove(0, 3);
        // Both halves must be understood; otherwise the next space is tried.
        if (const std::optional<Day> day = dayOf(left, today)) {
            if (const std::optional<QTime> time = timeOf(right))
                return dayAndTime(*day, time, now);
        }
        if (const std::optional<QTime> time = timeOf(left)) {
            if (const std::optional<Day> day = dayOf(right, today))
                return dayAndTime(*day, time, now);
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> NaturalDateParser::dateWithNaturalLanguageString(const QString &text)
{
    return parse(text, TimeBaseManager::sharedInstance()->getCurrentTimeAsDate());
}

QDateTime NaturalDateParser::dateOrNow(const QString &text, bool *understood)
{
    // The clock is read once, so the fallback is the same moment the text was measured against.
    const QDateTime now = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    const std::optional<QDateTime> parsed = parse(text, now);
    // The flag lets a caller tell a typed "now" from the fallback, which can give the same date.
    if (understood)
        *understood = parsed.has_value();
    return parsed.value_or(now);
}
