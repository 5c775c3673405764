#pragma once

// The panels around the main window's documents: the markets panel beside the sub-window area
// with its quote board, and the price-alert and script pages of the tables dock. The window
// owns one of these and builds its docks through it.

#include <QObject>

class OrvaneMainWindow;
class QSettings;
class QWidget;

class MainWindowDocks : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowDocks(OrvaneMainWindow *window);

    // The markets panel, a child of the markets splitter.
    QWidget *createMarketsPanel();
    // The quote board the panel shows; a symbol the panel drops leaves the feed's watch list.
    void setupMarketsModel();
    // Charts, tickets and the symbol link of the panel go through the window.
    void connectMarketsPanel();
    void readOffersTableSettings(QSettings &settings);
    void writeOffersTableSettings(QSettings &settings);
    void createPriceAlertTable();
    void createScriptConsole();

private:
    OrvaneMainWindow *m_window;
};
