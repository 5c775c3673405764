#pragma once

// A chart file ("*.chart", as a workspace folder or an exchange file holds it) read into a
// fresh chart window the way the workspace reader opens one: the "chart" group, the early
// settings, the built-in studies of "indicators" and "overlays", then the rest of the look,
// the scales and the drawings; then the window painted. No data feed answers: the chart
// holds no bars, as a chart does until its history arrives.
// Promise: whatever the file says, the window comes up and paints.

#include <QImage>
#include <QSettings>
#include <QWidget>

#include <memory>

#include "chart/chartstudyrestore.h"
#include "chart/qtachartchart.h"
#include "fuzzcheck.h"
#include "widgets/linksymbol.h"

inline void readChartFile(const QString &path)
{
    // The host stands for the workspace's sub-window.
    auto host = std::make_unique<QWidget>();
    auto *chart = new QTAChartChart(nullptr, nullptr, CandleStream::BarCountSource(), host.get());
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("chart"));
    const QString interval = settings.value(QStringLiteral("interval")).toString();
    chart->setInterval(interval.isEmpty() ? QStringLiteral("m5") : interval);
    chart->setSymbol(settings.value(QStringLiteral("symbol")).toString());
    chart->linkSymbol()->setChannel(settings.value(QStringLiteral("symbolLink"), 0).toInt());
    chart->setIntervalChannel(settings.value(QStringLiteral("intervalLink"), 0).toInt());
    chart->setDataFeed(fx::DataFeed(settings.value(QStringLiteral("dataFeed"), QStringLiteral("FXCM")).toString()));
    settings.endGroup();
    chart->readEarlySettings(settings);
    settings.beginGroup(QStringLiteral("indicators"));
    restoreChartStudies(settings, chart, nullptr);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("overlays"));
    restoreChartStudies(settings, chart, nullptr);
    settings.endGroup();
    chart->readSettings(settings);

    chart->resize(480, 320);
    QImage image(480, 320, QImage::Format_ARGB32_Premultiplied);
    static_cast<QWidget *>(chart)->render(&image);
    ORVANE_FUZZ_CHECK(!image.isNull());
}
