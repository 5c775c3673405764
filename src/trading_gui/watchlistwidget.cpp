/*
 * Shows the broker's offers in a table filtered to the symbols of one named list, and keeps that
 * list in a file of the list folder. The entries live in memory and the current file name beside
 * them; an edit changes the entries, rebuilds the row filter and, with autosave on, writes the
 * file. Choosing a list, or a change of its file on disk, reads the entries back the same way. The
 * folder is listed in the background, so a chosen name waits until the selector can show it. The
 * table gets its model when the broker tables have loaded; from then on its current row and the
 * linked symbol follow each other.
 */
#include "trading_gui/watchlistwidget.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appservices.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "core/clock.h"
#include "core/widgetstatecheck.h"
#include "core/inifilecheck.h"
#include "marketdata/symbollist.h"
#include "trading_gui/watchlistfile.h"
#include "widgets/inputedit.h"
#include "widgets/linksymbol.h"
#include "widgets/linksymbolcombobox.h"
#include "widgets/styleditemdelegate.h"
#include "widgets/tableview.h"

namespace {

// Both numbers are model columns, not positions on screen, so they stay right when the user drags
// columns around.
const int kInstrumentColumn = 1;
const int kPercentChangeColumn = 24;
// Offer fields nobody reads in a quote list: never shown, not even from the header menu.
const int kAlwaysHidden[] = {0, 2, 7, 9, 10, 13, 16, 17, 18, 20};
const char kDefaultList[] = "Pellin";

bool isAlwaysHidden(int column)
{
    for (int hidden : kAlwaysHidden) {
        if (hidden == column)
            return true;
    }
    return false;
}

} // namespace

WatchListWidget::WatchListWidget(const AppServices &services, QForexConnect *facade, QWidget *parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_rowFilter(new QSortFilterProxyModel(this))
    , m_table(new TableView(this))
    , m_listFolder(services.settingsPath(QStringLiteral("watchlists")))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // This only starts the listing. The entries arrive later, through rowsInserted and
    // directoryLoaded.
    m_rootIndex = m_fileModel->setRootPath(m_listFolder);
    m_listSelector = new QComboBox(this);
    m_listSelector->setObjectName(QStringLiteral("listSelector"));
    QSizePolicy selectorPolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    selectorPolicy.setHorizontalStretch(1);
    m_listSelector->setSizePolicy(selectorPolicy);
    m_listSelector->setModel(m_fileModel);
    // Without the root index the selector would list the top of the file system instead of the
    // list folder.
    m_listSelector->setRootModelIndex(m_rootIndex);
    connect(m_listSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WatchListWidget::loadWatchlist);
    // Connected after the selector's own handler, which picks the first entry of an empty
    // selector: a list chosen before the folder was listed then takes its place unloaded.
    connect(m_fileModel, &QAbstractItemModel::rowsInserted, this, &WatchListWidget::selectPendingList);
    // A waiting choice goes first; the first entry is picked only when the selector still shows
    // nothing. From here on loadWatchlist accepts each pick of the selector.
    connect(m_fileModel, &QFileSystemModel::directoryLoaded, this, [this] {
        m_folderListed = true;
        selectPendingList();
        if (m_listSelector->currentIndex() < 0 && m_listSelector->count() > 0)
            m_listSelector->setCurrentIndex(0);
    });
    if (QFileInfo(m_listFolder).isDir()) {
        // Before the listing has arrived there is no row 0 and this selects nothing; the
        // directoryLoaded handler then makes the pick.
        m_listSelector->setCurrentIndex(0);
    } else {
        // No folder to list: start the default list so the window has something to show.
        m_symbols << QStringLiteral("EUR/USD");
        if (writeListFile(m_listFolder, QString::fromLatin1(kDefaultList)))
            setList(QString::fromLatin1(kDefaultList));
        applyListFilter();
    }

    // The order matters: the toolbar's menu takes the actions, and the toolbar takes the selector
    // created above.
    buildActions();
    buildToolbar();
    layout->addWidget(m_toolBar);
    buildTable();
    layout->addWidget(m_table);
    setAcceptDrops(true);

    m_rowFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_rowFilter->setFilterKeyColumn(kInstrumentColumn);

    setWindowTitle();

    if (m_facade) {
        // The tables may have loaded before this window was opened. The signal for that load is
        // past, so its handler is called directly; later loads come through the connection.
        if (m_facade->isTablesLoaded())
            tabledLoaded();
        connect(m_facade, &QForexConnect::updateSessionStatusChanged, this, &WatchListWidget::sessionStatusChanged);
        connect(m_facade, &QForexConnect::tablesLoaded, this, &WatchListWidget::tabledLoaded);
    }

    connect(m_showToolbar, &QAction::toggled, m_toolBar, &QWidget::setVisible);
    connect(m_new, &QAction::triggered, this, &WatchListWidget::showNewListEdit);
    connect(m_save, &QAction::triggered, this, &WatchListWidget::saveList);
    connect(m_saveAs, &QAction::triggered, this, &WatchListWidget::showSaveAsEdit);
    connect(m_rename, &QAction::triggered, this, &WatchListWidget::showRenameEdit);
    connect(m_duplicate, &QAction::triggered, this, &WatchListWidget::duplicateList);
    connect(m_remove, &QAction::triggered, this, &WatchListWidget::removeList);
    connect(m_table->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &WatchListWidget::showHorizontalHeaderContextMenu);

    buildInputArea();
    layout->addWidget(m_inputArea);

    connect(&m_fileWatcher, &QFileSystemWatcher::fileChanged, this, &WatchListWidget::slotFileChanged);
}

void WatchListWidget::buildActions()
{
    // The actions belong to this widget, so they outlive the menu that shows them and keep their
    // checked state for autosave and the workspace file.
    const auto make = [this](const char *name, const QString &text) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    m_showToolbar = make("actionShowToolbar", tr("Show Toolbar"));
    m_showToolbar->setCheckable(true);
    m_showToolbar->setChecked(true);
    m_showToolbar->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    // On the window itself, so the shortcut still works while the toolbar is hidden.
    addAction(m_showToolbar);
    m_autosave = make("actionAutosave", tr("Autosave"));
    m_autosave->setCheckable(true);
    m_autosave->setChecked(true);
    m_new = make("actionNew", tr("New"));
    m_save = make("actionSave", tr("Save"));
    m_saveAs = make("actionSaveAs", tr("Save As"));
    m_rename = make("actionRename", tr("Rename"));
    m_duplicate = make("actionDuplicate", tr("Duplicate"));
    m_remove = make("actionRemove", tr("Remove"));
}

void WatchListWidget::buildToolbar()
{
    auto *menu = new QMenu(this);
    menu->addActions({m_new, m_save, m_saveAs});
    menu->addSeparator();
    menu->addActions({m_rename, m_duplicate});
    menu->addSeparator();
    menu->addAction(m_remove);
    menu->addSeparator();
    menu->addActions({m_autosave, m_showToolbar});
    auto *menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("menuButton"));
    menuButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_flyout.svg")));
    menuButton->setMenu(menu);
    menuButton->setPopupMode(QToolButton::InstantPopup);

    m_linkCombo = new LinkSymbolComboBox(this);
    m_linkCombo->setSizePolicy(m_linkCombo->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    connect(m_linkCombo->linkSymbol(), &LinkSymbol::activate, this, &WatchListWidget::setInstrument);

    // An empty widget that takes up spare width, so the menu button stands at the far end of the
    // toolbar.
    auto *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_toolBar = new QToolBar(this);
    m_toolBar->addWidget(m_linkCombo);
    m_toolBar->addWidget(m_listSelector);
    m_toolBar->addWidget(spacer);
    m_toolBar->addWidget(menuButton);
}

void WatchListWidget::buildTable()
{
    m_table->setAlternatingRowColors(true);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(kInstrumentColumn, Qt::AscendingOrder);
    // Holds only until the offers arrive; setupOffersModel then switches to widths the user can
    // change.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->setDragEnabled(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionsMovable(true);
    // The header reports a right click through customContextMenuRequested only under this policy;
    // the constructor connects that signal to the column menu.
    m_table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setItemDelegateForColumn(kPercentChangeColumn, new PercentItemDelegate(m_table));
}

// Makes one page of the input area, which must exist already. Closing a page hides the whole area,
// as only one page is shown at a time.
InputEdit *WatchListWidget::addInputRow(const char *objectName, const QString &label)
{
    auto *row = new InputEdit(m_inputArea);
    row->setObjectName(QLatin1String(objectName));
    row->setLabelText(label);
    connect(row, &InputEdit::signalClose, m_inputArea, &QWidget::hide);
    m_inputArea->addWidget(row);
    return row;
}

void WatchListWidget::buildInputArea()
{
    m_inputArea = new QStackedWidget(this);
    m_inputArea->setObjectName(QStringLiteral("inputArea"));
    m_newListEdit = addInputRow("newListEdit", tr("New List Name"));
    connect(m_newListEdit, QOverload<QString>::of(&InputEdit::accepted), this, &WatchListWidget::newList);
    m_saveAsEdit = addInputRow("saveAsEdit", tr("Save List As"));
    connect(m_saveAsEdit, QOverload<QString>::of(&InputEdit::accepted), this, &WatchListWidget::saveListAs);
    m_renameEdit = addInputRow("renameEdit", tr("Rename List"));
    connect(m_renameEdit, QOverload<QString>::of(&InputEdit::accepted), this, &WatchListWidget::renameList);
    m_addSymbolsEdit = addInputRow("addSymbolsEdit", tr("Add Symbols"));
    m_addSymbolsEdit->setToolTip(tr("Enter a separated list of symbols to add to this watchlist"));
    connect(m_addSymbolsEdit, QOverload<QString>::of(&InputEdit::accepted), this,
            &WatchListWidget::addSymbolsFromUserInput);
    // Stays hidden until showInputRow brings up one of the pages.
    m_inputArea->hide();
}

QSize WatchListWidget::sizeHint() const
{
    return QSize(500, 400);
}

LinkSymbol *WatchListWidget::linkSymbol() const
{
    return m_linkCombo->linkSymbol();
}

QString WatchListWidget::pathOf(const QString &name) const
{
    return watchlist::listPath(m_listFolder, name);
}

// ---- lists and files ----

bool WatchListWidget::writeListFile(const QString &folder, const QString &name)
{
    if (!watchlist::writeListFile(watchlist::listPath(folder, name), m_symbols))
        return false;
    // Written through a rename, so the file on disk is a new one: watching the name again
    // follows the new file (the watch of the old one ended with it).
    const QString written = name; // name may be m_fileName itself
    if (written == m_fileName)
        m_fileWatcher.removePath(pathOf(written));
    // Reached only after a successful write, so a failed one leaves the current file name and its
    // watch as they were.
    setFilename(written);
    return true;
}

// Makes the named file the current list. The entries are read into a local list first, so a bad
// name or an unreadable file leaves the shown list, its name and its filter untouched. A file
// without entries ends up holding the placeholder in memory.
void WatchListWidget::loadList(const QString &name)
{
    if (!watchlist::isValidListName(name))
        return;
    QStringList symbols;
    if (!watchlist::readListFile(pathOf(name), &symbols))
        return;
    setFilename(name);
    m_symbols = symbols;
    setList(name);
    applyListFilter();
    setWindowTitle();
}

// Changes the current file and moves the watch along with it: the old path is dropped before the
// new one is added. An empty name leaves no current file and nothing watched.
void WatchListWidget::setFilename(const QString &name)
{
    const QString next = name; // name may be m_fileName itself
    if (!m_fileName.isEmpty())
        m_fileWatcher.removePath(pathOf(m_fileName));
    if (!next.isEmpty())
        m_fileWatcher.addPath(pathOf(next));
    m_fileName = next;
}

// Makes the name the current one without reading or writing entries; callers see to those
// themselves. If the file model does not know the file yet, the selector follows later, when
// selectPendingList is called again.
void WatchListWidget::setList(const QString &name)
{
    m_pendingSelection = name;
    selectPendingList();
    setFilename(name);
}

void WatchListWidget::selectPendingList()
{
    if (m_pendingSelection.isEmpty())
        return;
    // A file just written or renamed may not be in the model yet. The name then keeps waiting, and
    // the next rowsInserted or directoryLoaded tries again.
    const QModelIndex entry = m_fileModel->index(pathOf(m_pendingSelection));
    if (!entry.isValid() || entry.parent() != QModelIndex(m_rootIndex))
        return;
    // Without the blocker the selector would call loadWatchlist, and the file would be read again
    // over the entries in memory.
    const QSignalBlocker blocker(m_listSelector);
    m_listSelector->setCurrentIndex(entry.row());
    m_pendingSelection.clear();
    // The title names the selector's entry.
    setWindowTitle();
}

void WatchListWidget::loadWatchlist(int row)
{
    // The selector's own pick of its first entry must not replace a list chosen before the
    // folder was listed.
    if (!m_folderListed && !m_pendingSelection.isEmpty())
        return;
    // The selector reports -1 when it has no current entry; the list on screen then stays.
    if (row < 0)
        return;
    loadList(m_fileModel->index(row, 0, m_rootIndex).data(QFileSystemModel::FileNameRole).toString());
}

// Runs for changes made by other programs and may also run for this window's own saves; reading
// those back gives the entries just written.
void WatchListWidget::slotFileChanged()
{
    // Another program's save may also have replaced the file: watch the name again.
    if (!m_fileName.isEmpty() && !m_fileWatcher.files().contains(pathOf(m_fileName))
        && QFileInfo::exists(pathOf(m_fileName)))
        m_fileWatcher.addPath(pathOf(m_fileName));
    // If the file was deleted it cannot be read, and loadList leaves the entries on screen.
    loadList(m_fileName);
}

// Called after symbols are added, removed or dropped. With no current file the edit stays in
// memory only.
void WatchListWidget::autosave()
{
    if (m_autosave->isChecked() && !m_fileName.isEmpty())
        writeListFile(m_listFolder, m_fileName);
}

void WatchListWidget::newList(const QString &name)
{
    if (!watchlist::isValidListName(name))
        return;
    // The previous list stays as it was when the new file cannot be written.
    const QStringList previous = m_symbols;
    // The filter step puts the placeholder into the emptied list, so the new file holds that one
    // entry rather than nothing.
    m_symbols.clear();
    applyListFilter();
    if (writeListFile(m_listFolder, name)) {
        setList(name);
        setWindowTitle();
    } else {
        m_symbols = previous;
        applyListFilter();
    }
}

void WatchListWidget::saveList()
{
    if (!m_fileName.isEmpty())
        writeListFile(m_listFolder, m_fileName);
}

void WatchListWidget::saveListAs(const QString &name)
{
    if (!watchlist::isValidListName(name))
        return;
    setFilename(name);
    if (writeListFile(m_listFolder, name))
        setList(name);
}

void WatchListWidget::renameList(const QString &newName)
{
    if (!watchlist::isValidListName(newName) || m_fileName.isEmpty())
        return;
    // A rename never replaces another list.
    if (QFileInfo::exists(pathOf(newName)))
        return;
    // Only the file's name changes, not its contents. setList then moves the watch and the
    // selector to the new name.
    if (QFile::rename(pathOf(m_fileName), pathOf(newName)))
        setList(newName);
}

// Copies the file on disk, not the entries in memory, and makes the copy the current list.
void WatchListWidget::duplicateList()
{
    if (m_fileName.isEmpty())
        return;
    QString name;
    do {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(cxdata::Clock::instance()->currentMSecsSinceEpoch());
        // The stamp has no colons, which some file systems refuse in names: a copy made at
        // 14:25:30.123 ends in "142530.123". If that name is taken, the loop reads the clock
        // again.
        name = QStringLiteral("%1 from %2").arg(m_fileName, now.toString(QStringLiteral("yyyy-MM-dd hhmmss.zzz")));
    } while (QFileInfo::exists(pathOf(name)));
    // QFile::copy never overwrites an existing file.
    if (QFile::copy(pathOf(m_fileName), pathOf(name)))
        setList(name);
}

void WatchListWidget::removeList()
{
    if (m_fileName.isEmpty())
        return;
    const QModelIndex entry = m_fileModel->index(pathOf(m_fileName));
    // The model removes a file it knows; one it has not listed yet is deleted directly.
    const bool removed = entry.isValid() ? m_fileModel->remove(entry) : QFile::remove(pathOf(m_fileName));
    // With the name cleared, autosave and Save have no file to write, so the removed list is not
    // created again.
    if (removed)
        setFilename(QString());
}

// ---- symbols ----

void WatchListWidget::applyListFilter()
{
    // An empty list would become an empty pattern, and that shows every offer. The placeholder
    // matches no instrument, so an empty list shows an empty table.
    if (m_symbols.isEmpty())
        m_symbols << watchlist::placeholder();
    setRowFilter();
}

void WatchListWidget::setRowFilter()
{
    // Entries match anywhere in the instrument: EUR/USD and JPY give "EUR/USD|JPY", which keeps
    // EUR/USD and also USD/JPY and EUR/JPY.
    QRegularExpression expression(watchlist::filterPattern(m_symbols), QRegularExpression::CaseInsensitiveOption);
    // An entry that is no valid expression hides every row; an expression that never matches
    // does that without a warning for every row tested.
    if (!expression.isValid())
        expression.setPattern(QStringLiteral("(?!)"));
    m_rowFilter->setFilterRegularExpression(expression);
}

void WatchListWidget::addSymbolsFromUserInput(const QString &userInput)
{
    bool appended = false;
    for (const QString &part : watchlist::splitUserInput(userInput)) {
        // The check runs against the growing list, so typing "eur/usd, EUR/USD" adds only the
        // first of the two.
        if (watchlist::containsSymbol(m_symbols, part))
            continue;
        m_symbols << part;
        appended = true;
    }
    // Input that brings nothing new neither rebuilds the filter nor touches the file.
    if (!appended)
        return;
    applyListFilter();
    autosave();
}

void WatchListWidget::slotRemoveSelectedSymbols()
{
    // Without regard to case, as entries are added and matched: an entry typed in lower case
    // goes with its row.
    for (const QString &symbol : selectedSymbols()) {
        // Runs from the end so that a removal does not shift the entries still to be checked.
        // Whole entries are compared: the row EUR/USD removes "eur/usd", while an entry "EUR"
        // stays and still matches that row.
        for (int i = m_symbols.size() - 1; i >= 0; --i) {
            if (m_symbols.at(i).compare(symbol, Qt::CaseInsensitive) == 0)
                m_symbols.removeAt(i);
        }
    }
    if (m_symbols.isEmpty())
        m_symbols << watchlist::placeholder();
    setRowFilter();
    autosave();
}

// The instruments of the selected rows, from top to bottom as the table shows them. The remove,
// chart and ticket commands all work from this list.
QStringList WatchListWidget::selectedSymbols() const
{
    QStringList symbols;
    // The table has no selection model until it has been given the offers.
    if (!m_table->selectionModel())
        return symbols;
    QModelIndexList rows = m_table->selectionModel()->selectedRows(kInstrumentColumn);
    // selectedRows() promises no order, so the rows are sorted by their position in the table.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : qAsConst(rows))
        symbols << index.data().toString();
    return symbols;
}

void WatchListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers the drop only if the drag was accepted here; drags without plain text are turned
    // away.
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void WatchListWidget::dropEvent(QDropEvent *event)
{
    for (const QString &line : fx::splitLines(event->mimeData()->text())) {
        // The first field of a line is its symbol and the rest is ignored, so a dropped table row
        // "EUR/USD", tab, "1.0850" adds EUR/USD alone.
        const QStringList fields = fx::splitSymbolList(line);
        if (fields.isEmpty())
            continue;
        if (watchlist::containsSymbol(m_symbols, fields.first()))
            continue;
        m_symbols << fields.first();
        // The drop is accepted only once a line has added a symbol; a drop of known symbols
        // changes nothing in the list.
        event->acceptProposedAction();
        applyListFilter();
    }
    autosave();
}

// ---- menus ----

void WatchListWidget::slotNewChartSubWindow()
{
    emit showChartForSymbolsRequested(selectedSymbols());
}

void WatchListWidget::slotNewTicketSubWindow()
{
    emit showTicketsForSymbolsRequested(selectedSymbols());
}

void WatchListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The event's own position is relative to this widget, while indexAt() wants the table's
    // viewport, so the way goes through global coordinates.
    const QPoint pos = m_table->viewport()->mapFromGlobal(event->globalPos());
    const QModelIndex index = m_rowFilter->mapToSource(m_table->indexAt(pos));
    QMenu menu(this);
    // The index only decides whether the row commands are offered. The commands themselves act on
    // the selected rows.
    if (index.isValid()) {
        menu.addAction(tr("Remove"), this, &WatchListWidget::slotRemoveSelectedSymbols);
        menu.addSeparator();
        menu.addAction(tr("Show Chart"), this, &WatchListWidget::slotNewChartSubWindow);
        menu.addAction(tr("Show Ticket"), this, &WatchListWidget::slotNewTicketSubWindow);
        menu.addSeparator();
    }
    menu.addAction(tr("Add Symbols..."), this, &WatchListWidget::showAddSymbolsEdit);
    // Comes after the last entry is added, so that the whole menu is there to work on.
    AutoAltKeyAccelerator::assign(&menu);
    menu.exec(event->globalPos());
}

void WatchListWidget::showHorizontalHeaderContextMenu(const QPoint &pos)
{
    QAbstractItemModel *model = m_table->model();
    if (!model)
        return;
    QMenu menu(this);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (isAlwaysHidden(column))
            continue;
        QAction *action = menu.addAction(model->headerData(column, Qt::Horizontal).toString());
        // The column travels with the action: skipped columns make the entry's place in the menu
        // differ from the column's number.
        action->setData(column);
        action->setCheckable(true);
        // Set before the connection below, so that filling the menu does not run
        // slotSetColumnHidden.
        action->setChecked(!m_table->isColumnHidden(column));
        connect(action, &QAction::toggled, this, &WatchListWidget::slotSetColumnHidden);
    }
    menu.exec(m_table->horizontalHeader()->mapToGlobal(pos));
}

void WatchListWidget::slotSetColumnHidden(bool checked)
{
    // The sender is known only while a signal is being handled; a direct call finds no action and
    // changes nothing.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // A checked entry means a shown column, hence the negation.
    m_table->setColumnHidden(action->data().toInt(), !checked);
}

void WatchListWidget::hideColumns()
{
    for (int column : kAlwaysHidden)
        m_table->setColumnHidden(column, true);
}

// The page is chosen before the area appears, so the previous one does not show first. The focus
// comes last, when the edit is visible and can take it at once.
void WatchListWidget::showInputRow(InputEdit *row)
{
    m_inputArea->setCurrentWidget(row);
    m_inputArea->show();
    row->lineEdit()->setFocus();
}

void WatchListWidget::showNewListEdit()
{
    showInputRow(m_newListEdit);
}

void WatchListWidget::showSaveAsEdit()
{
    m_saveAsEdit->setText(m_fileName);
    showInputRow(m_saveAsEdit);
}

void WatchListWidget::showRenameEdit()
{
    m_renameEdit->setText(m_fileName);
    showInputRow(m_renameEdit);
}

void WatchListWidget::showAddSymbolsEdit()
{
    // Clears what was typed last time; Save As and Rename start from the current name instead.
    m_addSymbolsEdit->setText(QString());
    showInputRow(m_addSymbolsEdit);
}

// ---- the offers and the link ----

void WatchListWidget::setupOffersModel()
{
    m_rowFilter->setSourceModel(m_facade->offerModel());
    m_table->setModel(m_rowFilter);
    m_table->setSortingEnabled(true);
    // The same call in buildTable ran without a model; this one sorts the actual offers.
    m_table->sortByColumn(kInstrumentColumn, Qt::AscendingOrder);
    // Keeps filter and order up to date as the offers change, not just when the filter is set.
    m_rowFilter->setDynamicSortFilter(true);

    hideColumns();
    // The columns are hidden again after each reset of the offers. The unique connection keeps
    // repeated table loads from adding further calls.
    connect(m_facade->offerModel(), &QAbstractItemModel::modelReset, this, &WatchListWidget::hideColumns,
            Qt::UniqueConnection);

    QHeaderView *header = m_table->horizontalHeader();
    // Must come before the widths below: under ResizeToContents the header sets the widths itself
    // and setColumnWidth would not hold.
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_table->resizeColumnsToContents();
    // The width comes from a sample with three places before the point and four after, not from
    // the current prices, so the columns keep still while digits change.
    const int priceWidth = QFontMetrics(m_table->font()).horizontalAdvance(QStringLiteral("mmm.mmmm"));
    for (int column : {3, 4, 5, 6})
        m_table->setColumnWidth(column, priceWidth);

    // moveSection() takes positions on screen, and each move shifts other columns, so the current
    // position is looked up right before each move.
    header->moveSection(header->visualIndex(OfferTableProxyModel::Change), 5);
    header->moveSection(header->visualIndex(OfferTableProxyModel::PercentChange), 6);
    header->moveSection(header->visualIndex(OfferTableProxyModel::Open), 7);
}

void WatchListWidget::tabledLoaded()
{
    // The table has a selection model only after it has a model, so this must run before the
    // connection below.
    setupOffersModel();
    // One connection, however often the tables load again.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &WatchListWidget::slotSetInstrument, Qt::UniqueConnection);
}

void WatchListWidget::slotSetInstrument(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The current cell may be in any column; the symbol is read from the instrument column of the
    // same row.
    const QString symbol = index.sibling(index.row(), kInstrumentColumn).data().toString();
    linkSymbol()->setSymbol(fx::ChartSymbol(symbol, fx::DataFeed(QStringLiteral("FXCM"))));
}

// The way back from slotSetInstrument: a symbol arriving over the link selects its row. Symbols of
// another data feed, or arriving before the table has its model, are ignored.
void WatchListWidget::setInstrument(fx::ChartSymbol symbol)
{
    if (symbol.dataFeed != fx::DataFeed(QStringLiteral("FXCM")) || !m_facade || !m_table->model())
        return;
    const QModelIndex source = m_facade->offerTableModel()->findRowByInstrument(symbol.symbol);
    // An offer the current list filters out has no row here; the index is then invalid and the
    // current row stays.
    const QModelIndex shown = m_rowFilter->mapFromSource(source);
    // A real change of row passes through slotSetInstrument to the link once more. Setting the
    // same row again emits no currentRowChanged, so the round ends there.
    if (shown.isValid())
        m_table->setCurrentIndex(shown);
}

// A given text is shown as it stands until the next call without one. Otherwise the title names
// the list, as in "Watchlist - Pellin", with "(Offline)" added while no connected facade is there.
// QWidget's method is named in full because the overloads here hide it.
void WatchListWidget::setWindowTitle(const QString &text)
{
    if (!text.isEmpty()) {
        QWidget::setWindowTitle(text);
        return;
    }
    if (m_facade && m_facade->isConnected())
        QWidget::setWindowTitle(QStringLiteral("%1 - %2").arg(tr("Watchlist"), m_listSelector->currentText()));
    else
        QWidget::setWindowTitle(
            QStringLiteral("%1 - %2 (%3)").arg(tr("Watchlist"), m_listSelector->currentText(), tr("Offline")));
}

void WatchListWidget::setWindowTitle()
{
    setWindowTitle(QString());
}

void WatchListWidget::sessionStatusChanged(cxdata::session::SessionState)
{
    // The passed state is not needed: the title asks the facade whether it is connected.
    setWindowTitle();
}

// ---- workspace ----

void WatchListWidget::readSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("watchlist"));
    // A missing entry gives an empty name, which loadList rejects, so the current list stays. If
    // the folder is not listed yet, the loaded name waits for the selector.
    loadList(settings.value(QStringLiteral("filename")).toString());
    bool isNumber = false;
    // A missing or non-numeric value leaves the link on the channel it has.
    const int channel = settings.value(QStringLiteral("symbolLink")).toInt(&isNumber);
    if (isNumber)
        linkSymbol()->setChannel(channel);
    // The workspace file may come from someone else: a state claiming more columns than its
    // bytes hold is left alone rather than handed to Qt (see core/widgetstatecheck.h).
    const QByteArray columns = settings.value(QStringLiteral("columns")).toByteArray();
    if (cxdata::headerStateIsSound(columns))
        m_table->horizontalHeader()->restoreState(columns);
    settings.endGroup();
    // Read after the group has ended: these two settings lie at the top level, where
    // writeToWorkspace puts them.
    const bool toolbar = settings.value(QStringLiteral("toolbar"), true).toBool();
    // Set directly as well, because the action emits toggled() only when its state changes.
    m_toolBar->setVisible(toolbar);
    m_showToolbar->setChecked(toolbar);
    m_autosave->setChecked(settings.value(QStringLiteral("autosave"), true).toBool());
}

void WatchListWidget::readWindowSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("window"));
    // Position and size belong to the widget that holds this one; without a parent nothing is
    // moved.
    if (QWidget *window = parentWidget()) {
        window->move(settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint());
        window->resize(settings.value(QStringLiteral("size"), QSize(640, 480)).toSize());
    }
    settings.endGroup();
}

bool WatchListWidget::readWorkspaceFile(const QString &path)
{
    // Checked before QSettings opens the file. When the check fails, the window keeps its present
    // state.
    if (!cxdata::iniFileIsSound(path))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    readSettings(settings);
    readWindowSettings(settings);
    return true;
}

void WatchListWidget::writeToWorkspace(const QString &workspacePath, const QString &prefix)
{
    // The prefix names the file, so windows saved to one workspace folder need different prefixes:
    // "a" gives "a.watchlist", and an empty one ".watchlist".
    QSettings settings(QStringLiteral("%1/%2.watchlist").arg(workspacePath, prefix), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("watchlist"));
    // Only the list's name is stored. Its symbols stay in the list file, which readSettings loads
    // by that name.
    settings.setValue(QStringLiteral("filename"), m_fileName);
    settings.setValue(QStringLiteral("symbolLink"), linkSymbol()->channel());
    // The header state covers the order, widths and hiding of the columns as well as the sort
    // column.
    settings.setValue(QStringLiteral("columns"), m_table->horizontalHeader()->saveState());
    settings.endGroup();
    settings.beginGroup(QStringLiteral("window"));
    const QWidget *window = parentWidget() ? parentWidget() : this;
    settings.setValue(QStringLiteral("pos"), window->pos());
    settings.setValue(QStringLiteral("size"), window->size());
    settings.endGroup();
    // The action is asked rather than the toolbar, since isVisible() is also false while the
    // window around the toolbar is hidden.
    settings.setValue(QStringLiteral("toolbar"), m_showToolbar->isChecked());
    settings.setValue(QStringLiteral("autosave"), m_autosave->isChecked());
}

void WatchListWidget::writeToWorkspace(const QString &workspacePath)
{
    writeToWorkspace(workspacePath, QString());
}
