#pragma once

// Asks the user for a chart's data range: the range dialog opens on the stream's range,
// shown in the symbol's exchange time zone (UTC when the symbol names none or an unknown
// one), and an accepted change goes to the stream, which then loads again.

class CandleStream;
class QWidget;

namespace chartdatarange {

// The dialog is made on the parent and deletes itself once closed.
void prompt(CandleStream *stream, QWidget *parent);

} // namespace chartdatarange
