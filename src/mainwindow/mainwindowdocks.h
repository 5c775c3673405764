#pragma once

// The panels around the main window's documents: the markets panel beside the sub-window area
// with its quote board, and the price-alert and script pages of the tables dock. The window
// owns one of these and builds its docks through it; the pages are the window's tables dock's,
// handed in to be filled, and the panel's requests are the window's to answer.

#include <QObject>

class BestBidOfferTableModel;
class OfferWidget;
class QSettings;
class QWidget;
struct MainWindowState;

class MainWindowDocks : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowDocks(MainWindowState &state, QObject *parent = nullptr);

    // The markets panel, a child of the markets splitter.
    QWidget *createMarketsPanel(QWidget *splitter);
    OfferWidget *marketsPanel() const { return m_offerWidget; }
    // The quote board the panel shows; a symbol the panel drops leaves the feed's watch list.
    void setupMarketsModel();
    // The panel's board, which the quote bar quotes from; null before the model is set up.
    BestBidOfferTableModel *quoteBoard() const;
    void readOffersTableSettings(QSettings &settings);
    void writeOffersTableSettings(QSettings &settings);
    void createPriceAlertTable(QWidget *page);
    void createScriptConsole(QWidget *page);

private:
    MainWindowState &m_state;
    OfferWidget *m_offerWidget = nullptr;
};
