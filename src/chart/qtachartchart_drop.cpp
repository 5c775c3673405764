// What a drop on a chart does: a chart symbol dragged from a quotes table replaces the
// chart's symbol and feed together; dropped text names a symbol, with or without its feed.

#include "chart/qtachartchart.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "marketdata/bestbidoffertablemodel.h"
#include "marketdata/itradingsession.h"
#include "marketdata/offercolumnsproxymodel.h"
#include "marketdata/symbollist.h"

// Sources of chart symbols always offer their text form too, so text is the one thing a
// drag must carry.
void QTAChartChart::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QTAChartChart::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    const QString symbolFormat = QString::fromLatin1(BestBidOfferTableModel::ChartSymbolMimeType);
    if (mime->hasFormat(symbolFormat)) {
        QDataStream in(mime->data(symbolFormat));
        fx::ChartSymbol symbol;
        in >> symbol;
        // Bytes from another program may be anything; a short or broken record changes nothing.
        if (in.status() != QDataStream::Ok)
            return;
        m_stream->setChartSymbol(symbol);
        event->acceptProposedAction();
        return;
    }

    // The shared reader keeps the spaces of hand-written lists ("EUR/USD, GBP/USD"); a chart
    // symbol has none, so the chart takes the first piece that is more than blanks, trimmed.
    QString first;
    for (const QString &piece : fx::splitSymbolList(mime->text())) {
        first = piece.trimmed();
        if (!first.isEmpty())
            break;
    }
    if (first.isEmpty())
        return;
    const fx::ChartSymbol dropped = fx::ChartSymbol::fromString(first);
    const bool known = !m_services.capabilities.testFlag(cxdata::BrokerCapability::OfferedInstruments)
        || OfferColumnsProxyModel::findRowByText(m_session ? m_session->offerModel() : nullptr,
                                                 OfferColumnsProxyModel::Instrument, dropped.symbol)
               .isValid();
    // Feed and symbol in one step, so the new feed never subscribes the old feed's symbol.
    if (!known) {
        if (!dropped.dataFeed.isEmpty())
            m_stream->setDataFeed(dropped.dataFeed);
        return;
    }
    if (!dropped.dataFeed.isEmpty()) {
        m_stream->setChartSymbol(dropped);
        event->acceptProposedAction();
        return;
    }
    setSymbol(dropped.symbol);
    event->acceptProposedAction();
}
