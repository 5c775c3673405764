#include "mainwindow/orvanemainwindow.h"

// The window's own keys in the application's settings file. The controller keeps other keys
// in the same file and groups, so only these are read or written. Checking an action emits
// its toggled() only on a change, which is why the panels follow the stored values from the
// form's initial check states.

#include <QAction>
#include <QSettings>
#include <QSplitter>

#include "app/facade/appcore.h"
#include "app/workspace/workspacemodel.h"
#include "mainwindow/mainwindowdocks.h"
#include "mainwindow/orvanemainwindowform.h"

namespace {
// The colour of a stored ARGB value; QColor(QRgb) alone would drop the alpha.
QColor colorFromArgb(uint value)
{
    return QColor::fromRgba(value);
}
} // namespace

void OrvaneMainWindow::readSettings()
{
    on_actionDefaultColorsTool_triggered();
    QSettings settings(AppCore::settingsFile(), QSettings::IniFormat);

    settings.beginGroup(QStringLiteral("window"));
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("widgets"));
    m_ui->actionStatusBar->setChecked(settings.value(QStringLiteral("statusBar"), true).toBool());
    AppCore::setNotificationsEnabled(settings.value(QStringLiteral("notifications"), true).toBool());
    m_ui->actionTables->setChecked(settings.value(QStringLiteral("tables"), false).toBool());
    const bool markets = settings.value(QStringLiteral("markets"), true).toBool();
    m_ui->actionMarkets->setChecked(markets);
    m_markets->setVisible(markets);
    m_ui->actionLayoutLock->setChecked(settings.value(QStringLiteral("layout/locked"), false).toBool());
    m_marketsSplitter->restoreState(settings.value(QStringLiteral("splitters/markets")).toByteArray());
    m_tablesSplitter->restoreState(settings.value(QStringLiteral("splitters/tables")).toByteArray());
    settings.endGroup();

    m_docks->readOffersTableSettings(settings);

    settings.beginGroup(QStringLiteral("drawings"));
    QColor stroke = colorFromArgb(settings.value(QStringLiteral("stroke/color"), m_drawingPen.color().rgba()).toUInt());
    m_drawingPen.setColor(stroke);
    m_drawingPen.setStyle(Qt::PenStyle(settings.value(QStringLiteral("stroke/style"), int(m_drawingPen.style())).toInt()));
    m_drawingPen.setWidthF(settings.value(QStringLiteral("stroke/width"), m_drawingPen.widthF()).toDouble());
    m_drawingBrush.setColor(
        colorFromArgb(settings.value(QStringLiteral("fill/color"), m_drawingBrush.color().rgba()).toUInt()));
    m_drawingBrush.setStyle(
        Qt::BrushStyle(settings.value(QStringLiteral("fill/style"), int(m_drawingBrush.style())).toInt()));
    settings.endGroup();
}

void OrvaneMainWindow::writeSettings()
{
    QSettings settings(AppCore::settingsFile(), QSettings::IniFormat);

    settings.beginGroup(QStringLiteral("window"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("widgets"));
    settings.setValue(QStringLiteral("statusBar"), m_ui->actionStatusBar->isChecked());
    settings.setValue(QStringLiteral("notifications"), AppCore::isNotificationsEnabled());
    settings.setValue(QStringLiteral("tables"), m_ui->actionTables->isChecked());
    settings.setValue(QStringLiteral("markets"), m_ui->actionMarkets->isChecked());
    settings.setValue(QStringLiteral("layout/locked"), m_ui->actionLayoutLock->isChecked());
    settings.setValue(QStringLiteral("splitters/markets"), m_marketsSplitter->saveState());
    settings.setValue(QStringLiteral("splitters/tables"), m_tablesSplitter->saveState());
    settings.endGroup();

    m_docks->writeOffersTableSettings(settings);

    settings.beginGroup(QStringLiteral("drawings"));
    settings.setValue(QStringLiteral("stroke/color"), uint(m_drawingPen.color().rgba()));
    settings.setValue(QStringLiteral("stroke/style"), int(m_drawingPen.style()));
    settings.setValue(QStringLiteral("stroke/width"), m_drawingPen.widthF());
    settings.setValue(QStringLiteral("fill/color"), uint(m_drawingBrush.color().rgba()));
    settings.setValue(QStringLiteral("fill/style"), int(m_drawingBrush.style()));
    settings.endGroup();

    const QString workspace = workspaceModel() ? workspaceModel()->activeWorkspaceName() : QString();
    if (!workspace.isEmpty())
        settings.setValue(QStringLiteral("workspace/last"), workspace);
}
