#pragma once

// The in-memory application log: a two-column table (time, text) that grows until it is
// cleared, and the handler that feeds it from the logging front end.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "core/log.h"

namespace kestal {

class ILogItemModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ILogItemModel(QObject *parent = nullptr);
    ~ILogItemModel() override;

    virtual QSharedPointer<ILogHandler> handler() const = 0;

public slots:
    virtual void appendRow(kestal::LogLevel level, QDateTime dt, QString requestId, QString message) = 0;
    virtual void appendRow2(kestal::LogLevel level, QDateTime dt, kestal::RequestStatus status,
                            QString requestId, QString message) = 0;
    virtual void clearLog() = 0;
};

class LogItemModel;

// Stamps each record with the current UTC time and appends it to the model. Records written
// on another thread are posted to the model's thread, so the model is only ever touched
// where it lives; records written after the model is gone are dropped.
class PrivateItemModelLogHandler : public ILogHandler
{
public:
    explicit PrivateItemModelLogHandler(LogItemModel *model);

    void log(LogLevel level, const QString &message) override;
    void log(LogLevel level, const QString &requestId, const QString &message) override;
    void log(LogLevel level, RequestStatus status, const QString &requestId,
             const QString &message) override;

private:
    QPointer<LogItemModel> m_model;
};

class LogItemModel : public ILogItemModel
{
    Q_OBJECT

public:
    // The role that gives a whole record as one line of text.
    static constexpr int LineRole = Qt::UserRole + 1;

    explicit LogItemModel(QObject *parent = nullptr);
    ~LogItemModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QSharedPointer<ILogHandler> handler() const override;

public slots:
    void appendRow(kestal::LogLevel level, QDateTime dt, QString requestId, QString message) override;
    void appendRow2(kestal::LogLevel level, QDateTime dt, kestal::RequestStatus status,
                    QString requestId, QString message) override;
    void clearLog() override;

private:
    struct Row
    {
        QDateTime time;
        QString requestId;
        QString message;
        LogLevel level = LogLevel::Info;
        RequestStatus status = RequestStatus::None;
    };

    QString timeText(const Row &row) const;
    static QString messageText(const Row &row);

    QVector<Row> m_rows;
    QSharedPointer<PrivateItemModelLogHandler> m_handler;
    QString m_timeFormat;
};

} // namespace kestal
