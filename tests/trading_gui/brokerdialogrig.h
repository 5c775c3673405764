#pragma once

// What the broker dialog tests share: a configuration folder of their own for every test
// (settings and saved logins), handed to the dialogs as their services, and a broker facade
// whose session runs on a scripted backend the test can reach.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSharedPointer>
#include <QTemporaryDir>

#include <memory>

#include "app/facade/appservices.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/sessionclient.h"
#include "platform/forexconnect/scriptedbackend.h"
#include "support/recordinglog.h"

// A named child of a dialog's form; a missing one ends the test run at once.
template <class T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

struct BrokerDialogRig
{
    QTemporaryDir config;
    o2gstandin::ScriptedBackend *backend = nullptr;
    QSharedPointer<RecordingLogHandler> records;
    std::unique_ptr<QForexConnect> facade;
    AppServices services;

    BrokerDialogRig()
    {
        services.settingsFolder = config.path();
        o2gstandin::setBackendFactory([this] {
            auto made = std::make_unique<o2gstandin::ScriptedBackend>();
            backend = made.get();
            return made;
        });
        facade = std::make_unique<QForexConnect>(recordingLog(&records));
        o2gstandin::setBackendFactory(nullptr);
    }
    ~BrokerDialogRig()
    {
        facade.reset();
    }

    QString stored(const QByteArray &password) const
    {
        return QString::fromLatin1(facade->client()->encryptPassword(password));
    }
    QByteArray plain(const QString &stored) const { return facade->client()->decryptPassword(stored.toLatin1()); }

    // Every file of the configuration folder that holds the bytes.
    QStringList filesHolding(const QByteArray &bytes) const
    {
        QStringList holding;
        QDirIterator it(config.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
                holding << file.fileName();
        }
        return holding;
    }
};
