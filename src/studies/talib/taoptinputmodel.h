#pragma once

// The editable table of a TA-Lib function's optional inputs ("Name", "Value") on the study
// attributes dialog. Values are kept as given and converted by the input's type only when
// they are read; nothing is range-checked here, TA-Lib rejects a bad value when the study is
// calculated.

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

class TAOptInputParamInfo;

// The captions of a study input table's two columns, "Name" and "Value" (horizontal,
// display role); null for anything else. Every study dialog's input table uses them.
QVariant studyInputHeaderData(int section, Qt::Orientation orientation, int role);

class TAOptInputModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TAOptInputModel(QObject *parent = nullptr);
    ~TAOptInputModel() override;

    // One row per description, each copied, with the input's default value.
    void appendOptInputs(const QList<TAOptInputParamInfo *> &infos);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant typedValue(int row) const;
    QVariant valueToolTip(int row) const;

    QList<TAOptInputParamInfo *> m_infos;
    QList<QVariant> m_values;
};
