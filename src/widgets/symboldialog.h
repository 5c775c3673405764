#pragma once

// "Symbol Search": the user narrows the active broker's symbols by typing and picks one,
// which leaves the dialog as symbolSelected(). The rows come from the broker widget factory's
// symbol lookup, so one dialog serves every broker type. The factory is kept alive while the
// dialog lives, for the "Add Symbols" button. A symbol the lookup names without a feed leaves
// on the feed the dialog's maker gives (the program's default feed), asked when it leaves.

#include <QDialog>

#include <functional>
#include <memory>

#include "widgets/symboltableform.h"

#include "marketdata/chartsymbol.h"

class IBrokerWidgetFactory;
class QDialogButtonBox;
class QPushButton;

namespace cxgui {
class ISymbolLookup;
}

class SymbolDialog : public QDialog
{
    Q_OBJECT

public:
    SymbolDialog(std::shared_ptr<IBrokerWidgetFactory> factory, QWidget *parent = nullptr);
    ~SymbolDialog() override;

    // Only the symbols the account subscribes to (the order tickets' choice).
    void setSubscribedOnly(bool subscribedOnly);
    // Where a symbol named without a feed is taken; without one such a symbol keeps no feed.
    using DefaultDataFeed = std::function<fx::DataFeed()>;
    void setDefaultDataFeed(DefaultDataFeed defaultDataFeed) { m_defaultDataFeed = std::move(defaultDataFeed); }

    cxgui::ISymbolLookup *lookup() const { return m_lookup; }
    LineEdit *lineEdit() const { return m_form.lineEdit; }
    TableView *tableView() const { return m_form.tableView; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void symbolSelected(fx::ChartSymbol symbol);

private slots:
    void accept() override;
    void setFilterString(const QString &pattern);
    void addSymbols();
    void acceptFirstInstrumentInTable();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    std::shared_ptr<IBrokerWidgetFactory> m_factory;
    DefaultDataFeed m_defaultDataFeed;
    cxgui::ISymbolLookup *m_lookup = nullptr;
    SymbolTableForm m_form;
    QDialogButtonBox *m_buttonBox;
    QPushButton *m_addSymbols;
};
