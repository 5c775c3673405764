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

inline void readChartFile(const QString &path)
{
    // The host stands for the workspace's sub-window.
    auto host = std::make_unique<QWidget>();
    auto *chart = new QTAChartChart(nullptr, nullptr, CandleStream::BarCountSource(), host.get());
    QSettings settings(path, QSettings::IniFormat);
    openChartFile(settings, chart, nullptr);

    chart->resize(480, 320);
    QImage image(480, 320, QImage::Format_ARGB32_Premultiplied);
    static_cast<QWidget *>(chart)->render(&image);
    ORVANE_FUZZ_CHECK(!image.isNull());
}
