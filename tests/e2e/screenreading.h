#pragma once

// What the end-to-end tests that watch the real program's screen share: a display of their
// own (Xvfb), pictures of it (ImageMagick's import), and reading the first-start workspace
// from a picture: the three chart tiles (one on the left half, two stacked on the right),
// the price pane of a tile, whether it shows bars and how many labels its time axis draws.

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPair>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <cstdio>
#include <memory>

#include "e2e/programprocess.h"
#include "e2e/simulator/exchangesimulator.h"

namespace e2e {

// The title bars of the workspace's chart panes: light grey, the only long light runs.
inline bool titleGrey(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return r >= 120 && r <= 200 && g >= 120 && g <= 200 && b >= 120 && b <= 200
        && qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) <= 8;
}

// Candles, the price label and texts are bright or coloured; the plot's background, its
// grid and the translucent boxes are dark and grey.
inline bool barPixel(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return qGray(c) > 150 || qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) > 80;
}

struct Band
{
    int top = -1;
    int bottom = -1;
    QHash<QPair<int, int>, int> runs; // (left, right) -> rows
    QPair<int, int> mostCommonRun() const
    {
        QPair<int, int> common;
        int most = 0;
        for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                common = it.key();
            }
        }
        return common;
    }
};

// The chart tiles of the first-start workspace: one chart on the left half, two stacked on
// the right. Found from the pane title bars (rows of a long light run, broken only where the
// title's text is, at least 15 rows together) and the panes' common bottom border; empty when
// the screen does not show that layout.
inline QVector<QRect> chartTiles(const QImage &shot)
{
    constexpr int kMinRun = 250;
    // The rows in which a title's text breaks the light run, from the capitals' tops to the
    // commas' tails: 12 in "ethusd, m15 Last, GEMINI". A title bar is 20 rows high, and two
    // bars lie a chart's height apart.
    constexpr int kTextGap = 16;
    QVector<QPair<int, int>> runs(shot.height(), {-1, -1});
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        int start = -1;
        for (int x = 0; x <= shot.width(); ++x) {
            const bool grey = x < shot.width() && titleGrey(line[x]);
            if (grey && start < 0)
                start = x;
            if (!grey && start >= 0) {
                if (x - start >= kMinRun && x - start > runs[y].second - runs[y].first)
                    runs[y] = {start, x - 1};
                start = -1;
            }
        }
    }
    QVector<Band> bands;
    Band band;
    for (int y = 0; y <= shot.height(); ++y) {
        const bool inRun = y < shot.height() && runs[y].first >= 0;
        if (inRun && band.top >= 0 && y - band.bottom > kTextGap) {
            if (band.bottom - band.top + 1 >= 15)
                bands.append(band);
            band = Band{};
        }
        if (inRun) {
            if (band.top < 0)
                band.top = y;
            band.bottom = y;
            ++band.runs[runs[y]];
        }
        if (y == shot.height() && band.top >= 0 && band.bottom - band.top + 1 >= 15)
            bands.append(band);
    }
    if (bands.size() != 2)
        return {};
    const Band &upper = bands.at(0);
    const Band &lower = bands.at(1);
    const int left = upper.mostCommonRun().first;
    const int right = upper.mostCommonRun().second;
    const int split = lower.mostCommonRun().first;
    int bottom = -1;
    for (int y = lower.bottom + 1; y < shot.height(); ++y) {
        if (runs[y].first >= 0 && runs[y].second - runs[y].first >= (right - left) * 9 / 10)
            bottom = y;
    }
    if (bottom < 0 || split <= left + 100 || split >= right - 100)
        return {};
    return {QRect(QPoint(left, upper.bottom + 1), QPoint(split - 1, bottom - 1)),
            QRect(QPoint(split, upper.bottom + 1), QPoint(right, lower.top - 1)),
            QRect(QPoint(split, lower.bottom + 1), QPoint(right, bottom - 1))};
}

// The price pane of a tile, without the tool bar above it, the time scale and the source
// text below it, and the price scale on its right.
inline QRect plotArea(const QRect &tile)
{
    return QRect(QPoint(tile.left() + 2, tile.top() + 32), QPoint(tile.left() + tile.width() * 78 / 100, tile.bottom() - 45));
}

// The strips between a chart's panes and the time scale's backbone are painted in the axis
// colour across the whole canvas, which no bar, grid or text line of the dark scheme is.
constexpr QRgb kPaneStrip = qRgb(0xa5, 0xa5, 0xa5);

// The first row of an area from `from` down that is such a strip, or -1.
inline int paneStripBelow(const QImage &shot, const QRect &area, int from)
{
    const QRect inside = area.intersected(shot.rect());
    for (int y = qMax(from, inside.top()); y <= inside.bottom(); ++y) {
        int strip = 0;
        for (int x = inside.left(); x <= inside.right(); ++x)
            strip += (shot.pixel(x, y) & 0xffffff) == (kPaneStrip & 0xffffff) ? 1 : 0;
        if (strip * 10 >= inside.width() * 9)
            return y;
    }
    return -1;
}

// The labels a chart's time axis draws under a pane: the axis' backbone is the first strip
// of the axis colour below the pane's middle (see paneStripBelow), and its labels stand in
// the line of text right under it, light on the dark scheme. A label is a run of columns with
// text, broken by less than a wide space (the spaces inside "18 Dec 02:15" are narrow); runs
// narrower than a short label's digits are no label. The labels are counted up to the pane's
// right edge, or up to labelsRight when given (the last label reaches beyond the canvas, under
// the price scale). -1 when no backbone is under the pane. The pointer must be away from the
// chart: its time tag would count as a label.
inline int timeAxisLabels(const QImage &shot, const QRect &pane, int labelsRight = -1)
{
    const QRect below(QPoint(pane.left(), pane.center().y()), QPoint(pane.right(), shot.height() - 1));
    const int backbone = paneStripBelow(shot, below, below.top());
    if (backbone < 0)
        return -1;
    const int right = labelsRight >= 0 ? labelsRight : pane.right();
    const QRect line = QRect(QPoint(pane.left(), backbone + 2), QPoint(right, backbone + 20)) & shot.rect();
    constexpr int kWideSpace = 10;
    constexpr int kNarrowestLabel = 20;
    int labels = 0;
    int start = -1;
    int lastInk = -1;
    for (int x = line.left(); x <= line.right() + kWideSpace + 1; ++x) {
        bool ink = false;
        for (int y = line.top(); x <= line.right() && y <= line.bottom() && !ink; ++y) {
            const QRgb c = shot.pixel(x, y);
            ink = qGray(c) > 110 && qMax(qRed(c), qMax(qGreen(c), qBlue(c))) - qMin(qRed(c), qMin(qGreen(c), qBlue(c))) < 40;
        }
        if (ink) {
            if (start < 0)
                start = x;
            lastInk = x;
        } else if (start >= 0 && x - lastInk > kWideSpace) {
            labels += lastInk - start + 1 >= kNarrowestLabel ? 1 : 0;
            start = -1;
        }
    }
    return labels;
}

// Bars drawn over the whole price pane: autoscaled bars reach from its top to its bottom
// and stand side by side across it, which no caption, price line or empty pane does.
inline bool barsShown(const QImage &shot, const QRect &area, QString *why)
{
    QVector<bool> rows(area.height());
    int pixels = 0;
    int first = area.right();
    int last = area.left();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (barPixel(shot.pixel(x, y))) {
                ++pixels;
                rows[y - area.top()] = true;
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    const int rowShare = int(100 * rows.count(true) / qMax(1, rows.size()));
    const int span = pixels > 0 ? int(100 * (last - first + 1) / qMax(1, area.width())) : 0;
    *why = QStringLiteral("%1 bar pixels over %2 % of the rows and %3 % of the width")
               .arg(pixels).arg(rowShare).arg(span);
    return pixels >= 500 && rowShare >= 50 && span >= 50;
}

inline int changedPixels(const QImage &before, const QImage &after, const QRect &area)
{
    if (before.size() != after.size() || !before.rect().contains(area))
        return area.width() * area.height();
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    }
    return changed;
}

// Pixels of one kind (a colour test) in an area of a picture.
inline int countOf(const QImage &shot, const QRect &area, bool (*kind)(QRgb))
{
    int found = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            found += kind(shot.pixel(x, y)) ? 1 : 0;
    }
    return found;
}

// Pixels of exactly one colour in an area of a picture.
inline int countColour(const QImage &shot, const QRect &area, QRgb colour)
{
    int n = 0;
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += (line[x] & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return n;
}

// The main window: the bounding box of everything that is not the bare root window.
inline QRect windowArea(const QImage &shot)
{
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if ((line[x] & 0xffffff) != 0)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The outside programs a screen test needs, found on the path; missing names the first one
// that is not there (with its Debian package), so that the test can skip with it.
struct DesktopTools
{
    QString import;
    QString xdotool;
    QString missing;
};

inline DesktopTools findDesktopTools(bool withXdotool)
{
    DesktopTools tools;
    tools.import = QStandardPaths::findExecutable(QStringLiteral("import"));
    tools.xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        tools.missing = QStringLiteral("needs Xvfb (Debian package xvfb)");
    else if (tools.import.isEmpty())
        tools.missing = QStringLiteral("needs import (Debian package imagemagick)");
    else if (withXdotool && tools.xdotool.isEmpty())
        tools.missing = QStringLiteral("needs xdotool (Debian package xdotool)");
    return tools;
}

// A fresh home folder whose settings point the program at the simulator, and a scratch
// folder for the pictures; false when either could not be made.
inline bool makeSimulatedHome(simulator::ExchangeSimulator &exchange, std::unique_ptr<QTemporaryDir> *home,
                              std::unique_ptr<QTemporaryDir> *scratch)
{
    *home = std::make_unique<QTemporaryDir>();
    *scratch = std::make_unique<QTemporaryDir>();
    return (*home)->isValid() && (*scratch)->isValid() && QDir().mkpath(configFolder((*home)->path()))
        && exchange.writeSettings(configFile((*home)->path()));
}

// A display of its own: Xvfb picks a free number and writes it to its standard output.
inline bool startDisplay(Child &display, QString *name)
{
    display.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    display.process->start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                           {"-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp", "-noreset"});
    if (!display.process->waitForStarted(testsupport::scaledMs(10000)))
        return false;
    if (!QTest::qWaitFor([&] { return display.process->canReadLine() || !display.isRunning(); },
                         testsupport::scaledMs(10000)))
        return false;
    bool ok = false;
    const int number = QString::fromLatin1(display.process->readLine()).trimmed().toInt(&ok);
    *name = QStringLiteral(":%1").arg(number);
    return ok && display.isRunning();
}

// The whole screen of the display through import, into file; null when it failed.
inline QImage grabScreen(const QString &import, const QString &display, const QString &file)
{
    QFile::remove(file);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(import, {"-display", display, "-window", "root", file});
    if (!process.waitForFinished(testsupport::scaledMs(20000)) || process.exitCode() != 0)
        return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// The program on the display, with the fresh home folder's environment; false when it did
// not start. Its error output goes to the test's; with errors given, it is also kept there.
inline bool startOnDisplay(Child &child, const QString &program, const QString &home, const QString &display,
                           QByteArray *errors = nullptr)
{
    QProcessEnvironment env = freshHome(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    child.process->setProcessEnvironment(env);
    child.process->setProcessChannelMode(errors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    child.process->setStandardOutputFile(QProcess::nullDevice());
    if (errors) {
        QProcess *process = child.process.get();
        QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
            const QByteArray text = process->readAllStandardError();
            errors->append(text);
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        });
    }
    child.process->start(program, {});
    return child.process->waitForStarted(testsupport::scaledMs(10000));
}

// xdotool with arguments on the display; true when it ran and succeeded, its output trimmed
// into output when asked for.
inline bool runXdotool(const QString &xdotool, const QString &display, const QStringList &arguments,
                       QString *output = nullptr)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("XAUTHORITY"));
    tool.setProcessEnvironment(env);
    tool.start(xdotool, arguments);
    if (!tool.waitForFinished(testsupport::scaledMs(20000)))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The first visible window whose name matches, as xdotool names it; empty when none came.
inline QString findWindow(const QString &xdotool, const QString &display, const QString &name, int timeoutMs)
{
    QString found;
    (void)QTest::qWaitFor([&] {
        QString ids;
        if (runXdotool(xdotool, display, {"search", "--onlyvisible", "--name", name}, &ids) && !ids.isEmpty())
            found = ids.split(QLatin1Char('\n')).constFirst();
        return !found.isEmpty();
    }, testsupport::scaledMs(timeoutMs));
    return found;
}

// The main window's part of a picture, into the screenshot folder (ORVANE_SCREENSHOT_DIR,
// else the working folder) under name.
inline void keepPicture(const QImage &shot, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    const QRect window = windowArea(shot);
    shot.copy(window.isEmpty() ? shot.rect() : window).save(QDir(folder).filePath(name));
}

} // namespace e2e
