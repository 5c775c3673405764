#pragma once

// The search of the crypto symbol dialogs. A text ending in ":" lists one exchange; any other
// text finds symbols by prefix (also with their separators left out, so "btcu" finds
// BTC-USD), descriptions by the start of a word, and aliases. The text is taken as a regular
// expression on purpose, so that a user can type one.

#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QString>

namespace rp {

class RpSymbolFilterTableModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit RpSymbolFilterTableModel(QObject *parent = nullptr);
    ~RpSymbolFilterTableModel() override;

    void setFilterString(const QString &text);
    QString filterString() const { return m_filterText; }
    bool isSubscribedOnly() const { return m_subscribedOnly; }
    void setSubscribedOnly(bool subscribedOnly);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool prefixMatches(const QString &text) const;

    bool m_subscribedOnly = false;
    QString m_filterText;
    QRegularExpression m_prefixPattern;
    QRegularExpression m_wordPattern;
    QRegularExpression m_separators;
    bool m_exchangeMode = false;
    // The prefix pattern over a whole alias; rebuilt with it.
    QRegularExpression m_wholeAliasPattern;
    // The exchange in exchange mode, upper-cased, without the colon.
    QString m_exchange;
};

} // namespace rp
