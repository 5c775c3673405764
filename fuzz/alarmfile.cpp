// The alarm file ("alarms.ini"), which users send each other, through the alert model's load
// and save as the application runs them at start and at shut-down.
// Promises: every loaded alert has an id and levels that are numbers; the saved file holds no
// level that is not a number; loading what was saved gives the same alerts back (as a set:
// the group names of a saved file load in their text order).

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QtDebug>

#include <algorithm>
#include <cmath>

#include "studies/pricealertmodel.h"
#include "fuzzcheck.h"

namespace {

QStringList alerts(const PriceAlertModel &model)
{
    // Every record once: ids need not be unique in a file, so a record is reached through
    // its symbol's list, not by its id.
    QList<PriceAlertItem *> items;
    QSet<fx::ChartSymbol> symbols;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto symbol = model.index(row, 0).data(PriceAlertModel::ChartSymbolRole).value<fx::ChartSymbol>();
        if (!symbols.contains(symbol)) {
            symbols.insert(symbol);
            items << model.alarmsForSymbol(symbol);
        }
    }
    ORVANE_FUZZ_CHECK(items.size() == model.rowCount());
    QStringList rows;
    for (const PriceAlertItem *item : qAsConst(items)) {
        ORVANE_FUZZ_CHECK(!item->id.isEmpty());
        ORVANE_FUZZ_CHECK(std::isfinite(item->y2) && std::isfinite(item->y3));
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                    .arg(QString::fromLatin1(item->id.toHex()), item->dataFeed, item->symbol)
                    .arg(item->enabled)
                    .arg(item->y1)
                    .arg(item->condition)
                    .arg(item->y2, 0, 'g', 17)
                    .arg(item->y3, 0, 'g', 17)
                    .arg(QStringLiteral("%1|%2").arg(item->repeat).arg(item->comment));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = orvaneFuzzScratchFolder();
    const QString input = folder + QStringLiteral("/alarms.ini");
    const QString saved = folder + QStringLiteral("/saved.ini");
    {
        QFile file(input);
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QFile::remove(saved);

    PriceAlertModel model(nullptr);
    model.loadAlarms(input);
    const QStringList loaded = alerts(model);
    if (!model.saveAlarms(saved))
        return 0;

    {
        QSettings file(saved, QSettings::IniFormat);
        for (const QString &key : file.allKeys()) {
            if (key.endsWith(QLatin1String("/y2")) || key.endsWith(QLatin1String("/y3")))
                ORVANE_FUZZ_CHECK(std::isfinite(file.value(key).toDouble()));
        }
    }
    PriceAlertModel reloaded(nullptr);
    reloaded.loadAlarms(saved);
    const QStringList again = alerts(reloaded);
    if (again != loaded)
        qWarning().noquote() << "loaded:" << loaded << "\nreloaded:" << again;
    ORVANE_FUZZ_CHECK(again == loaded);
    return 0;
}
