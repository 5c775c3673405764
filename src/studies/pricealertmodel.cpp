#include "studies/pricealertmodel.h"

#include <QFileInfo>
#include <QSettings>

#include "marketdata/ipricehistorymediator.h"

PriceAlertModel::PriceAlertModel(cxdata::IPriceHistoryMediator *mediator, QObject *parent)
    : QAbstractTableModel(parent), m_mediator(mediator)
{
    qRegisterMetaType<PriceAlertEvent>("PriceAlertEvent");
    if (mediator)
        connect(mediator, &cxdata::IPriceHistoryMediator::priceUpdated, this, &PriceAlertModel::onPriceUpdated);
}

PriceAlertModel::~PriceAlertModel() = default;

int PriceAlertModel::rowCount(const QModelIndex &) const
{
    return 0;
}

int PriceAlertModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 11;
}

QVariant PriceAlertModel::data(const QModelIndex &, int) const
{
    return QVariant();
}

void PriceAlertModel::loadAlarms(const QString &path)
{
    m_entries.clear();
    m_loaded = false;
    if (!QFileInfo(path).isFile())
        return;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        m_entries.append(qMakePair(key, settings.value(key)));
    m_loaded = true;
}

void PriceAlertModel::saveAlarms(const QString &path)
{
    // Clearing the file is only safe once its alerts are held here; otherwise a save would wipe
    // alerts this run never read.
    if (!m_loaded)
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    for (const auto &entry : qAsConst(m_entries))
        settings.setValue(entry.first, entry.second);
    settings.sync();
}

void PriceAlertModel::onPriceUpdated(const fx::DataFeed &, const cxdata::marketdata::PriceUpdate &)
{
    // Alerts are not evaluated yet.
}
