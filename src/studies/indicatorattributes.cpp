/*
 * Carries a study's settings between a chart file's entry, the attributes object and the plot that
 * shows them. A stored entry is copied into a new object, applyPaneAttributes pushes its display
 * settings into a plot, and syncPaneAttributes writes pens, parameters and offset back so that the
 * object matches the pane. Pens travel boxed as QVariant and attributePens unboxes them. The
 * setters take values unchecked; price source, digits and limits are judged only when they are
 * applied.
 */
#include "studies/indicatorattributes.h"

#include <QPen>

#include <qwt_plot.h>

#include "chart/chartstudyrestore.h"
#include "plot/defaultcolorswatches.h"
#include "plot/indicatorplot.h"

namespace cxta {

IndicatorAttributes::IndicatorAttributes(QObject *parent)
    : QObject(parent)
{
}

IndicatorAttributes *IndicatorAttributes::fromStoredStudy(const StoredStudy &study)
{
    auto *attributes = new IndicatorAttributes;
    attributes->setPriceSource(study.priceSource);
    attributes->setLevels(study.levels);
    attributes->setDisplayDigits(study.displayDigits);
    attributes->setYMax(study.yMax);
    attributes->setYMin(study.yMin);
    attributes->setBarsOffset(study.barsOffset);
    attributes->setParameters(study.parameters);
    QList<QVariant> pens;
    for (const QPen &pen : study.pens)
        pens.append(QVariant::fromValue(pen));
    attributes->setPens(pens);
    return attributes;
}

void applyPaneAttributes(IndicatorPlot *study, const IndicatorAttributes &attributes)
{
    // A source outside 0 to 6 leaves the study's present one in place, so the cast below never
    // makes an unknown price.
    if (isValidPriceSource(attributes.priceSource()))
        study->setPriceSource(Orvane::AppliedPrice(attributes.priceSource()));
    if (!attributes.levels().isEmpty())
        study->setLevels(attributes.levels());
    // Digits the user gave hold; without them (no number, or a negative one) the study shows
    // as many decimals as its values need, never none for a MACD of -3.17.
    bool digitsOk = false;
    // Empty text or "abc" fails to parse and "-1" parses but is refused, so both let the digits
    // follow the values; "0" counts as given and shows no decimals.
    const int digits = attributes.displayDigits().toInt(&digitsOk, 10);
    const bool given = digitsOk && digits >= 0;
    if (given)
        study->setDisplayDigits(digits);
    study->setDigitsFollowValues(!given);

    const bool overlay = study->testFlag(IndicatorPlot::Overlay);
    if (attributes.yMax().isEmpty() && attributes.yMin().isEmpty()) {
        // An overlay shares the price pane's axis and must not fit it to its own values, so the
        // flag is cleared for it.
        study->setFlag(IndicatorPlot::FitValueAxis, !overlay);
        if (!overlay)
            study->setAutoScale(true);
    } else if (!overlay) {
        study->setFlag(IndicatorPlot::FitValueAxis, false);
        study->setAutoScale(false);
        // Empty text converts to 0.0, so an upper limit of "100" with no lower one fixes the axis
        // at 0 to 100.
        study->setAxisScale(QwtPlot::yRight, attributes.yMin().toDouble(), attributes.yMax().toDouble());
    }
    study->setBarsOffset(attributes.barsOffset());
}

QVector<QPen> attributePens(const IndicatorAttributes &attributes)
{
    QVector<QPen> pens;
    const QList<QVariant> stored = attributes.pens();
    if (stored.isEmpty()) {
        for (const QString &color : defaultColorSwatches())
            pens.append(QPen(QBrush(QColor(color)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    } else {
        for (const QVariant &pen : stored)
            pens.append(pen.value<QPen>());
    }
    return pens;
}

void syncPaneAttributes(IndicatorAttributes *attributes, const QVector<QPen> &pens,
                        const IndicatorParameters &parameters, int barsOffset)
{
    QList<QVariant> stored;
    for (const QPen &pen : pens)
        stored.append(QVariant::fromValue(pen));
    attributes->setPens(stored);
    attributes->setParameters(parameters);
    attributes->setBarsOffset(barsOffset);
}

} // namespace cxta

bool isValidPriceSource(int source)
{
    return source >= 0 && source <= 6;
}
