#include "mainwindow/orvanemainwindow.h"

#include <QIcon>

#include "app/log/logitemmodel.h"
#include "app/log/logviewwidget.h"
#include "app/facade/appcore.h"

namespace {
QString &storedProductName()
{
    static QString name;
    return name;
}

QString &storedApplicationTitle()
{
    static QString title;
    return title;
}
} // namespace

OrvaneMainWindow::OrvaneMainWindow(QForexConnect *forexConnect, QWidget *parent)
    : QMainWindow(parent), m_forexConnect(forexConnect)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(applicationTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/orvane.png")));
    m_logView = new kestal::LogViewWidget(this);
    setCentralWidget(m_logView);
    resize(1024, 640);
}

OrvaneMainWindow::~OrvaneMainWindow() = default;

void OrvaneMainWindow::setLog(QSharedPointer<kestal::Log> log)
{
    m_log = std::move(log);
}

void OrvaneMainWindow::setLogModel(kestal::LogItemModel *model)
{
    m_logView->setModel(model);
}

void OrvaneMainWindow::setProductName(const QString &name)
{
    storedProductName() = name;
}

QString OrvaneMainWindow::productName()
{
    return storedProductName();
}

void OrvaneMainWindow::setApplicationTitle(const QString &title)
{
    storedApplicationTitle() = title;
}

QString OrvaneMainWindow::applicationTitle()
{
    return storedApplicationTitle();
}

ChartColorScheme OrvaneMainWindow::colorScheme()
{
    return AppCore::currentColorScheme();
}

void OrvaneMainWindow::loginFirst()
{
    if (const BrokerWidgetFactoryPtr factory = AppCore::brokerWidgetFactory())
        factory->showLoginDialog(this);
}
