#pragma once
#include <QDateTime>
#include <optional>

class GraphSamples;

// The one scroll position and span shared by every graph and both control panels.
class GraphControl final
{
    Q_DISABLE_COPY_MOVE(GraphControl)
public:
    // What the scroll buttons' tags ask for.
    enum ScrollTag : int
    {
        Back = 1,
        BackTwice = 2,
        ToOldest = 3,
        Forward = 4,
        ForwardTwice = 5,
        ToNow = 6,
    };
    struct Buttons
    {
        bool back = true;
        bool forward = false;
    };

    explicit GraphControl(GraphSamples *source = nullptr);
    void set_controller(GraphSamples *newSamples) { samples = newSamples; }

    unsigned get_display_length() const { return display_length; }
    unsigned getScrollIndex() const { return scroll_index; }
    void setScrollIndex(unsigned index) { scroll_index = index; }
    int drawStep() const { return draw_step; }
    // From the stored span (Scale).
    void set_display_length();
    // Moves the scroll position for a button's tag and says which buttons can be used now.
    Buttons do_scroll(int tag);
    Buttons buttons() const;
    std::optional<QDateTime> getScrolledDateFromSampleDate() const;

private:
    quint32 oldest() const;

    GraphSamples *samples = nullptr;   // not owned
    unsigned display_length = 95;
    unsigned scroll_index = 0;
    int scroll_val = 0;
    int draw_step = 1;
};
