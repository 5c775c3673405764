/*
 * Shows one feed at a time as a filterable list, with a combo box to pick the channel, and opens
 * the link of an activated item. Picking a channel gives its address to the window's own
 * RssFeedData, whose items reach the list through an RssFeedModel and a filter proxy; the feed's
 * title flows back into the channel list and its file. The channel list and its model are made
 * once and shared by the windows. Start-up depends on order: the constructor, then readSettings()
 * for a restored window, then postLaunch() from the event loop.
 */
#include "news/rssfeedreaderwindow.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/facade/appservices.h"
#include "app/network/networkaccessmanager.h"
#include "news/rsschanneldata.h"
#include "news/rsschanneldownloader.h"
#include "news/rsschannelmodel.h"
#include "news/rssfeeddata.h"
#include "news/rssfeedmodel.h"
#include "news/rssitemdelegate.h"
#include "resources/resources.h"

namespace {

// Made by the first window's constructor (sharedChannelModel), so a window finds them there.
RssChannelData *g_channelData = nullptr;
RssChannelModel *g_channelModel = nullptr;

// Holds the function that opens links, the desktop's handler by default. It is returned by
// reference to a static, so setUrlOpener() replaces it for all windows at once.
RssFeedReaderWindow::UrlOpener &urlOpener()
{
    static RssFeedReaderWindow::UrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Web pages only: a mail link would open the mail program with whatever address and text
// the feed chose.
bool isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A relative link has no scheme and "http:" alone has no host; both are refused.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

// A key that types a character: it belongs to the control that has the focus (the channel
// box and the item list search by it), never to a single-key shortcut of the main window.
bool typesText(const QKeyEvent &key)
{
    // Shift is not among the commands, so Shift+A, whose text is "A", counts as typing while
    // Ctrl+V does not. Return does not count either: its text is a carriage return, which is not
    // printable.
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return !(key.modifiers() & commands) && !key.text().isEmpty() && key.text().at(0).isPrint();
}

} // namespace

RssChannelData *RssFeedReaderWindow::sharedChannelData(const AppServices &services)
{
    if (!g_channelData) {
        // Kept for the rest of the process and shared by every news window.
        g_channelData = new RssChannelData;
        RssChannelDownloader *downloader = g_channelData->downloader();
        downloader->setUrl(RssChannelDownloader::urlSetting(services.settingsFile()));
        downloader->setNetworkAccessManager(services.network);
        // Comes last because a new file name queues load(), which ends with a fetch that needs the
        // address and the manager set above.
        g_channelData->setFileName(services.settingsFile(QStringLiteral("feeds.tab")));
    }
    return g_channelData;
}

// Makes the channel data along with the model, so after this one call the rest of the window can
// use both globals without testing them.
RssChannelModel *RssFeedReaderWindow::sharedChannelModel(const AppServices &services)
{
    if (!g_channelModel) {
        g_channelModel = new RssChannelModel;
        g_channelModel->setChannelData(sharedChannelData(services));
    }
    return g_channelModel;
}

// The replacement must be callable, since openUrl() calls it without a test.
void RssFeedReaderWindow::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

// The order of the steps matters: createActions() connects to m_feedData, createToolBars() places
// m_channelBox and the actions and makes m_filterEdit, and the connections below need all of them.
RssFeedReaderWindow::RssFeedReaderWindow(const AppServices &services, QWidget *parent) : QMainWindow(parent)
{
    orvane::initResources();
    setWindowTitle(tr("News Feed"));
    // Made now so that the list file is read before postLaunch shows it.
    sharedChannelModel(services);

    m_feedData = new RssFeedData(this);
    m_feedData->setNetworkAccessManager(services.network);
    m_feedModel = new RssFeedModel(this);
    m_feedModel->setFeedData(m_feedData);
    m_filterModel = new QSortFilterProxyModel(this);
    m_filterModel->setSourceModel(m_feedModel);
    // The filter looks at the item titles only, not at the dates in column 1.
    m_filterModel->setFilterKeyColumn(0);
    m_filterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_listView = new QListView(this);
    m_listView->setModel(m_filterModel);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_delegate = new RssItemDelegate(m_listView);
    m_listView->setItemDelegateForColumn(0, m_delegate);
    m_listView->setAutoFillBackground(true);
    QPalette palette = m_listView->palette();
    // Anything drawn in this list with the palette's link colour looks like ordinary text.
    palette.setColor(QPalette::Link, palette.color(QPalette::Text));
    m_listView->setPalette(palette);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("feedError"));
    // The message is shown as it stands, so markup characters in it are not interpreted.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();

    m_channelBox = new QComboBox(this);
    QSizePolicy boxPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    boxPolicy.setHorizontalStretch(3);
    m_channelBox->setSizePolicy(boxPolicy);

    createActions();
    createToolBars();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_listView);
    setCentralWidget(central);
    setContentsMargins(0, 0, 0, 0);

    connect(m_feedData, &RssFeedData::feedTitleChanged, this, &QWidget::setWindowTitle);
    connect(m_feedData, &RssFeedData::feedTitleChanged, this, &RssFeedReaderWindow::updateUrlTitle);
    connect(m_feedData, &RssFeedData::fetchFailed, this, &RssFeedReaderWindow::showFetchError);
    // An error stays until a feed document has been read or the address changes. An answer that is
    // no RSS document emits no dataFetched and so leaves the message standing.
    connect(m_feedData, &RssFeedData::dataFetched, m_errorLabel, &QWidget::hide);
    connect(m_feedData, &RssFeedData::feedUrlChanged, m_errorLabel, &QWidget::hide);
    connect(m_listView, &QAbstractItemView::activated, this, &RssFeedReaderWindow::openUrl);
    // This fires for any change of the box's index, including the one setModel() causes in
    // postLaunch().
    connect(m_channelBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RssFeedReaderWindow::setCurrentFeed);
    // The typed text is a regular expression: "tea|coffee" keeps the titles that contain either
    // word, and an empty text keeps them all.
    connect(m_filterEdit, &QLineEdit::textChanged, m_filterModel,
            QOverload<const QString &>::of(&QSortFilterProxyModel::setFilterRegExp));
    connect(m_delegate, &QAbstractItemDelegate::sizeHintChanged, m_listView, &QListView::doItemsLayout);

    m_listView->installEventFilter(this);
    m_filterEdit->installEventFilter(this);
    m_channelBox->installEventFilter(this);
    // After the main window had its chance to call readSettings.
    QTimer::singleShot(0, this, &RssFeedReaderWindow::postLaunch);
}

RssFeedReaderWindow::~RssFeedReaderWindow() = default;

void RssFeedReaderWindow::createActions()
{
    m_filterAction = new QAction(tr("Filter"), this);
    m_filterAction->setShortcut(QKeySequence::Find);
    connect(m_filterAction, &QAction::triggered, this, &RssFeedReaderWindow::showFilter);

    // Connected in createToolBars(), because the filter bar it hides does not exist yet.
    m_closeFilterAction = new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), this);

    m_reloadAction = new QAction(tr("Reload Feed"), this);
    m_reloadAction->setShortcut(QKeySequence::Refresh);
    connect(m_reloadAction, &QAction::triggered, m_feedData, &RssFeedData::reload);

    m_showToolbarAction = new QAction(tr("Show Toolbar"), this);
    m_showToolbarAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    m_showToolbarAction->setCheckable(true);
    // Set before the toggled signal is connected, and in step with a toolbar that starts out
    // visible.
    m_showToolbarAction->setChecked(true);

    m_pasteAction = new QAction(tr("Paste Feed Link"), this);
    m_pasteAction->setShortcut(QKeySequence::Paste);
    connect(m_pasteAction, &QAction::triggered, this, &RssFeedReaderWindow::pasteUrl);

    m_removeAction = new QAction(tr("Remove Feed"), this);
    connect(m_removeAction, &QAction::triggered, this, &RssFeedReaderWindow::slotRemoveFeed);

    // Adding the actions to the window puts their shortcuts in its scope and lets ownActionFor()
    // find them in actions(). The remove and close-filter actions have no shortcut and are left
    // out.
    addAction(m_reloadAction);
    addAction(m_filterAction);
    addAction(m_showToolbarAction);
    addAction(m_pasteAction);
}

void RssFeedReaderWindow::createToolBars()
{
    m_newsBar = new QToolBar(tr("News"), this);
    m_newsBar->setObjectName(QStringLiteral("News"));
    m_newsBar->addWidget(m_channelBox);
    auto *menu = new QMenu(this);
    menu->addAction(m_reloadAction);
    menu->addAction(m_filterAction);
    menu->addSeparator();
    menu->addAction(m_pasteAction);
    menu->addAction(m_removeAction);
    menu->addSeparator();
    menu->addAction(m_showToolbarAction);
    auto *flyout = new QToolButton(this);
    flyout->setIcon(QIcon(QStringLiteral(":/icons/toolbar_flyout.svg")));
    flyout->setMenu(menu);
    flyout->setPopupMode(QToolButton::InstantPopup);
    m_newsBar->addWidget(flyout);
    addToolBar(m_newsBar);
    connect(m_showToolbarAction, &QAction::toggled, m_newsBar, &QWidget::setVisible);

    m_filterBar = new QToolBar(tr("Filter"), this);
    m_filterBar->setObjectName(QStringLiteral("Filter"));
    m_filterBar->setMovable(false);
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setClearButtonEnabled(true);
    QSizePolicy editPolicy = m_filterEdit->sizePolicy();
    editPolicy.setHorizontalStretch(1);
    m_filterEdit->setSizePolicy(editPolicy);
    m_filterEdit->setPlaceholderText(
        tr("Keyword filter (%1)").arg(m_filterAction->shortcut().toString(QKeySequence::NativeText)));
    m_filterBar->addAction(m_closeFilterAction);
    m_filterBar->addWidget(m_filterEdit);
    addToolBar(Qt::BottomToolBarArea, m_filterBar);
    m_filterBar->hide();
    connect(m_closeFilterAction, &QAction::triggered, m_filterBar, &QWidget::hide);
}

void RssFeedReaderWindow::postLaunch()
{
    // The model is set only now because setModel() selects the first channel, which runs
    // setCurrentFeed(). In the constructor that would fetch the first channel before
    // readSettings() could name the restored feed.
    m_channelBox->setModel(g_channelModel);
    m_channelBox->setModelColumn(0);
    // setModel has selected the first channel, if any. A restored feed with no channel
    // listed at all is added now rather than waiting for a channel that may never come.
    if (m_restoring && m_channelBox->count() == 0)
        setCurrentFeed(-1);
}

// In a restore the feed data already has the address and the box is moved to match it; otherwise
// the box leads and the feed data follows. Both ways end in fetch(), since setting an address
// requests nothing by itself.
void RssFeedReaderWindow::setCurrentFeed(int row)
{
    if (m_restoring) {
        // Cleared before addItem() below: an empty box may select the row added to it and enter
        // this slot again, and that call must take the ordinary branch.
        m_restoring = false;
        const QString url = m_feedData->url().toString();
        int found = -1;
        // Stops at the first match, so of two channels with the same address the upper one is
        // selected.
        for (int i = 0; i < m_channelBox->count() && found < 0; ++i) {
            if (m_channelBox->model()->index(i, 0).data(RssChannelModel::UrlRole).toString() == url)
                found = i;
        }
        if (found < 0)
            found = g_channelData->addItem(m_feedData->url());
        // Without the blocker the new index would call this slot again and fetch the feed a second
        // time.
        const QSignalBlocker blocker(m_channelBox);
        m_channelBox->setCurrentIndex(found);
    } else {
        // The box reports -1 when no channel is left to select; the feed shown last then stays.
        if (row < 0)
            return;
        m_feedData->setUrl(m_channelBox->model()->index(row, 0).data(RssChannelModel::UrlRole).toString());
    }
    m_feedData->fetch();
}

// Replaces the channel's title in the shared list with the one the feed gives itself, so a channel
// added under its bare address gets a readable name in every window.
void RssFeedReaderWindow::updateUrlTitle(const QString &title)
{
    const int row = m_channelBox->currentIndex();
    if (row < 0)
        return;
    QAbstractItemModel *model = m_channelBox->model();
    const QModelIndex index = model->index(row, 0);
    // Changing the address clears the feed's title, so the first reading reports it again even
    // when the list has it already. Stopping here spares a rewrite of the file each time a channel
    // is picked.
    if (index.data(RssChannelModel::TitleRole).toString() == title)
        return;
    model->setData(index, title, RssChannelModel::TitleRole);
    g_channelData->save();
}

// Adds the clipboard's address as a channel and switches to it. The file is not written here:
// updateUrlTitle() saves the list once the feed's title arrives and differs from the address that
// stands in for it.
void RssFeedReaderWindow::pasteUrl()
{
    const QUrl url(QGuiApplication::clipboard()->text().trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.isEmpty())
        return;
    const int row = g_channelData->addItem(url);
    // Selecting the new row runs setCurrentFeed(), which sets the address and fetches the feed.
    m_channelBox->setCurrentIndex(row);
}

void RssFeedReaderWindow::slotRemoveFeed()
{
    const int row = m_channelBox->currentIndex();
    if (row < 0)
        return;
    // The box shows the shared model directly, without a proxy, so its index is also the row in
    // the channel data.
    g_channelData->removeItem(row);
    g_channelData->save();
}

void RssFeedReaderWindow::showFilter()
{
    m_filterBar->show();
    m_filterEdit->setFocus();
}

void RssFeedReaderWindow::openUrl(const QModelIndex &index)
{
    // The index belongs to the filter proxy, which passes the role on to the feed model, so no
    // mapping is needed. The link is trimmed because a feed may put line breaks around it.
    const QUrl url(index.data(RssFeedModel::LinkRole).toString().trimmed(), QUrl::TolerantMode);
    // A feed is outside input: its links must not start other handlers of the desktop.
    if (isOpenableLink(url))
        urlOpener()(url);
}

void RssFeedReaderWindow::showFetchError(const QString &error)
{
    m_errorLabel->setText(error);
    m_errorLabel->show();
}

// Finds the enabled action of this window whose shortcut is exactly the pressed key, or null. Only
// actions added with addAction() are searched.
QAction *RssFeedReaderWindow::ownActionFor(const QKeyEvent &key) const
{
    // Modifiers and key are joined into one number as QKeySequence expects, so Ctrl+F becomes the
    // control bit together with Key_F. The keypad flag is removed first, or a key of the number
    // pad would not match its shortcut.
    const QKeySequence pressed(int(key.modifiers() & ~Qt::KeypadModifier) | key.key());
    const QList<QAction *> own = actions();
    for (QAction *action : own) {
        if (!action->isEnabled())
            continue;
        // An action can have several shortcuts, as the standard ones for Find or Refresh do on
        // some platforms, so each is tried.
        for (const QKeySequence &shortcut : action->shortcuts()) {
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return action;
        }
    }
    return nullptr;
}

bool RssFeedReaderWindow::event(QEvent *event)
{
    // The window sits in a pane of the main window, whose tool letters and chart Paste are
    // shortcuts of the whole main window: with both Pastes in scope Qt runs neither. An
    // override no control of this window claimed arrives here; claiming it sends the key
    // to the focused control, and this window's own shortcuts are run from the key press.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Typed characters are claimed only to keep them from the main window; they are left to
        // the focused control, as ownActionFor() finds no action for them in keyPressEvent().
        if (typesText(*key) || ownActionFor(*key)) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::event(event);
}

// Gets the keys that the focused control did not use and runs the action whose shortcut event()
// claimed. Since the claim stops Qt from running the shortcut itself, the action would not run
// without this.
void RssFeedReaderWindow::keyPressEvent(QKeyEvent *event)
{
    if (QAction *action = ownActionFor(*event)) {
        action->trigger();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Sees the events of the list, the filter editor and the channel box before they do. Returning
// true keeps an event from its control, which happens only for a shortcut pressed in the channel
// box.
bool RssFeedReaderWindow::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_channelBox && event->type() == QEvent::KeyPress) {
        // The channel box takes any key with text as a search, Ctrl+V among them.
        if (QAction *action = ownActionFor(*static_cast<QKeyEvent *>(event))) {
            // The event ends here, so the box does not also search for the key and the action does
            // not run again from keyPressEvent().
            action->trigger();
            return true;
        }
    } else if (object == m_listView && event->type() == QEvent::Resize) {
        // Item heights follow the width.
        QTimer::singleShot(0, m_listView, &QListView::doItemsLayout);
    } else if (object == m_filterEdit && event->type() == QEvent::KeyPress) {
        // Escape without modifiers closes the filter bar. The editor still receives the key,
        // because this branch does not return true.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            m_closeFilterAction->trigger();
    }
    return QMainWindow::eventFilter(object, event);
}

// Writes the feed's address, the geometry and the toolbar state into one INI file: the path "ws"
// and the prefix "a" give "ws/a.feed". readSettings() and readWindowSettings() read the same keys.
void RssFeedReaderWindow::writeToWorkspace(const QString &workspacePath, const QString &prefix)
{
    QSettings settings(QStringLiteral("%1/%2.feed").arg(workspacePath, prefix), QSettings::IniFormat);
    settings.setValue(QStringLiteral("feed/url"), m_feedData->url());
    // Inside a pane the parent is the frame that is moved and sized, so its geometry is the one to
    // keep; a window without a parent uses its own. readWindowSettings() has to choose the same
    // way.
    const QWidget *frame = parentWidget() ? parentWidget() : this;
    settings.setValue(QStringLiteral("window/pos"), frame->pos());
    settings.setValue(QStringLiteral("window/size"), frame->size());
    settings.setValue(QStringLiteral("toolbar"), m_showToolbarAction->isChecked());
    settings.sync();
}

void RssFeedReaderWindow::writeToWorkspace(const QString &workspacePath)
{
    writeToWorkspace(workspacePath, QString());
}

// Has to run before the event loop reaches postLaunch(), which looks at m_restoring. The address
// is only stored here; setCurrentFeed() fetches it later.
void RssFeedReaderWindow::readSettings(QSettings &settings)
{
    m_feedData->setUrl(settings.value(QStringLiteral("feed/url")).toString());
    // setUrl() ignores an invalid address, so settings without a usable one leave a new window
    // with none, and it starts on the first channel of the list.
    if (m_feedData->url().isValid() && !m_feedData->url().isEmpty())
        m_restoring = true;
    const bool toolbar = settings.value(QStringLiteral("toolbar"), true).toBool();
    // Set directly because setChecked() emits toggled only on a change, and the action is already
    // checked when the saved value is true.
    m_newsBar->setVisible(toolbar);
    m_showToolbarAction->setChecked(toolbar);
}

void RssFeedReaderWindow::readWindowSettings(QSettings &settings)
{
    // Without saved values the frame goes to the top left corner at the smallest size, 250 by 100.
    QWidget *frame = parentWidget() ? parentWidget() : this;
    frame->move(settings.value(QStringLiteral("window/pos"), QPoint(0, 0)).toPoint());
    frame->resize(settings.value(QStringLiteral("window/size"), minimumSizeHint()).toSize());
}

QSize RssFeedReaderWindow::sizeHint() const
{
    return QSize(400, 400);
}

// Also the size readWindowSettings() falls back on when none was saved.
QSize RssFeedReaderWindow::minimumSizeHint() const
{
    return QSize(250, 100);
}
