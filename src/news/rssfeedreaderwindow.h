#pragma once

// "News Feed": a document window over one feed of the shared channel list. The channel
// combo box picks the feed, the list shows its items (the selected one with its
// description), a keyword filter narrows them, and activating an item opens its link in
// the web browser. The window is saved in a workspace as a "<prefix>.feed" file.

#include <QMainWindow>
#include <QUrl>

#include <functional>

struct AppServices;
class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QSettings;
class QSortFilterProxyModel;
class QToolBar;
class RssChannelData;
class RssChannelModel;
class RssFeedData;
class RssFeedModel;
class RssItemDelegate;

class RssFeedReaderWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Feeds are fetched through the services' network manager; the first window makes the
    // shared channel list from its services.
    explicit RssFeedReaderWindow(const AppServices &services, QWidget *parent = nullptr);
    ~RssFeedReaderWindow() override;

    // The channel list of the process, made on the first call from the services handed in
    // then: "feeds.tab" in their configuration folder, the default list from the setting
    // "news/channelListUrl" of its "config.ini", fetched through their network manager.
    // Later calls return that list.
    static RssChannelData *sharedChannelData(const AppServices &services);
    static RssChannelModel *sharedChannelModel(const AppServices &services);

    // How links are opened (the desktop's handler unless replaced); it is only ever given
    // http and https addresses.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

    void readSettings(QSettings &settings);
    void readWindowSettings(QSettings &settings);

    RssFeedData *feedData() const { return m_feedData; }
    QListView *listView() const { return m_listView; }
    QComboBox *channelBox() const { return m_channelBox; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void writeToWorkspace(const QString &workspacePath, const QString &prefix);
    void writeToWorkspace(const QString &workspacePath);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void openUrl(const QModelIndex &index);
    void setCurrentFeed(int row);
    void showFilter();
    void pasteUrl();
    void updateUrlTitle(const QString &title);
    void slotRemoveFeed();
    void postLaunch();
    void showFetchError(const QString &error);

private:
    void createActions();
    void createToolBars();
    QAction *ownActionFor(const QKeyEvent &key) const;

    RssFeedData *m_feedData = nullptr;
    RssFeedModel *m_feedModel = nullptr;
    QSortFilterProxyModel *m_filterModel = nullptr;
    QListView *m_listView = nullptr;
    RssItemDelegate *m_delegate = nullptr;
    QComboBox *m_channelBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    QToolBar *m_newsBar = nullptr;
    QToolBar *m_filterBar = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    QAction *m_filterAction = nullptr;
    QAction *m_closeFilterAction = nullptr;
    QAction *m_reloadAction = nullptr;
    QAction *m_showToolbarAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_removeAction = nullptr;
    bool m_restoring = false;
};
