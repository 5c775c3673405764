#pragma once

// A watch list document: a named list of broker symbols shown as live rows of the broker's
// offers, with the list chosen from the files of the per-user folder "watchlists". The rows
// are the offers model filtered by the list's entries (regular expressions matched
// case-insensitively in the instrument), so quotes move as the session updates its offers.
// Symbols are added by typing or dropping text and removed from the selection; lists are
// created, saved, saved under another name, renamed, duplicated and deleted from the toolbar's
// menu. The window's own state goes into the workspace as a "*.watchlist" file.

#include <QFileSystemWatcher>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QWidget>

#include "app/facade/appservices.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"

class InputEdit;
class LinkSymbol;
class LinkSymbolComboBox;
class QAction;
class QComboBox;
class QFileSystemModel;
class QForexConnect;
class QSettings;
class QSortFilterProxyModel;
class QStackedWidget;
class QToolBar;
class TableView;

class WatchListWidget : public QWidget
{
    Q_OBJECT

public:
    // The parent is the workspace sub-window that holds the window.
    // The lists live in "watchlists" of the services' configuration folder.
    WatchListWidget(const AppServices &services, QForexConnect *facade, QWidget *parent);

    QSize sizeHint() const override;
    LinkSymbol *linkSymbol() const;

    void readSettings(QSettings &settings);
    void readWindowSettings(QSettings &settings);
    // Restores the window from a "*.watchlist" file unless Qt's reader could not read it
    // safely (the file may come from someone else); false then, and nothing is read.
    bool readWorkspaceFile(const QString &path);

    // The list as it stands, the current list's file name and the folder of the lists.
    QStringList symbols() const { return m_symbols; }
    QString fileName() const { return m_fileName; }
    QString listFolder() const { return m_listFolder; }
    TableView *tableView() const { return m_table; }
    QSortFilterProxyModel *rowFilter() const { return m_rowFilter; }
    QComboBox *listSelector() const { return m_listSelector; }

signals:
    void showChartForSymbolsRequested(QStringList symbols);
    void showTicketsForSymbolsRequested(QStringList symbols);

public slots:
    void setWindowTitle(const QString &text);
    void setWindowTitle();
    void loadWatchlist(int row);
    void sessionStatusChanged(cxdata::session::SessionState status);
    void tabledLoaded();
    void writeToWorkspace(const QString &workspacePath, const QString &prefix);
    void writeToWorkspace(const QString &workspacePath);

private slots:
    void hideColumns();
    void showRenameEdit();
    void showNewListEdit();
    void showSaveAsEdit();
    void showAddSymbolsEdit();
    void slotSetInstrument(const QModelIndex &index);
    void setInstrument(fx::ChartSymbol symbol);
    void setList(const QString &name);
    void setFilename(const QString &name);
    void slotFileChanged();
    void autosave();
    void slotRemoveSelectedSymbols();
    void addSymbolsFromUserInput(const QString &userInput);
    void newList(const QString &name);
    void saveList();
    void saveListAs(const QString &name);
    void renameList(const QString &newName);
    void duplicateList();
    void removeList();
    void slotNewChartSubWindow();
    void slotNewTicketSubWindow();
    void showHorizontalHeaderContextMenu(const QPoint &pos);
    void slotSetColumnHidden(bool checked);
    void selectPendingList();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildActions();
    void buildToolbar();
    void buildTable();
    void buildInputArea();
    InputEdit *addInputRow(const char *objectName, const QString &label);
    void showInputRow(InputEdit *row);
    void loadList(const QString &name);
    bool writeListFile(const QString &folder, const QString &name);
    void applyListFilter();
    void setRowFilter();
    void setupOffersModel();
    QStringList selectedSymbols() const;
    QString pathOf(const QString &name) const;

    QForexConnect *m_facade;
    QSortFilterProxyModel *m_rowFilter;
    TableView *m_table;
    QComboBox *m_listSelector = nullptr;
    QFileSystemModel *m_fileModel = nullptr;
    QPersistentModelIndex m_rootIndex;
    QString m_listFolder;
    LinkSymbolComboBox *m_linkCombo = nullptr;
    QStringList m_symbols;
    QString m_fileName;
    QFileSystemWatcher m_fileWatcher;
    QToolBar *m_toolBar = nullptr;
    QStackedWidget *m_inputArea = nullptr;
    InputEdit *m_newListEdit = nullptr;
    InputEdit *m_saveAsEdit = nullptr;
    InputEdit *m_renameEdit = nullptr;
    InputEdit *m_addSymbolsEdit = nullptr;
    QAction *m_showToolbar = nullptr;
    QAction *m_autosave = nullptr;
    QAction *m_new = nullptr;
    QAction *m_save = nullptr;
    QAction *m_saveAs = nullptr;
    QAction *m_rename = nullptr;
    QAction *m_duplicate = nullptr;
    QAction *m_remove = nullptr;
    // A list chosen before the file model listed it: the selector shows it once listed.
    QString m_pendingSelection;
    bool m_folderListed = false;
};
