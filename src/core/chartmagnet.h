#pragma once

// The drawing magnet: one switch for the whole process, on at start. Drawing tools snap the
// points they pick to bar prices while it is on; the settings object reads and writes it so
// that the drawings see a change at once. It sits in the base library because both the
// settings object and the drawing tools use it, and neither links the other.

bool chartMagnetEnabled();
void setChartMagnetEnabled(bool enabled);
