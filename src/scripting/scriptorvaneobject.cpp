#include "scripting/scriptorvaneobject.h"

#include <QJSEngine>

ScriptOrvaneObject::ScriptOrvaneObject(QJSEngine *engine, QObject *forexConnect)
    : QObject(engine), m_engine(engine), m_forexConnect(forexConnect)
{
    if (forexConnect) {
        connect(forexConnect, SIGNAL(updateSessionStatusChanged(cxdata::session::SessionState)), this,
                SLOT(sessionStatusChanged(cxdata::session::SessionState)));
        connect(forexConnect, SIGNAL(tablesLoaded()), this, SLOT(tablesLoaded()));
    }
    engine->evaluate(QStringLiteral("function debug(text){ return Orvane.debug(text); }"), QString(), 1);
}

void ScriptOrvaneObject::debug(QString msg)
{
    emit scriptOutput(msg);
}

void ScriptOrvaneObject::sessionStatusChanged(cxdata::session::SessionState)
{
}

void ScriptOrvaneObject::tablesLoaded()
{
    // The order and table objects come with the broker's trading requests.
}
