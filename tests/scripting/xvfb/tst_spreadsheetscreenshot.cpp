// The spreadsheet window on a real X server at 1200x560: a small position sheet whose values
// are formulas over `$` references and a function of the sheet script, with the current cell's
// formula coloured in the cell editor and its preview below. The formula results must show in
// the grid (right-aligned numbers), and the editor's gutter and cursor line must be painted.
// The picture is written as spreadsheet.png (ORVANE_SCREENSHOT_DIR, else the working folder).

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "app/facade/appservices.h"
#include "scripting/celleditorwidget.h"
#include "scripting/qjsedit.h"
#include "scripting/qtasheetwidget.h"
#include "scripting/sheetformulaeditorwidget.h"
#include "scripting/spreadsheet.h"
#include "support/colorprobe.h"

class tst_SpreadsheetScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void positionSheet();
};

void tst_SpreadsheetScreenshot::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
}

void tst_SpreadsheetScreenshot::positionSheet()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QTASheetWidget window{AppServices()};
    window.resize(1200, 560);
    window.sheetEditor()->setText(QStringLiteral("// Sum of the numbers in a list of cell values\n"
                                                 "function total(values) {\n"
                                                 "    return values.reduce(function (sum, v) {\n"
                                                 "        return typeof v === \"number\" && isFinite(v) ? sum + v : sum;\n"
                                                 "    }, 0);\n"
                                                 "}\n"));
    Spreadsheet *sheet = window.sheet();
    const QList<QStringList> rows = {
        {"Symbol", "Units", "Price", "Value", "Share %"},
        {"EUR/USD", "10000", "1.0862", "=$('B2') * $('C2')", "=Math.round(1000 * $('D2') / $('D6')) / 10"},
        {"AUD/USD", "25000", "0.6581", "=$('B3') * $('C3')", "=Math.round(1000 * $('D3') / $('D6')) / 10"},
        {"USD/JPY", "5000", "0.00667", "=$('B4') * $('C4')", "=Math.round(1000 * $('D4') / $('D6')) / 10"},
        {"GBP/USD", "'n/a", "1.2690", "=$('B5') * $('C5')", ""},
        {"Total", "=total($('B2:B5'))", "", "=total($('D2:D5'))", "=total($('E2:E4'))"},
    };
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows.at(row).size(); ++column) {
            if (!rows.at(row).at(column).isEmpty())
                sheet->setFormulaAt(row, column, rows.at(row).at(column));
        }
    }
    sheet->setFormulaAt(7, 0, QStringLiteral("=$('A8')"));
    window.writeCsv(folder.filePath(QStringLiteral("positions.tab")));
    QCOMPARE(window.windowTitle(), QStringLiteral("Spreadsheet [positions.tab]"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    sheet->setCurrentCell(5, 3);
    sheet->setFocus();
    window.cellEditor()->evaluateAction()->trigger();
    const QString total = sheet->model()->index(5, 3).data().toString();
    QVERIFY(total.startsWith(QLatin1String("27347.85")));
    QCOMPARE(window.cellEditor()->output()->toPlainText(), total);
    QCOMPARE(sheet->model()->index(4, 3).data().toString(), QStringLiteral("nan"));
    QCOMPARE(sheet->model()->index(7, 0).data().toString(), QStringLiteral("#INVALID"));
    window.cellEditor()->editor()->moveCursor(QTextCursor::End);
    QTest::qWait(100);

    const QImage image = window.grab().toImage();
    const QString screenshots = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(screenshots));
    QVERIFY(image.save(QDir(screenshots).filePath(QStringLiteral("spreadsheet.png"))));

    QJSEdit *editor = window.cellEditor()->editor();
    const QRect editorArea(editor->mapTo(&window, QPoint(0, 0)), editor->size());
    QVERIFY(countPixels(image, QColor(242, 241, 240), editorArea) > 100);  // the gutter
    QVERIFY(countPixels(image, QColor(251, 215, 200), editorArea) > 100);  // the cursor's line
    // The function name of the formula in the function-name colour.
    QVERIFY(countPixels(image, editorArea, [](const QColor &c) { return c.blue() > 200 && c.red() < 60; }) > 5);
}

QTEST_MAIN(tst_SpreadsheetScreenshot)
#include "tst_spreadsheetscreenshot.moc"
