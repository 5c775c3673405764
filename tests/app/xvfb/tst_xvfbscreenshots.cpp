// Pictures of the sub-window area and the options dialog on a real X server (Xvfb), taken
// from the screen rather than rendered by the widgets, so that the window system's part
// (stacking, exposure, the program's own title bars) is in them too.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QtTest>

#include <memory>

#include "app/facade/appservices.h"
#include "app/style/darkgraystyle.h"
#include "app/options/optiondialog.h"
#include "app/settings/orvanesettings.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "marketdata/marketdatatypes.h"
#include "support/testhome.h"

// Photographs two windows as they stand on the X screen and keeps the pictures as PNG files. Both
// tests follow one path: build the window, move it to the screen's origin, show it, wait for
// exposure and a further 200 ms, then copy its rectangle from the screen, reject a nearly uniform
// picture and save it. initTestCase must run first, since it sets the output folder and the home
// that the tests share.
class tst_xvfbscreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void subWindowAreaWithThreePanes();
    void optionsDialog();

private:
    QImage grabFromScreen(QWidget *window) const;
    static int distinctColours(const QImage &image);
    void save(const QImage &image, const QString &name) const;

    std::unique_ptr<TestHome> m_home;
    QString m_folder;
};

void tst_xvfbscreenshots::initTestCase()
{
    // A skip in initTestCase also skips the test functions, so m_home is not dereferenced while
    // still null.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
    m_home.reset(new TestHome);
    m_folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QVERIFY(QDir().mkpath(m_folder));
}

QImage tst_xvfbscreenshots::grabFromScreen(QWidget *window) const
{
    QScreen *screen = window->screen();
    if (!screen)
        return QImage();
    // The frame rectangle takes in any window manager decoration. Window id 0 grabs the screen
    // itself, so whatever covers the window there is in the picture as well.
    const QRect frame = window->frameGeometry();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

int tst_xvfbscreenshots::distinctColours(const QImage &image)
{
    // Reads every second pixel both ways, 600 x 400 samples for a 1200 x 800 picture, so the
    // result is a lower bound. A null image gives 0.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

void tst_xvfbscreenshots::save(const QImage &image, const QString &name) const
{
    // A failed QVERIFY returns from this helper only, not from the calling test, so callers save
    // last.
    QVERIFY(image.save(QDir(m_folder).filePath(name)));
}

void tst_xvfbscreenshots::subWindowAreaWithThreePanes()
{
    WorkspaceWidget area;
    area.setBackground(QColor(0x59, 0x59, 0x59));
    const QStringList titles{QStringLiteral("GDAX:BTC-USD H1"), QStringLiteral("GDAX:BTC-USD m5"),
                             QStringLiteral("GDAX:BTC-USD m15")};
    // Paired with titles by index. The fills differ from each other and from the 0x59 grey
    // background, so a match below identifies one pane.
    const QList<QColor> fills{QColor(0x0d, 0x0d, 0x0d), QColor(0x30, 0x30, 0x30), QColor(0x00, 0x00, 0x40)};
    for (int i = 0; i < titles.size(); ++i) {
        auto *content = new QLabel(titles.at(i));
        content->setAlignment(Qt::AlignCenter);
        // Without this a label leaves its Window colour unpainted, and the search for the fills
        // would fail.
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, fills.at(i));
        palette.setColor(QPalette::WindowText, Qt::white);
        content->setPalette(palette);
        WorkspacePane *pane = area.addSubWindow(content);
        pane->setWindowTitle(titles.at(i));
        pane->show();
    }
    area.resize(1200, 800);
    area.move(0, 0);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.tileSubWindows();
    QTest::qWait(200);

    const QImage shot = grabFromScreen(&area);
    QVERIFY(!shot.isNull());
    QVERIFY2(distinctColours(shot) > 8, "the picture of the sub-window area is blank");
    // Each pane's own fill shows somewhere on the screen.
    for (const QColor &fill : fills) {
        // The match is exact, so the screen needs 8 bits per channel: at 5 bits, 0x0d would come
        // back as 0x08. Both loops stop at the first hit.
        bool found = false;
        for (int y = 0; y < shot.height() && !found; y += 4) {
            for (int x = 0; x < shot.width() && !found; x += 4)
                found = shot.pixelColor(x, y) == fill;
        }
        QVERIFY2(found, qPrintable(fill.name()));
    }
    save(shot, QStringLiteral("workspace-three-panes.png"));
}

void tst_xvfbscreenshots::optionsDialog()
{
    OrvaneSettings settings;
    // Stepping through the integers relies on the enumerators from Second to Year being
    // contiguous.
    for (int unit = int(cxdata::marketdata::DataIntervalType::Second);
         unit <= int(cxdata::marketdata::DataIntervalType::Year); ++unit)
        settings.setQuotesCount(cxdata::marketdata::DataIntervalType(unit), 300);
    AppServices services;
    services.settingsFolder = m_home->configPath() + QStringLiteral("/orvane");
    // Only a pointer is handed over; settings is declared before the dialog and so outlives it.
    services.settings = &settings;
    OptionDialog dialog(services);
    dialog.move(0, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(200);

    const QImage shot = grabFromScreen(&dialog);
    QVERIFY(!shot.isNull());
    QVERIFY2(distinctColours(shot) > 8, "the picture of the options dialog is blank");
    save(shot, QStringLiteral("options-dialog.png"));
}

int main(int argc, char **argv)
{
    // The product's look: the dark proxy style is installed before the application exists.
    QApplication::setStyle(new DarkGrayStyle(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    tst_xvfbscreenshots test;
    // qExec returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xvfbscreenshots.moc"
