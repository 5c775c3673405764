/*
 * Fills the range dialog from the stream, shows it without blocking and applies the choice when
 * the dialog finishes. Stream and dialog number their ranges differently: stream type 1 is dialog
 * type 3, type 0 with an end date is 2, and type 0 without one is 0.
 */
#include "chart/chartdatarangeprompt.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

#include "marketdata/candlestream.h"
#include "marketdata/chartdatarangedialog.h"
#include "marketdata/ipricehistorymediator.h"

using cxdata::marketdata::DataRange;

namespace chartdatarange {

void prompt(CandleStream *stream, QWidget *parent)
{
    auto *dialog = new ChartDataRangeDialog(parent);
    const TACandles bars = stream->samples();
    QTimeZone zone(stream->symbolAttributes().timeZoneId);
    if (stream->symbolAttributes().timeZoneId.isEmpty() || !zone.isValid())
        zone = QTimeZone::utc();
    dialog->setTimeZone(zone);

    const DataRange range = stream->dataRange();
    if (range.type == 1) {
        dialog->setDataRangeType(3);
        dialog->setFirstDate(range.firstDate.toTimeZone(zone));
        dialog->setLastDate(range.lastDate.toTimeZone(zone));
    } else if (range.lastDate.isValid()) {
        // Only a suggestion from the oldest loaded bar: for dialog type 2 just the last date is
        // read back.
        if (!bars.isEmpty())
            dialog->setFirstDate(QDateTime::fromMSecsSinceEpoch(qint64(bars.timestamp.constFirst()), zone));
        dialog->setDataRangeType(2);
        dialog->setLastDate(range.lastDate.toTimeZone(zone));
    } else {
        if (!bars.isEmpty()) {
            dialog->setFirstDate(QDateTime::fromMSecsSinceEpoch(qint64(bars.timestamp.constFirst()), zone));
            dialog->setLastDate(QDateTime::fromMSecsSinceEpoch(qint64(bars.timestamp.constLast()), zone));
        }
        dialog->setDataRangeType(0);
    }
    // Handled once: a dialog may report finished more than once on its way out.
    auto handled = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, parent, [stream, dialog, range, handled](int result) {
        if (*handled)
            return;
        *handled = true;
        // 1 is QDialog::Accepted. Any other result leaves the stream alone, but the dialog is
        // still deleted below.
        if (result == 1) {
            DataRange chosen;
            switch (dialog->dataRangeType()) {
            case 2:
                chosen.type = 0;
                chosen.lastDate = dialog->lastDate();
                break;
            case 3:
                chosen.type = 1;
                chosen.firstDate = dialog->firstDate();
                chosen.lastDate = dialog->lastDate();
                break;
            default:
                chosen.type = 0;
                break;
            }
            chosen.bars = 0;
            stream->setDataRange(chosen);
            // Compared with the range held when the dialog opened; an equal choice causes no new
            // load.
            if (!(chosen == range))
                stream->reloadData();
        }
        dialog->deleteLater();
    });
    dialog->show();
}

} // namespace chartdatarange
