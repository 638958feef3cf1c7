/*
 * Fires armed timers in order of due time as advance moves the time on.
 */
#include "ManualClock.h"
#include "base/ClockTimer.h"

#include <algorithm>

ManualClock::ManualClock(double start, QObject *parent) : Clock(parent), current(start) {}

void ManualClock::arm(ClockTimer *timer)
{
    // Arming again replaces the earlier entry, so a timer is not pending twice.
    disarm(timer);
    pending.append({timer, current + timer->interval(), nextOrder++});
}

void ManualClock::disarm(ClockTimer *timer)
{
    pending.removeIf([timer](const Entry &e) { return e.timer == timer; });
}

void ManualClock::advance(double seconds)
{
    const double target = current + seconds;
    for (;;) {
        auto next =
            std::min_element(pending.begin(), pending.end(), [](const Entry &a, const Entry &b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
        if (next == pending.end() || next->due > target)
            break;
        // Copied out and re-queued before firing, since a timer's handler may arm or disarm timers
        // and so change the list.
        Entry due = *next;
        pending.erase(next);
        current = std::max(current, due.due);
        // The next due time counts from the last one: an interval of 5 advanced by 12 fires at 5
        // and 10. The 1e-3 minimum keeps a zero interval from repeating forever.
        if (due.timer->repeats())
            pending.append(
                {due.timer, due.due + std::max(due.timer->interval(), 1e-3), nextOrder++});
        due.timer->fire();
    }
    current = target;
}
