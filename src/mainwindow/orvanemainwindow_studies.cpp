/*
 * Passes study, indicator and script commands to m_studies, and sends three chart commands
 * directly to the active chart through runOnChart(). Slots that serve many menu actions hand on
 * sender(), so that m_studies can tell which one was picked. Shorter overloads fill in the active
 * chart or an empty file name and then make the same call as the longer ones. Some slots are also
 * used during start-up: connectMenus() and addApplicationActions() call on them to build menus.
 */
#include "mainwindow/orvanemainwindow.h"

// The window's study and script slots; MainWindowStudies does the work. The chart commands
// run on the active chart.

#include "chart/qtachartchart.h"
#include "mainwindow/mainwindowstudies.h"
#include "mainwindow/selectedplot.h"

// Reached through m_chartTypeMapper, which supplies the number mapped to the chosen action.
void OrvaneMainWindow::changeChartType(int chart)
{
    m_studies->changeChartType(chart);
}

// Reached through m_studyMapper, which supplies the function name mapped to the chosen action.
void OrvaneMainWindow::attachBuiltInStudy(QString function)
{
    m_studies->attachBuiltInStudy(function);
}

void OrvaneMainWindow::on_actionInsert_Study_triggered()
{
    m_studies->insertStudy();
}

// Has to be reached by a signal: called directly outside any slot, sender() is null and no action
// can be identified.
void OrvaneMainWindow::slotAttachIndicatorAction()
{
    m_studies->attachIndicatorAction(sender());
}

void OrvaneMainWindow::indicatorParameters(QString function)
{
    m_studies->indicatorParameters(function);
}

void OrvaneMainWindow::createIndicatorMenu()
{
    m_studies->createIndicatorMenu();
}

// The attributes go through as a raw pointer; the window neither keeps nor frees them.
void OrvaneMainWindow::attachFunctionByName(QString function, cxta::IndicatorAttributes *attributes, QTAChartChart *chart)
{
    m_studies->attachFunctionByName(function, attributes, chart);
}

// Takes the active chart at the moment of the call. That may be null when no chart is active, and
// it is passed on untested.
void OrvaneMainWindow::attachFunctionByName(QString function, cxta::IndicatorAttributes *attributes)
{
    m_studies->attachFunctionByName(function, attributes, activeChart());
}

// Called at the end of addApplicationActions(), whether or not application actions exist.
void OrvaneMainWindow::createScriptIndicatorsMenu()
{
    m_studies->createScriptIndicatorsMenu();
}

void OrvaneMainWindow::createScriptIndicatorAction(QString fileName, QMenu *menu)
{
    m_studies->createScriptIndicatorAction(fileName, menu);
}

void OrvaneMainWindow::slotAttachScriptIndicatorAction()
{
    m_studies->attachScriptIndicatorAction(sender());
}

void OrvaneMainWindow::scriptIndicatorParameters(QString program, QString fileName)
{
    m_studies->scriptIndicatorParameters(program, fileName);
}

// The null file name marks a call that has only the program text to offer.
void OrvaneMainWindow::scriptIndicatorParameters(QString program)
{
    m_studies->scriptIndicatorParameters(program, QString());
}

void OrvaneMainWindow::attachScriptIndicator(QString fileName, cxta::IndicatorAttributes *attributes, QTAChartChart *chart)
{
    m_studies->attachScriptIndicator(fileName, attributes, chart);
}

void OrvaneMainWindow::attachScriptIndicator(QString fileName, cxta::IndicatorAttributes *attributes)
{
    m_studies->attachScriptIndicator(fileName, attributes, activeChart());
}

void OrvaneMainWindow::on_actionCustomIndicatorRescan_triggered()
{
    m_studies->rescanCustomStudies();
}

void OrvaneMainWindow::on_actionCustomIndicatorInstall_triggered()
{
    m_studies->installCustomStudy();
}

// Besides the menu, connectMenus() triggers this once to fill the scripts menu at start-up.
void OrvaneMainWindow::on_actionRescan_Scripts_Folder_triggered()
{
    m_studies->rescanScripts();
}

void OrvaneMainWindow::createScriptAction(QString fileName, QMenu *menu)
{
    m_studies->createScriptAction(fileName, menu);
}

void OrvaneMainWindow::on_actionInstall_Script_triggered()
{
    m_studies->installScriptFile();
}

void OrvaneMainWindow::slotExecuteScript()
{
    m_studies->executeScriptAction(sender());
}

// Passes no file name, just as the overload without arguments does; a caller that already knows
// the file uses the overload with a name.
void OrvaneMainWindow::on_actionRun_Script_triggered()
{
    m_studies->runScriptFromFile(QString());
}

void OrvaneMainWindow::runScriptFromFile()
{
    m_studies->runScriptFromFile(QString());
}

void OrvaneMainWindow::runScriptFromFile(QString fileName)
{
    m_studies->runScriptFromFile(fileName);
}

// This and the two reload slots do nothing without an active chart, because runOnChart() tests for
// null.
void OrvaneMainWindow::on_actionReset_Scales_triggered()
{
    runOnChart(activeChart(), &QTAChartChart::resetScales);
}

void OrvaneMainWindow::on_actionReloadAllData_triggered()
{
    runOnChart(activeChart(), &QTAChartChart::reload);
}

void OrvaneMainWindow::on_actionReload_Built_Bars_triggered()
{
    runOnChart(activeChart(), &QTAChartChart::reloadBuiltBars);
}
