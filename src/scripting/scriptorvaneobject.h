#pragma once

// The application object of a script engine, the global "Orvane". It gives scripts a plain
// debug(text) function whose text reaches the window that runs the script, and once the
// broker's tables are loaded it installs the order object "Order" and the seven table globals
// ("AccountTable", "ClosedTradeTable", "MessageTable", "OfferTable", "OrderTable",
// "SummaryTable", "TradeTable") in the same engine; every later load installs them again.
//
// Every engine that runs user code gets the same globals: its creator calls
// installApplicationGlobals rather than building the object by hand.
//
// The engine's orders are its own: what the broker answers later to one of them (a refusal, a
// stop or limit rejected after the broker took the order) comes out as orderNotice, for the
// console or sheet that ran the script to say.

#include <QObject>
#include <QPointer>
#include <QString>

#include "marketdata/marketdatatypes.h"
#include "scripting/scriptorderobject.h"

class QForexConnect;
class QJSEngine;
class SentOrders;

class ScriptOrvaneObject : public QObject
{
    Q_OBJECT

public:
    // The engine becomes the parent: the object lives exactly as long as its engine. Without
    // orders the engine gets the tables but never "Order" (a study's engine, whose code runs on
    // every tick). Every "Order" it installs asks orderGate (when given) before each request.
    ScriptOrvaneObject(QJSEngine *engine, QObject *forexConnect, bool withOrders = true,
                       ScriptOrderGate orderGate = {});

signals:
    void scriptOutput(QString);
    // "Market order Buy 1000 EUR/USD refused by the broker: <text>" (the log's words), or
    // "The broker rejected the stop of trade ...".
    void orderNotice(QString text);

private slots:
    void sessionStatusChanged(cxdata::session::SessionState status);
    void tablesLoaded();

public:
    Q_INVOKABLE void debug(QString msg);

private:
    void installGlobals();

    QJSEngine *m_engine;
    QPointer<QForexConnect> m_forexConnect;
    bool m_withOrders = true;
    ScriptOrderGate m_orderGate;
    SentOrders *m_sentOrders = nullptr;
};

// Makes the application object for the engine and sets it as the global "Orvane" (with the
// debug prelude, and "Order" and the tables as soon as they are loaded). forexConnect may be
// null: the engine then has "Orvane" and debug only. The object belongs to the engine.
ScriptOrvaneObject *installApplicationGlobals(QJSEngine *engine, QObject *forexConnect, bool withOrders = true,
                                              ScriptOrderGate orderGate = {});
