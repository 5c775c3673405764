#pragma once

// The application object of a script engine, the global "Orvane". It gives scripts a plain
// debug(text) function whose text reaches the window that runs the script.
//
// The order object and the broker's table objects that scripts trade through are not part of
// the program yet; until they are, an engine holds "Orvane" and debug only, and a script that
// uses "Order" or a table fails with the engine's reference error.

#include <QObject>
#include <QPointer>
#include <QString>

#include "marketdata/marketdatatypes.h"

class QJSEngine;

class ScriptOrvaneObject : public QObject
{
    Q_OBJECT

public:
    // The engine becomes the parent: the object lives exactly as long as its engine.
    ScriptOrvaneObject(QJSEngine *engine, QObject *forexConnect);

    Q_INVOKABLE void debug(QString msg);

signals:
    void scriptOutput(QString);

private slots:
    void sessionStatusChanged(cxdata::session::SessionState status);
    void tablesLoaded();

private:
    QJSEngine *m_engine;
    QPointer<QObject> m_forexConnect;
};
