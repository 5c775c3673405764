#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Uploads one crash dump to the crash collector as a multipart form ("prod", "ver", "guid",
// then the dump as "upload_file_minidump" named "minidump.dmp"). It accepts only a regular
// file ending in ".dmp" that lies in the crash dump folder, and uploads at most once. A
// successful upload deletes the dump; a failed one keeps it and emits error().
class CrashReportSender : public QObject
{
    Q_OBJECT
public:
    CrashReportSender(const QString &productName, const QString &version, const QString &buildId,
                      const QString &dumpPath, QObject *parent = nullptr);
    ~CrashReportSender() override;

    // Where reports go. Empty (the default) means reports are not sent at all.
    static QUrl crashCollectorUrl();
    static void setCrashCollectorUrl(const QUrl &url);

    // Product name, version and build id given, a dump from the dump folder, and a
    // collector to send to.
    bool isValid() const;
    // Whether the dump path names a dump this sender may upload and delete.
    bool hasDump() const;
    // Set by the first upload() and never cleared.
    bool isBusy() const;
    // True once the collector accepted the report.
    bool isUploaded() const;
    QString errorString() const;
    QString dumpPath() const;

    // Deletes the dump without sending it (the user declined); only a dump this sender
    // accepted is ever deleted, and never while it is being uploaded.
    bool discardDump();

public slots:
    void upload();

signals:
    // The upload ended, successfully or not.
    void finished();
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    // The upload failed; emitted before finished().
    void error();

private slots:
    void uploadFinished();

private:
    void fail(const QString &message);

    QNetworkAccessManager *m_manager = nullptr;
    bool m_busy = false;
    bool m_uploaded = false;
    QString m_productName;
    QString m_version;
    QString m_buildId;
    QString m_dumpPath;
    QString m_acceptedDump;   // canonical path; empty when the dump path was refused
    QString m_errorString;
};
