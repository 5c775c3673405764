#pragma once

// The tables of an account statement as item models. Each model shows one statement table,
// named by tableName(), and fills itself from two signals of its source (the statement
// downloader): finishedTable for every table read, parameters for the statement's
// parameters. It keeps its last delivery until the same table is delivered again.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "reports/reportcells.h"

class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    ReportTableModel(QObject *source, QObject *parent = nullptr);
    ~ReportTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The statement table this model shows.
    virtual QString tableName() const = 0;

    // For the charts: column names (indexOf gives -1 for a missing one), the parameters last
    // delivered, and the display value of a cell converted; a row or column out of range
    // (-1 included) reads as 0, 0.0, an empty text or an invalid date-time.
    QStringList columnNames() const { return m_columnNames; }
    StringCell parameters() const { return m_parameters; }
    QDateTime dateTimeAt(int row, int column) const;
    double doubleAt(int row, int column) const;
    // A decimal number is rounded to the nearest whole number, halves upward; a text that
    // is not a whole number reads as 0.
    int intAt(int row, int column) const;
    QString stringAt(int row, int column) const;

signals:
    void tablesLoaded();

private slots:
    void downloadFinished(QString table, QList<QHash<QString, QVariant>> data,
                          QList<QHash<QString, QString>> headerData);
    void downloadParametersUsed(QHash<QString, QString> parameters);

private:
    QVariant cell(int row, int column) const;

    QObject *m_source;
    QList<VariantCell> m_rows;
    QList<QVariant> m_descriptions;
    QStringList m_columnNames;
    StringCell m_parameters;
};

class AccountActivityModel : public ReportTableModel
{
    Q_OBJECT
public:
    using ReportTableModel::ReportTableModel;
    QString tableName() const override { return QStringLiteral("account_activity"); }

    // The "amount" plus the "balance" of the first row of that ticket; 0.0 when none has it.
    double ticketBalance(int ticketId) const;
};

class AccountSummaryModel : public ReportTableModel
{
    Q_OBJECT
public:
    using ReportTableModel::ReportTableModel;
    QString tableName() const override { return QStringLiteral("account_summary"); }
};

class ClosedTradeModel : public ReportTableModel
{
    Q_OBJECT
public:
    using ReportTableModel::ReportTableModel;
    QString tableName() const override { return QStringLiteral("closed_trades"); }
};

class OpenPositionModel : public ReportTableModel
{
    Q_OBJECT
public:
    using ReportTableModel::ReportTableModel;
    QString tableName() const override { return QStringLiteral("open_floating_positions"); }
};

class OutstandingOrderModel : public ReportTableModel
{
    Q_OBJECT
public:
    using ReportTableModel::ReportTableModel;
    QString tableName() const override { return QStringLiteral("orders"); }
};
