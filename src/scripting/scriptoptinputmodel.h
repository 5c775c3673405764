#pragma once

// The inputs of a script study on its dialog: one row per entry of the study's "parameters",
// columns "Name" and "Value". Values are kept as the user typed them (or as the study's
// defaults gave them); the study converts them itself, since a script receives every
// parameter as text.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

class ScriptOptInputModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ScriptOptInputModel(QObject *parent = nullptr);

    void addParameter(const QString &name, const QString &value);
    QVariant value(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Any column of a row edits the row's value: the names are the study's, not the user's.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<QString> m_names;
    QList<QVariant> m_values;
};
