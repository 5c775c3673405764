#pragma once

// The "Price Alert" dialog: creates an alert, or edits one row of the alert model. Saving an
// edited alert replaces its row by a new record with the same id at the top of the table, so
// it starts waiting again. The symbol list is that of the data source the program was built
// for; the level boxes take the chosen symbol's price step and decimals.

#include <QDialog>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include "app/facade/appservices.h"

namespace fx {
struct ChartSymbol;
}

class ITradingSession;
class PriceAlertModel;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class PriceAlertDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QModelIndex currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)

public:
    // The services give the alert model, the price history's symbol attributes and, when the
    // session's rows name their own symbols (capabilities), that session's symbol table.
    PriceAlertDialog(const AppServices &services, ITradingSession *brokerFacade, QWidget *parent = nullptr);

    QModelIndex currentIndex() const { return m_currentIndex; }
    QString selectedSymbol() const;

    QCheckBox *enabledBox() const { return m_enabled; }
    QComboBox *symbolBox() const { return m_symbol; }
    QComboBox *y1Box() const { return m_y1; }
    QComboBox *conditionBox() const { return m_condition; }
    QDoubleSpinBox *y2Box() const { return m_y2; }
    QDoubleSpinBox *y3Box() const { return m_y3; }
    QSpinBox *repeatBox() const { return m_repeat; }
    QPlainTextEdit *commentBox() const { return m_comment; }
    QPushButton *deleteButton() const { return m_deleteButton; }

signals:
    void currentIndexChanged(QModelIndex);

public slots:
    void setCurrentIndex(QModelIndex index);
    void accept() override;

private slots:
    void onCurrentIndexChanged();
    void onSymbolChanged();
    void onDeleteClicked();

private:
    void buildForm();
    void fillSymbolList();
    int findSymbolEntry(const fx::ChartSymbol &symbol) const;
    // The chart symbol of a list entry when the session's rows carry theirs; else empty.
    fx::ChartSymbol entrySymbol(int entry) const;
    PriceAlertModel *alertModel() const;

    const AppServices m_services;
    ITradingSession *m_brokerFacade;
    QCheckBox *m_enabled = nullptr;
    QComboBox *m_symbol = nullptr;
    QComboBox *m_y1 = nullptr;
    QComboBox *m_condition = nullptr;
    QDoubleSpinBox *m_y2 = nullptr;
    QDoubleSpinBox *m_y3 = nullptr;
    QSpinBox *m_repeat = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPersistentModelIndex m_currentIndex;
    QString m_dataFeed;
    QString m_editedSymbol;
    // The session whose rows name symbol and feed, when the list is its table; else null and
    // the entries are instruments of m_dataFeed.
    QPointer<ITradingSession> m_rowSession;
};
