#pragma once

// Decorates a price pane with a horizontal line at the last close and a status label in
// the canvas' bottom-left corner (how current the chart's data is).

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/chartcolorscheme.h"

class QwtPlot;
class QwtPlotItem;
class QwtPlotTextLabel;
class HorizontalLineMarker;
class TACandles;

class PriceCurveController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showPriceLine READ showPriceLine WRITE setShowPriceLine NOTIFY showPriceLineChanged)

public:
    // The pane is not owned; the label and the price line are.
    PriceCurveController(QwtPlot *plot, QObject *parent = nullptr);
    ~PriceCurveController() override;

    bool showPriceLine() const { return m_showPriceLine; }

    QString labelText() const;
    // The label shows while the text is not empty.
    void setLabelText(const QString &text);
    // Moves the price line to the last close; an empty series leaves it where it is.
    void setSamples(const TACandles &samples);
    void setColorScheme(const ChartColorScheme &scheme);

    QwtPlotTextLabel *label() const { return m_label; }
    HorizontalLineMarker *priceLine() const { return m_priceLine; }

Q_SIGNALS:
    void showPriceLineChanged(bool);

public Q_SLOTS:
    void setShowPriceLine(bool b);

private Q_SLOTS:
    void onItemAttached(QwtPlotItem *item, bool on);

private:
    void attach(QwtPlotItem *item, bool on);

    QPointer<QwtPlot> m_plot;
    QwtPlotTextLabel *m_label = nullptr;
    HorizontalLineMarker *m_priceLine = nullptr;
    bool m_showPriceLine = false;
    ChartColorScheme m_colorScheme;
    // True while this controller attaches or detaches its own items.
    bool m_attaching = false;
};
