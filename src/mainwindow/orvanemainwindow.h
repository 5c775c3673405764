#pragma once

// Stand-in: the main window. Menus, documents and workspaces come with the main window's own
// work; for now it shows the application log and offers what the application controller and
// the program entry call on it: the static names, the log setters, the broker login and the
// application-wide colour scheme. It deletes itself when closed, so the controller's guarded
// window list drops it and its destructor only deletes windows still open.

#include <QMainWindow>
#include <QSharedPointer>
#include <QString>

#include "core/chartcolorscheme.h"

class QForexConnect;

namespace kestal {
class Log;
class LogItemModel;
class LogViewWidget;
} // namespace kestal

class OrvaneMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit OrvaneMainWindow(QForexConnect *forexConnect, QWidget *parent = nullptr);
    ~OrvaneMainWindow() override;

    void setLog(QSharedPointer<kestal::Log> log);
    QSharedPointer<kestal::Log> log() const { return m_log; }
    void setLogModel(kestal::LogItemModel *model);

    QForexConnect *forexConnect() const { return m_forexConnect; }

    // Process-wide names used in window and dialog titles; empty until the controller sets them.
    static void setProductName(const QString &name);
    static QString productName();
    static void setApplicationTitle(const QString &title);
    static QString applicationTitle();

    // A copy of the application-wide current scheme, which the application controller keeps.
    static ChartColorScheme colorScheme();

public slots:
    // Opens the broker login through the application's broker widget factory.
    void loginFirst();

private:
    QForexConnect *m_forexConnect;
    QSharedPointer<kestal::Log> m_log;
    kestal::LogViewWidget *m_logView;
};
