// The data table window's column headings.
#pragma once

// Heads data table columns 4, 5 and 6 with the unit texts of the current model (unitHeadings
// in devices/meter.h); columns without a heading keep their own.
void updateUnit(char unit);
