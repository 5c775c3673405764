#pragma once

// Every TA-Lib function under its TA-Lib group, in the order TA-Lib enumerates them (nothing
// is sorted): the study browser's tree and the main window's indicator menu.

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>

class TACustomInfo;
class TAFuncGroup;
class TAFuncInfo;
class TALib;

class TAFuncTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TAFuncTreeModel(QObject *parent = nullptr);
    ~TAFuncTreeModel() override;

    // Fills the model once from the library's enumeration.
    void setTALib(TALib *library);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The function of a function row; null for a group row.
    virtual TAFuncInfo *funcInfo(const QModelIndex &index) const;

public Q_SLOTS:
    void onFuncEnumerated(TAFuncInfo *funcInfo);

private:
    TAFuncGroup *addGroup(const QString &name);
    static TACustomInfo *node(const QModelIndex &index);

    QPointer<TALib> m_library;
    QList<TAFuncGroup *> m_groups;
    QHash<QString, TAFuncGroup *> m_groupsByName;
};
