/*
 * Presents TA-Lib functions as a two-level Qt tree, with groups at the top and functions beneath
 * them. setTALib() makes the library enumerate; each announced description reaches
 * onFuncEnumerated(), which files it under its group and hands it over to that group. Valid
 * indexes carry their node as internal pointer, so the read methods go straight from index to
 * node. Deleting the groups in the destructor frees the functions too.
 */
#include "studies/talib/tafunctreemodel.h"

#include "studies/talib/tacustominfo.h"
#include "studies/talib/talib.h"

TAFuncTreeModel::TAFuncTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

TAFuncTreeModel::~TAFuncTreeModel()
{
    qDeleteAll(m_groups);
}

void TAFuncTreeModel::setTALib(TALib *library)
{
    beginResetModel();
    m_library = library;
    if (library) {
        // Connected before enumerating, because the signals are emitted inside enumFunctions().
        // The rows are filled within the model reset, so no row insertion is announced.
        connect(library, &TALib::funcEnumerated, this, &TAFuncTreeModel::onFuncEnumerated, Qt::UniqueConnection);
        library->enumFunctions();
    }
    endResetModel();
}

void TAFuncTreeModel::onFuncEnumerated(TAFuncInfo *funcInfo)
{
    if (!funcInfo)
        return;
    TAFuncGroup *group = m_groupsByName.value(funcInfo->group());
    if (!group)
        group = addGroup(funcInfo->group());
    group->addChild(funcInfo);
}

TAFuncGroup *TAFuncTreeModel::addGroup(const QString &name)
{
    auto *group = new TAFuncGroup(name);
    m_groups.append(group);
    m_groupsByName.insert(name, group);
    return group;
}

TACustomInfo *TAFuncTreeModel::node(const QModelIndex &index)
{
    return static_cast<TACustomInfo *>(index.internalPointer());
}

QModelIndex TAFuncTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= 2)
        return QModelIndex();
    TACustomInfo *child = nullptr;
    if (parent.isValid())
        child = node(parent)->child(row);
    else
        child = m_groups.value(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TAFuncTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    TACustomInfo *group = node(index)->parent();
    // Groups are created without a parent node, so a null parent marks a top-level row.
    if (!group)
        return QModelIndex();
    return createIndex(m_groups.indexOf(static_cast<TAFuncGroup *>(group)), 0, group);
}

int TAFuncTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, matching parent(), which returns column 0 indexes.
    if (parent.isValid())
        return parent.column() == 0 ? node(parent)->childCount() : 0;
    return m_groups.size();
}

int TAFuncTreeModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 2;
}

QVariant TAFuncTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const TACustomInfo *info = node(index);
    if (index.column() == 0)
        return info->name();
    return info->handle() ? info->hint() : QString();
}

QVariant TAFuncTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Description");
    return QVariant();
}

TAFuncInfo *TAFuncTreeModel::funcInfo(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    TACustomInfo *info = node(index);
    // Groups have a null handle, so a non-null one proves that the node is a TAFuncInfo and the
    // downcast valid.
    return info->handle() ? static_cast<TAFuncInfo *>(info) : nullptr;
}
