/*
 * Holds a function's optional inputs as two parallel lists, the copied descriptions and the raw
 * values, sharing row numbers. Appending fills both, an edit replaces only the value, and reading
 * converts that value by the type in its description. A value's tooltip comes from the limits or
 * the list of choices the description carries.
 */
#include "studies/talib/taoptinputmodel.h"

#include <QStringList>

#include "studies/talib/tacustominfo.h"

TAOptInputModel::TAOptInputModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

TAOptInputModel::~TAOptInputModel()
{
    qDeleteAll(m_infos);
}

void TAOptInputModel::appendOptInputs(const QList<TAOptInputParamInfo *> &infos)
{
    // An empty list must leave before beginInsertRows, whose last row is inclusive: 3 inputs added
    // to 2 rows give the range 2 to 4, but none added would give a last row before the first.
    if (infos.isEmpty())
        return;
    const int first = m_infos.size();
    beginInsertRows(QModelIndex(), first, first + infos.size() - 1);
    for (const TAOptInputParamInfo *info : infos) {
        // The model owns these copies until its destructor deletes them. Both lists must grow
        // together, since one row number indexes each of them.
        m_infos.append(new TAOptInputParamInfo(*info));
        m_values.append(QVariant(info->defaultValue()));
    }
    endInsertRows();
}

int TAOptInputModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_infos.size();
}

int TAOptInputModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 2;
}

Qt::ItemFlags TAOptInputModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && !index.parent().isValid() && index.column() > 0)
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant TAOptInputModel::typedValue(int row) const
{
    const QVariant &value = m_values.at(row);
    // The text "14" stored for an integer input reads back as the number 14; text that is no
    // number reads as 0.
    switch (m_infos.at(row)->type()) {
    case TA_OptInput_RealRange:
    case TA_OptInput_RealList:
        return QVariant(value.toDouble());
    case TA_OptInput_IntegerRange:
    case TA_OptInput_IntegerList:
        return QVariant(value.toInt());
    default:
        return value;
    }
}

QVariant TAOptInputModel::valueToolTip(int row) const
{
    const TAOptInputParamInfo *info = m_infos.at(row);
    const QString name = info->displayName();
    if (const TA_RealRange *range = info->realRange()) {
        // The two-string arg fills %1 and %2 in one pass, then the precision takes %3 and the name
        // %4. The name goes in last so that a percent sign and digit inside it are not taken for a
        // place marker. Limits 0 and 1, precision 2 and the name X give "X, 0 - 1, 2".
        return QStringLiteral("%4, %1 - %2, %3")
            .arg(QString::number(range->min, 'g'), QString::number(range->max, 'g'))
            .arg(range->precision)
            .arg(name);
    }
    if (const TA_IntegerRange *range = info->integerRange())
        return QStringLiteral("%3, %1 - %2").arg(range->min).arg(range->max).arg(name);
    QStringList parts{name};
    if (const TA_RealList *list = info->realList()) {
        for (unsigned int i = 0; i < list->nbElement; ++i)
            parts << QStringLiteral("%1 %2").arg(QString::number(list->data[i].value, 'g'),
                                                  QString::fromLatin1(list->data[i].string));
        return parts.join(QStringLiteral(", "));
    }
    if (const TA_IntegerList *list = info->integerList()) {
        for (unsigned int i = 0; i < list->nbElement; ++i)
            parts << QStringLiteral("%1 %2").arg(list->data[i].value).arg(QString::fromLatin1(list->data[i].string));
        return parts.join(QStringLiteral(", "));
    }
    return QVariant();
}

QVariant TAOptInputModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_infos.size())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return m_infos.at(row)->displayName();
        return index.column() == 1 ? typedValue(row) : QVariant();
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return m_infos.at(row)->hint();
        return index.column() == 1 ? valueToolTip(row) : QVariant();
    default:
        return QVariant();
    }
}

bool TAOptInputModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::EditRole && index.isValid() && !index.parent().isValid() && index.row() < m_values.size()) {
        m_values[index.row()] = value;
        // The empty role list tells views that every role may have changed, so display text, edit
        // value and tooltip are all read again.
        emit dataChanged(index, index, {});
        return true;
    }
    return QAbstractTableModel::setData(index, value, role);
}

QVariant studyInputHeaderData(int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // The captions are translated in this class's context, whichever table asks for them.
    if (section == 0)
        return TAOptInputModel::tr("Name");
    if (section == 1)
        return TAOptInputModel::tr("Value");
    return QVariant();
}

QVariant TAOptInputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return studyInputHeaderData(section, orientation, role);
}
