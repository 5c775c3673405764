// The main window's printing and export commands: printing the sub-window area into a PDF
// printer (with paths a PDF reader accepts), the preview, the image export's identity plate, and workspace exchange files out and
// back in, including one whose rows try to leave the workspaces folder. File dialogs are never
// run: the tests hand the file names to the commands' workers.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include "app/options/optiondialog.h"
#include "app/workspace/workspacearchive.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/imageexport/exporttoimagedialog.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "plot/candleplot.h"
#include "mainwindowrig.h"
#include "support/pdfpaths.h"

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file. Tests that look
// for the "%PDF-" header therefore fail on a missing file without a separate existence check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file took every byte of the content. Existing content is replaced, but a
// missing folder is not created.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The files an exchange file carries, by name.
QMap<QString, QByteArray> exchangedFiles(const QString &folder)
{
    // The map compares names and bytes in one QCOMPARE and keeps its keys sorted, so the order in
    // which the folder lists its files does not matter.
    QMap<QString, QByteArray> files;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.chart"), QStringLiteral("screenshot.png")}, QDir::Files);
    for (const QString &name : names)
        files.insert(name, readFile(folder + QLatin1Char('/') + name));
    return files;
}

// Returns a plain int so that QCOMPARE and QTRY_COMPARE, which want the same type on both sides,
// can set it against literals.
int paneCount(OrvaneMainWindow *window)
{
    return window->workspaceWidget()->panes().size();
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each row of a _data table. No window, setting or output file carries over from one test to the
// next.
class tst_MainWindowPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void printerIsLandscapeAndKeptPerWindow();
    void pageSetupEditsTheWindowsPrinter();
    void printWritesTheSubWindowArea();
    void printedPathsAreWellFormed_data();
    void printedPathsAreWellFormed();
    void printDialogPrintsWhenAccepted();
    void failedPrintIsReported();
    void previewOpensUnmaximisesAndCloses();
    void imageExportTakesTheIdentityPlate_data();
    void imageExportTakesTheIdentityPlate();
    void workspaceRoundTrip();
    void importRefusesRowsOutsideTheFolder();
    void exportFailuresAreReported();

private:
    // A shown window with its default workspace: three charts in the sub-window area.
    OrvaneMainWindow *shownWindow();
    // Points the window's own printer at a file. The returned pointer stays owned by the window's
    // shared pointer and must not be deleted.
    QPrinter *pdfPrinter(OrvaneMainWindow *window, const QString &fileName);

    // Both are rebuilt by init() for every test: the rig makes the windows and their settings
    // folders, and the temporary folder takes the printed and exported files.
    QScopedPointer<mainwindowtest::MainWindowRig> m_rig;
    QScopedPointer<QTemporaryDir> m_out;
};

void tst_MainWindowPrint::init()
{
    m_rig.reset(new mainwindowtest::MainWindowRig);
    m_out.reset(new QTemporaryDir);
    QVERIFY(m_out->isValid());
}

void tst_MainWindowPrint::cleanup()
{
    // The rig goes first, while the folder that its printers were told to write to still exists.
    m_rig.reset();
    m_out.reset();
}

// Returns null when the window is not exposed or its three panes do not appear within five
// seconds. QVERIFY cannot be used in a function that returns a value, so each caller has to check
// the result itself.
OrvaneMainWindow *tst_MainWindowPrint::shownWindow()
{
    m_rig->useFeed();
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->resize(1200, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    // Its default workspace opens from the event loop.
    if (!QTest::qWaitFor([window] { return paneCount(window) == 3; }, 5000))
        return nullptr;
    return window;
}

// Works because printer() hands out the same object on each call: the "print" slot invoked
// afterwards finds the format and file name set here. Call it before the print command, and again
// for each new file.
QPrinter *tst_MainWindowPrint::pdfPrinter(OrvaneMainWindow *window, const QString &fileName)
{
    QPrinter *printer = window->printer().data();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    return printer;
}

void tst_MainWindowPrint::printerIsLandscapeAndKeptPerWindow()
{
    OrvaneMainWindow *first = m_rig->createWindow(BrokerType::Crypto);
    OrvaneMainWindow *second = m_rig->createWindow(BrokerType::Crypto);
    // Holding the shared pointer keeps this printer alive, so a printer created by a later call
    // could not reuse its address and pass as the same one.
    const QSharedPointer<QPrinter> printer = first->printer();
    QVERIFY(printer);
    QCOMPARE(first->printer(), printer);
    QVERIFY(second->printer() != printer);
    // Only a printer that reports itself valid is asked for its orientation; elsewhere this one
    // check is skipped and the rest still runs.
    if (printer->isValid())
        QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);

    // A page chosen once holds for the next print of the same window only.
    printer->setPageSize(QPageSize(QPageSize::A3));
    QCOMPARE(first->printer()->pageLayout().pageSize().id(), QPageSize::A3);
    QVERIFY(second->printer()->pageLayout().pageSize().id() != QPageSize::A3);
}

void tst_MainWindowPrint::pageSetupEditsTheWindowsPrinter()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPrinter *printer = window->printer().data();
    // Both start values differ from the expected ones, so a dialog that never showed up fails the
    // comparisons below.
    QPrinter *edited = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    // The timer has to be armed before the command, because the dialog holds the command in its
    // own event loop. The lambda fires inside that loop, notes what the dialog edits and rejects
    // it, which lets the command return. Its references to local variables hold because they
    // outlive the call.
    QTimer::singleShot(0, window, [&] {
        const QList<QPageSetupDialog *> dialogs = window->findChildren<QPageSetupDialog *>();
        for (QPageSetupDialog *dialog : dialogs) {
            edited = dialog->printer();
            modality = dialog->windowModality();
            dialog->reject();
        }
    });
    QVERIFY(QMetaObject::invokeMethod(window, "on_actionPageSetup_triggered"));
    QCOMPARE(edited, printer);
    QCOMPARE(modality, Qt::WindowModal);
    // The dialog must already be destroyed when the command returns, so repeated use does not pile
    // up children on the window.
    QVERIFY(window->findChildren<QPageSetupDialog *>().isEmpty());
}

// An empty area prints an empty page; the charts of the area make the page's content.
void tst_MainWindowPrint::printWritesTheSubWindowArea()
{
    OrvaneMainWindow *window = shownWindow();
    QVERIFY(window);

    const QString full = m_out->filePath(QStringLiteral("full.pdf"));
    pdfPrinter(window, full);
    // The slot is called by name and runs at once in this thread, so the file can be read on the
    // next line. A true result only says that the slot was found and called; whether it printed
    // shows in the file.
    QVERIFY(QMetaObject::invokeMethod(window, "print"));
    const QByteArray pdf = readFile(full);
    QVERIFY(pdf.startsWith("%PDF-"));
    // The end marker shows that the document was finished, not cut off. The writer may put a line
    // break after it, hence the trim.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));

    window->workspaceWidget()->closeAllSubWindows();
    // The panes may go only once the event loop runs, so the count is polled before the second
    // print.
    QTRY_COMPARE(paneCount(window), 0);
    const QString empty = m_out->filePath(QStringLiteral("empty.pdf"));
    pdfPrinter(window, empty);
    QVERIFY(QMetaObject::invokeMethod(window, "print"));
    const QByteArray emptyPdf = readFile(empty);
    QVERIFY(emptyPdf.startsWith("%PDF-"));
    // The margin keeps small differences between two files from counting as content: with an empty
    // page of 3000 bytes, the full one needs at least 4001.
    QVERIFY2(pdf.size() > emptyPdf.size() + 1000,
             qPrintable(QStringLiteral("%1 vs %2 bytes").arg(pdf.size()).arg(emptyPdf.size())));
}

// The trend line row also needs bars, since the line is placed at the close of bar 290. That is
// why there is no row with a drawing and no bars.
void tst_MainWindowPrint::printedPathsAreWellFormed_data()
{
    QTest::addColumn<bool>("bars");
    QTest::addColumn<bool>("pointDrawing");
    QTest::newRow("charts waiting for bars") << false << false;
    QTest::newRow("charts with bars") << true << false;
    QTest::newRow("a trend line on one point") << true << true;
}

// A PDF reader refuses a path closed with no current point ("h" with no "m" before it).
void tst_MainWindowPrint::printedPathsAreWellFormed()
{
    QFETCH(bool, bars);
    QFETCH(bool, pointDrawing);
    OrvaneMainWindow *window = shownWindow();
    QVERIFY(window);
    if (bars) {
        m_rig->answerCharts();
        const QList<QTAChartChart *> charts = mainwindowtest::charts(window);
        // Without this count an empty list would skip the loop below, and the row would pass
        // without testing charts with bars.
        QCOMPARE(charts.size(), 3);
        for (QTAChartChart *chart : charts)
            QTRY_VERIFY(!chart->candles()->isEmpty());
        // A study pane under the active chart's prices.
        QVERIFY(mainwindowtest::addStudyFromMenu(window, QStringLiteral("MACD")));
        QTRY_VERIFY(!window->activeChart()->studyPlots().isEmpty());
    }
    if (pointDrawing) {
        // Both ends on one spot, as a click without a drag leaves it, in a translucent pen.
        CandlePlot *pane = window->activeChart()->pricePlot();
        auto *factory = qobject_cast<DrawingFactory *>(pane->drawingFactory());
        QVERIFY(factory);
        // 290 is both the x position and the index of the close, so the point sits on that bar's
        // price. Passed as both ends, it gives a line of zero length.
        const QPointF point(290, window->activeChart()->candles()->close.value(290));
        pane->addDrawing(factory->createTrend(point, point, QPen(QColor(0, 0, 255, 120), 2)));
        streamtest::spin();
    }
    const QString file = m_out->filePath(QStringLiteral("paths.pdf"));
    pdfPrinter(window, file);
    QVERIFY(QMetaObject::invokeMethod(window, "print"));
    const QByteArray pdf = readFile(file);
    // Checked before the paths, because a print that never wrote its file would read as empty
    // bytes, with no path in it to find fault with.
    QVERIFY(pdf.startsWith("%PDF-"));
    const QStringList faults = pdfPathFaults(pdf);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String(" | "))));
}

// The dialog is not modal, so the command returns while it is still open and the test can drive it
// directly, without a timer as in the page setup test.
void tst_MainWindowPrint::printDialogPrintsWhenAccepted()
{
    OrvaneMainWindow *window = shownWindow();
    QVERIFY(window);
    const QString file = m_out->filePath(QStringLiteral("dialog.pdf"));
    pdfPrinter(window, file);

    QVERIFY(QMetaObject::invokeMethod(window, "on_actionPrint_triggered"));
    QPointer<QPrintDialog> dialog = window->findChild<QPrintDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    // Opening the dialog must not print; the file may appear only after the accepted signal.
    QVERIFY(!QFile::exists(file));

    // The dialog's own accept would apply its form to the printer; the signal is what prints.
    emit dialog->accepted();
    QVERIFY(readFile(file).startsWith("%PDF-"));
    dialog->close();
    // The guarded pointer turns null once the closed dialog is deleted, which may take a turn of
    // the event loop.
    QTRY_VERIFY(!dialog);
}

// The printer is given a file in a folder that does not exist, so it cannot be opened for writing.
// The command itself still returns normally, and the failure shows only in the message box, which
// must name the file.
void tst_MainWindowPrint::failedPrintIsReported()
{
    OrvaneMainWindow *window = shownWindow();
    QVERIFY(window);
    const QString file = m_out->filePath(QStringLiteral("missing/folder/out.pdf"));
    pdfPrinter(window, file);
    QVERIFY(QMetaObject::invokeMethod(window, "print"));
    QVERIFY(!QFile::exists(file));
    // The temporary painter is gone; its message stays with the window.
    auto *box = window->findChild<QMessageBox *>(QStringLiteral("exportFailureMessage"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->text().contains(file));
}

void tst_MainWindowPrint::previewOpensUnmaximisesAndCloses()
{
    OrvaneMainWindow *window = shownWindow();
    QVERIFY(window);
    WorkspacePane *pane = window->workspaceWidget()->panes().first();
    // Maximised first, and checked, so that the later wait for a normal pane proves the preview
    // changed it.
    pane->showMaximized();
    QVERIFY(pane->isMaximized());

    QVERIFY(QMetaObject::invokeMethod(window, "on_actionPrintPreview_triggered"));
    QPointer<QPrintPreviewDialog> preview = window->findChild<QPrintPreviewDialog *>();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QVERIFY(!preview->isModal());
    // The painter is a hidden child of the preview and draws the window's live workspace, not a
    // copy of it.
    QPointer<ExportToImageDialog> painter = preview->findChild<ExportToImageDialog *>();
    QVERIFY(painter);
    QVERIFY(!painter->isVisible());
    QCOMPARE(painter->workspace(), window->workspaceWidget());
    // The preview painted the workspace: every pane at its normal place.
    QTRY_VERIFY(!pane->isMaximized());

    preview->close();
    QTRY_VERIFY(!preview);
    // No second wait is needed: the painter is deleted together with its parent, which is already
    // gone here.
    QVERIFY(!painter);
}

// "PNG" stores a real image, an empty value stores nothing, and any other value is written as the
// file's raw bytes.
void tst_MainWindowPrint::imageExportTakesTheIdentityPlate_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("present") << QByteArray("PNG");
    QTest::newRow("absent") << QByteArray();
    QTest::newRow("not an image") << QByteArray("garbage");
}

void tst_MainWindowPrint::imageExportTakesTheIdentityPlate()
{
    QFETCH(QByteArray, format);
    const QString path = OptionDialog::identityPlatePath(m_rig->folders());
    // Makes sure the path lies inside the rig's own configuration folder before anything is
    // written, so a test run cannot overwrite a user's plate.
    QVERIFY(path.startsWith(m_rig->home.configPath()));
    QVERIFY(path.endsWith(QStringLiteral("/assets/identity-plate.png")));
    // The size and colour serve as marks to recognise the plate by; PNG is lossless, so the red
    // can be compared exactly afterwards.
    QImage plate(20, 10, QImage::Format_ARGB32);
    plate.fill(Qt::red);
    if (format == "PNG")
        QVERIFY(plate.save(path, "PNG"));
    else if (!format.isEmpty())
        QVERIFY(writeFile(path, format));

    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    QVERIFY(QMetaObject::invokeMethod(window, "on_actionExportImage_triggered"));
    QPointer<ExportToImageDialog> dialog = window->findChild<ExportToImageDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->workspace(), window->workspaceWidget());
    // A separate dialog, built without the window's command, supplies the plate expected for the
    // absent and unreadable files.
    const QImage builtIn = ExportToImageDialog(m_rig->services()).identityPlate();
    if (format == "PNG") {
        QCOMPARE(dialog->identityPlate().size(), QSize(20, 10));
        QCOMPARE(dialog->identityPlate().pixelColor(5, 5), QColor(Qt::red));
    } else {
        QCOMPARE(dialog->identityPlate(), builtIn);
    }
    dialog->close();
    QTRY_VERIFY(!dialog);
}

// The exchange file carries the charts and the screenshot of the open workspace; importing it
// gives a second workspace with the same files, and the window opens it.
void tst_MainWindowPrint::workspaceRoundTrip()
{
    OrvaneMainWindow *window = shownWindow();
    QVERIFY(window);
    // Read before the import, which changes the active workspace.
    const QString name = window->workspaceModel()->activeWorkspaceName();
    QVERIFY(!name.isEmpty());
    const QString folder = window->workspaceModel()->workspacePath(name);
    // A chart opened since the last save.
    QVERIFY(window->createChartSubWindow(QStringLiteral("ETH-USD"), QStringLiteral("m1"), 0, 0));

    const QString archive = m_out->filePath(name + QStringLiteral(".workspace"));
    QVERIFY(window->exportWorkspaceFile(archive));
    // Saved first: the file holds the four charts on screen.
    const QMap<QString, QByteArray> sent = exchangedFiles(folder);
    // Three default charts and the one just opened make four. The pattern leaves out the
    // screenshot, which is in the map as well.
    QCOMPARE(sent.keys().filter(QRegularExpression(QStringLiteral("\\.chart$"))).size(), 4);

    const QString imported = window->importWorkspaceFile(archive);
    // The name comes from the archive's file name. The exported workspace still holds that name,
    // so the import gets a number: "Desk" would become "Desk (2)".
    QCOMPARE(imported, name + QStringLiteral(" (2)"));
    const QString importedFolder = window->workspaceModel()->workspacePath(imported);
    QCOMPARE(exchangedFiles(importedFolder), sent);
    // The map above only looks at charts and the screenshot; this listing, hidden files included,
    // shows that the import left nothing else behind.
    QCOMPARE(QDir(importedFolder).entryList(QDir::Files | QDir::Hidden), sent.keys());
    // The window switches to what it imported.
    QCOMPARE(window->workspaceModel()->activeWorkspaceName(), imported);
    QTRY_COMPARE(paneCount(window), 4);
    QVERIFY(window->findChildren<QMessageBox *>(QStringLiteral("workspaceExchangeError")).isEmpty());
}

// Builds an exchange file by hand as an SQLite database with four rows that point outside the
// workspace and one plain name. The import is expected to succeed with the plain row alone, not to
// refuse the whole file.
void tst_MainWindowPrint::importRefusesRowsOutsideTheFolder()
{
    OrvaneMainWindow *window = m_rig->createWindow(BrokerType::Crypto);
    const QString workspaces = m_rig->folders().settingsPath(QStringLiteral("workspaces"));
    const QString outside = m_out->filePath(QStringLiteral("abs.chart"));
    const QString archive = m_out->filePath(QStringLiteral("Hostile.workspace"));
    {
        // The block ends the life of the connection and the query before removeDatabase(), which
        // must not be called while either is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
        db.setDatabaseName(archive);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA application_id = %1").arg(kWorkspaceArchiveApplicationId)));
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kWorkspaceArchiveVersion)));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)")));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO files VALUES (?, ?)")));
        // Seen from workspaces/Hostile, the first row leads to workspaces/escape.chart and the
        // second to escape.chart in the settings folder. The third uses a backslash as separator,
        // and the fourth is an absolute path.
        for (const QString &row : {QStringLiteral("../escape.chart"), QStringLiteral("../../escape.chart"),
                                   QStringLiteral("..\\escape.chart"), outside, QStringLiteral("1.chart")}) {
            // Values are bound by position, file name first; after exec() the next pass starts
            // again at the first placeholder.
            query.addBindValue(row);
            query.addBindValue(QByteArray("[chart]\n"));
            QVERIFY(query.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile"));

    const QString name = window->importWorkspaceFile(archive);
    QCOMPARE(name, QStringLiteral("Hostile"));
    // Lists folders and hidden entries too. On systems where a backslash is an ordinary character,
    // a file literally named "..\escape.chart" would show up here.
    QCOMPARE(QDir(workspaces + QStringLiteral("/Hostile")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("1.chart")});
    QVERIFY(!QFile::exists(workspaces + QStringLiteral("/escape.chart")));
    QVERIFY(!QFile::exists(m_rig->folders().settingsPath() + QStringLiteral("/escape.chart")));
    QVERIFY(!QFile::exists(outside));
}

void tst_MainWindowPrint::exportFailuresAreReported()
{
    OrvaneMainWindow *window = shownWindow();
    QVERIFY(window);
    const QString archive = m_out->filePath(QStringLiteral("missing/folder/out.workspace"));
    QVERIFY(!window->exportWorkspaceFile(archive));
    QVERIFY(!QFile::exists(archive));
    QMessageBox *box = window->findChild<QMessageBox *>(QStringLiteral("workspaceExchangeError"));
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Export Workspace"));
    QVERIFY(box->text().contains(archive));
    // Both failures use the same object name, so the export's box has to go before the import's is
    // counted.
    box->close();

    // A failed import returns an empty name, here because the file does not exist.
    QCOMPARE(window->importWorkspaceFile(m_out->filePath(QStringLiteral("none.workspace"))), QString());
    // Polled because the closed box may be deleted a little later; until then the window could
    // still hold two.
    QTRY_COMPARE(window->findChildren<QMessageBox *>(QStringLiteral("workspaceExchangeError")).size(), 1);
    QCOMPARE(window->findChild<QMessageBox *>(QStringLiteral("workspaceExchangeError"))->windowTitle(),
             QStringLiteral("Import Workspace"));
}

// Supplies main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_MainWindowPrint)
#include "tst_mainwindowprint.moc"
