#pragma once
#include "DataSelector.h"
#include <QString>

// The units a person chose for each quantity, and the conversion of stored metric values into
// them. The units settings are global; each data manager holds one of these.
class NivoUnits final
{
    Q_DISABLE_COPY_MOVE(NivoUnits)
public:
    NivoUnits() = default;

    // Reads the seven units types from the settings store (after synchronizing it).
    void set_units();

    // Units type of a quantity; -1 (and a log entry) for an unknown selector.
    int get_units(DataSelector selector) const;
    // A metric value in the chosen units; 0.0 for selectors without a conversion.
    float convert(float value, DataSelector selector) const;

    int t_units_type = 0;               // 0 C, 1 F
    int d_units_type = 0;               // 0 C, 1 F
    int p_units_type = 0;               // 0 mBar, 1 (2, 3) in Hg, 4 hPa
    int w_units_type = 0;               // 0 km/h, 1 MPH, 2 knots, 3 m/s
    int winddirection_units_type = 0;   // 0 degrees, 1 32-point, 2 4-point compass
    int precipitation_units_type = 0;   // 0 mm, 1 inches
    int rh_units_type = 0;              // always percent
};
