/*
 * Restores the window's geometry, panel switches, splitters and drawing colours from an INI file
 * and writes them back under the same keys. Reading starts from the current or built-in defaults,
 * so a missing key changes nothing unexpected. Both methods open and close their groups in step,
 * because QSettings groups nest and a group left open would prefix the keys that follow. The docks
 * read and write their offers table settings through the same QSettings object, between two
 * groups.
 */
#include "mainwindow/orvanemainwindow.h"

// The window's own keys in the application's settings file. The controller keeps other keys
// in the same file and groups, so only these are read or written. Checking an action emits
// its toggled() only on a change, which is why the panels follow the stored values from the
// form's initial check states.

#include <QAction>
#include <QSettings>
#include <QSplitter>

#include "app/facade/iapplicationshell.h"
#include "app/workspace/workspacemodel.h"
#include "chart/drawingtoolsets.h"
#include "mainwindow/mainwindowdocks.h"
#include "mainwindow/orvanemainwindowform.h"

namespace {
// The colour of a stored ARGB value; QColor(QRgb) alone would drop the alpha.
QColor colorFromArgb(uint value)
{
    return QColor::fromRgba(value);
}
} // namespace

// Needs the form, the markets panel, both splitters and the docks to exist, since it uses them
// without a test. The pen and brush pickers may be missing.
void OrvaneMainWindow::readSettings()
{
    // Runs before the stored values are read, so what it sets can still be replaced by them.
    on_actionDefaultColorsTool_triggered();
    QSettings settings(m_state.services.settingsFile(), QSettings::IniFormat);

    settings.beginGroup(QStringLiteral("window"));
    // On a first start the key is missing and the byte array empty; restoreGeometry() then returns
    // false and leaves the window as it is. The splitters' restoreState() below behaves the same
    // way.
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("widgets"));
    m_ui->actionStatusBar->setChecked(settings.value(QStringLiteral("statusBar"), true).toBool());
    if (IApplicationShell *shell = m_state.services.shell)
        shell->setNotificationsEnabled(settings.value(QStringLiteral("notifications"), true).toBool());
    m_ui->actionTables->setChecked(settings.value(QStringLiteral("tables"), false).toBool());
    const bool markets = settings.value(QStringLiteral("markets"), true).toBool();
    m_ui->actionMarkets->setChecked(markets);
    // Set directly as well, because setChecked() emits nothing when the action already has the
    // stored value, and the panel's visibility would then not be brought into line.
    m_markets->setVisible(markets);
    // Inside the group the full key is "widgets/layout/locked", and writeSettings() has to use the
    // same path.
    m_ui->actionLayoutLock->setChecked(settings.value(QStringLiteral("layout/locked"), false).toBool());
    m_marketsSplitter->restoreState(settings.value(QStringLiteral("splitters/markets")).toByteArray());
    m_tablesSplitter->restoreState(settings.value(QStringLiteral("splitters/tables")).toByteArray());
    settings.endGroup();

    m_docks->readOffersTableSettings(settings);

    // The stored stroke and fill are shown in the pickers, which announce nothing.
    settings.beginGroup(QStringLiteral("drawings"));
    // Starts from the current pen, so each missing key falls back to that pen's own value and
    // properties without a key are kept.
    QPen pen = drawingPen();
    // The colour is one unsigned number with alpha in the top byte: 0x80FF0000 is stored as
    // 2164195328 and comes back as half-transparent red. It has to be read with toUInt(), as
    // values above 2147483647 do not fit an int.
    pen.setColor(colorFromArgb(settings.value(QStringLiteral("stroke/color"), pen.color().rgba()).toUInt()));
    pen.setStyle(Qt::PenStyle(settings.value(QStringLiteral("stroke/style"), int(pen.style())).toInt()));
    pen.setWidthF(settings.value(QStringLiteral("stroke/width"), pen.widthF()).toDouble());
    if (PenToolSet *pens = penToolSet())
        pens->setPen(pen);
    QBrush brush = drawingBrush();
    brush.setColor(colorFromArgb(settings.value(QStringLiteral("fill/color"), brush.color().rgba()).toUInt()));
    brush.setStyle(Qt::BrushStyle(settings.value(QStringLiteral("fill/style"), int(brush.style())).toInt()));
    if (BrushToolSet *brushes = brushToolSet())
        brushes->setBrush(brush);
    settings.endGroup();
}

// Mirrors readSettings() key by key; a key changed in one has to be changed in the other. The
// values reach the file at the latest when the local QSettings object is destroyed.
void OrvaneMainWindow::writeSettings()
{
    QSettings settings(m_state.services.settingsFile(), QSettings::IniFormat);

    settings.beginGroup(QStringLiteral("window"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("widgets"));
    settings.setValue(QStringLiteral("statusBar"), m_ui->actionStatusBar->isChecked());
    // Without a shell the stored choice is left untouched and not overwritten with a default.
    if (const IApplicationShell *shell = m_state.services.shell)
        settings.setValue(QStringLiteral("notifications"), shell->notificationsEnabled());
    settings.setValue(QStringLiteral("tables"), m_ui->actionTables->isChecked());
    settings.setValue(QStringLiteral("markets"), m_ui->actionMarkets->isChecked());
    settings.setValue(QStringLiteral("layout/locked"), m_ui->actionLayoutLock->isChecked());
    settings.setValue(QStringLiteral("splitters/markets"), m_marketsSplitter->saveState());
    settings.setValue(QStringLiteral("splitters/tables"), m_tablesSplitter->saveState());
    settings.endGroup();

    m_docks->writeOffersTableSettings(settings);

    settings.beginGroup(QStringLiteral("drawings"));
    const QPen pen = drawingPen();
    const QBrush brush = drawingBrush();
    settings.setValue(QStringLiteral("stroke/color"), uint(pen.color().rgba()));
    settings.setValue(QStringLiteral("stroke/style"), int(pen.style()));
    settings.setValue(QStringLiteral("stroke/width"), pen.widthF());
    settings.setValue(QStringLiteral("fill/color"), uint(brush.color().rgba()));
    settings.setValue(QStringLiteral("fill/style"), int(brush.style()));
    settings.endGroup();

    // Written after the last endGroup(), so the key lies at the root and not under "drawings".
    // With no model or no active workspace the previously stored name stays.
    const QString workspace = workspaceModel() ? workspaceModel()->activeWorkspaceName() : QString();
    if (!workspace.isEmpty())
        settings.setValue(QStringLiteral("workspace/last"), workspace);
}
