#pragma once

// Fetches an account statement from its report URL, or opens a statement file, and has it
// parsed on the global thread pool. The parse task's results come back through the four
// private slots and leave as this object's signals, always on the GUI thread. Progress and
// the outcome are reported only as short status texts; the report URL is account-specific
// and never written to the log or a status text.

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include "reports/reportcells.h"

class QNetworkAccessManager;
class QNetworkReply;
class ReportParseTarget;

class ReportAnalyticDownloader : public QObject
{
    Q_OBJECT

public:
    explicit ReportAnalyticDownloader(QObject *parent = nullptr);
    ~ReportAnalyticDownloader() override;

    // Not owned; until one is set load() and reload() do nothing.
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    QNetworkAccessManager *networkAccessManager() const;

public slots:
    void load(QString url);
    void loadFile(QString filename);
    void reload();

signals:
    void statusUpdate(QString s);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void parameters(QHash<QString, QString>);
    void finishedTable(QString, QList<QHash<QString, QVariant>>, QList<QHash<QString, QString>>);
    void tablesLoaded();

private slots:
    void slotStatusUpdate(QString message);
    void slotParameters(StringCell parameters0);
    void slotFinishedTable(QString table, QList<VariantCell> data, QList<StringCell> headerData);
    void slotTablesLoaded();
    void replyFinished();
    void slotDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    void startParse(class QIODevice *input);
    void discardReply();

    QPointer<QNetworkAccessManager> m_manager;
    QNetworkReply *m_reply = nullptr;
    QString m_url;
    QSharedPointer<ReportParseTarget> m_parseTarget;
};
