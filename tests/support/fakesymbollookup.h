#pragma once

// Symbol models for tests of the symbol dialogs, shaped as a broker's: a lookup over a fixed
// list of chart symbols (column 0 the symbol, column 1 the feed) filtered by a contained,
// case-insensitive text, and a subscription list whose check marks stay pending until
// applyChanges(), which answers with finished() as told: at once (the crypto session's way),
// when the test calls finishRequest() (the FXCM session's way), or never.

#include <QObject>
#include <QVector>

#include "marketdata/chartsymbol.h"
#include "marketdata/isymbollookup.h"
#include "marketdata/isymbolsubscription.h"

class QSortFilterProxyModel;
class QStandardItemModel;

class FakeSymbolLookup : public QObject, public cxgui::ISymbolLookup
{
    Q_OBJECT

public:
    FakeSymbolLookup(const QVector<fx::ChartSymbol> &symbols, QObject *parent = nullptr);

    bool isSubscribedOnly() const override { return m_subscribedOnly; }
    void setSubscribedOnly(bool subscribedOnly) override { m_subscribedOnly = subscribedOnly; }
    QAbstractItemModel *model() const override;
    fx::ChartSymbol symbolAt(int row) const override;
    void setFilterString(const QString &text) override;

private:
    QStandardItemModel *m_source;
    QSortFilterProxyModel *m_filter;
    bool m_subscribedOnly = false;
};

class FakeSymbolSubscription : public cxgui::ISymbolSubscription
{
    Q_OBJECT

public:
    enum class Answer { AtOnce, Later, Never };

    FakeSymbolSubscription(const QVector<fx::ChartSymbol> &symbols, Answer answer, QObject *parent = nullptr);

    QAbstractItemModel *model() const override;
    void applyChanges() override;
    bool hasChanges() const override;
    void setFilterString(const QString &text) override;

    int applied() const { return m_applied; }
    // Ends the request applyChanges() started (Answer::Later).
    void finishRequest();
    // Ends it as a broker that refuses the changes: nothing is taken over.
    void refuseRequest(const QString &error);

private:
    QStandardItemModel *m_source;
    QSortFilterProxyModel *m_filter;
    Answer m_answer;
    int m_applied = 0;
};
