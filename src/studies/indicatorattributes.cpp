#include "studies/indicatorattributes.h"

#include <QPen>

#include "chart/chartstudyrestore.h"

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

} // namespace cxta

bool isValidPriceSource(int source)
{
    return source >= 0 && source <= 6;
}
