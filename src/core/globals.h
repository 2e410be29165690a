#pragma once
// Program-wide variables that outlive every window.
#include "runtime.h"
#include "colors.h"
#include <QString>
#include <array>

namespace kvr {

extern QString PortName;
extern TDateTime CursorTime;
extern int MeasurementOpen;
extern QString CurrentFileName;
extern bool InternMode;
extern QString Pfad;
extern bool PanActive;
extern double PanStartX;
extern double PanStartY;

// Default channel colours, head first: blue, red, green, purple, navy.
extern const std::array<TColor, 5> ChannelColors;

} // namespace kvr
