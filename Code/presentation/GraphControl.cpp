/*
 * Keeps one scroll position, counted in slots back from the newest. Span and step come from the
 * Scale setting by way of GraphRules; do_scroll() moves the position, clamps it to what the
 * samples reach and reports which buttons still lead somewhere. After the stored span changes,
 * set_display_length() has to run before the new span counts here.
 */
#include "GraphControl.h"

#include "GraphRules.h"
#include "GraphSamples.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>

GraphControl::GraphControl(GraphSamples *source) : samples(source)
{
    set_display_length();
}

void GraphControl::set_display_length()
{
    display_length = GraphRules::displayLengthForScale(
        GraphRules::clampedScale(SettingsStore::sharedInstance()->integerForKey(Keys::Scale)));
    draw_step = GraphRules::scrollStep(display_length);
}

quint32 GraphControl::oldest() const
{
    // Without samples the position is held at 0 and both buttons go off.
    return samples ? samples->oldestIndex(display_length) : 0;
}

GraphControl::Buttons GraphControl::do_scroll(int tag)
{
    draw_step = GraphRules::scrollStep(display_length);
    if (tag == Back || tag == Forward)
        scroll_val = draw_step;
    else if (tag == BackTwice || tag == ForwardTwice)
        scroll_val = 2 * draw_step;
    const qint64 last = oldest();
    // Signed and 64 bits wide, so going forward 10 from slot 3 gives -7 instead of wrapping round.
    qint64 index = scroll_index;
    switch (tag) {
    case ToOldest:
        index = last + scroll_val;
        break;
    case ToNow:
        index = -qint64(scroll_val);
        break;
    case Back:
    case BackTwice:
        index += scroll_val;
        break;
    case Forward:
    case ForwardTwice:
        index -= scroll_val;
        break;
    default:
        break;
    }
    // The jumps to either end may overshoot by scroll_val; the clamp brings them to exactly last
    // or 0. An unknown tag moves nothing but is still clamped.
    scroll_index = unsigned(std::clamp<qint64>(index, 0, last));
    return buttons();
}

GraphControl::Buttons GraphControl::buttons() const
{
    const quint32 last = oldest();
    if (last == 0)
        return {false, false};   // the whole history is in view
    if (scroll_index == 0)
        return {true, false};
    if (scroll_index >= last)
        return {false, true};
    return {true, true};
}

std::optional<QDateTime> GraphControl::getScrolledDateFromSampleDate() const
{
    return samples ? samples->scrolledDate(scroll_index) : std::nullopt;
}
