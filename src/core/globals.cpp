/*
 * Defines the program-wide variables declared in globals.h with their start values, including the
 * shared pan state.
 */
#include "globals.h"

namespace kvr {

QString PortName;
TDateTime CursorTime = 0;
int MeasurementOpen = 0;
QString CurrentFileName;
bool InternMode = false;
QString Pfad;
bool PanActive = false;
double PanStartX = 0;
double PanStartY = 0;

const std::array<TColor, 5> ChannelColors = {0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x800000};

} // namespace kvr
