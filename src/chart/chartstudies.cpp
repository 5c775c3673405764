#include "chart/chartstudies.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTabWidget>

#include <qwt_text.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "marketdata/barseries.h"
#include "plot/candleplot.h"
#include "plot/flatsplitter.h"
#include "plot/indicatorplot.h"
#include "plot/plotdisplayname.h"

namespace {

constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kValueAxis = QwtPlot::yRight;
// The least height at which the price pane still shows a readable range of bars and prices,
// and the least a study pane gets where neither its time axis nor its values ask for more.
constexpr int kPricePaneMinimumHeight = 100;
constexpr int kStudyPaneMinimumHeight = 48;
// The price pane's share of the splitter against one study pane's.
constexpr int kPricePaneStretch = 3;
// On a splitter too short for every pane's minimum: the price pane's least share of it, and
// the least height of a study pane (its title and a sliver of its values).
constexpr double kPricePaneShare = 0.45;
constexpr int kStudyPaneFloor = 20;

} // namespace

ChartStudies::ChartStudies(CandlePlot *pricePane, FlatSplitter *splitter, BarSeries *series, QWidget *chart)
    : QObject(chart),
      m_pricePane(pricePane),
      m_splitter(splitter),
      m_series(series),
      m_chart(chart)
{
    // Panes keep their minimum heights: a squeezed splitter never folds one away.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(m_splitter->indexOf(m_pricePane), kPricePaneStretch);
    m_splitter->installEventFilter(this);
    applyMinimumHeights();
}

QVector<IndicatorPlot *> ChartStudies::overlays() const
{
    return m_pricePane->overlayIndicators();
}

QVector<QTAChartPlot *> ChartStudies::panes() const
{
    QVector<QTAChartPlot *> all;
    all.reserve(m_studyPanes.size() + 1);
    all.append(m_pricePane);
    for (IndicatorPlot *p : m_studyPanes)
        all.append(p);
    return all;
}

IndicatorPlot *ChartStudies::bottomStudyPane() const
{
    if (m_studyPanes.isEmpty())
        return nullptr;
    if (m_tabbed && m_tabs)
        return qobject_cast<IndicatorPlot *>(m_tabs->currentWidget());
    return m_studyPanes.constLast();
}

void ChartStudies::place(IndicatorPlot *pane)
{
    if (QwtTextLabel *title = pane->titleLabel()) {
        title->installEventFilter(this);
        title->setCursor(Qt::SizeVerCursor);
    }
    const int n = m_studyPanes.size();
    m_studyPanes.append(pane);
    if (m_tabbed && m_tabs) {
        if (m_tabs->isHidden())
            m_tabs->setVisible(true);
        m_tabs->addTab(pane, pane->displayNameItem()->text().text());
    } else {
        m_splitter->addWidget(pane);
    }
    pane->enableAxis(kTimeAxis, true);
    if (n == 0)
        m_pricePane->enableAxis(kTimeAxis, false);
    else if (!m_tabbed)
        m_studyPanes.at(n - 1)->enableAxis(kTimeAxis, false);
    applyMinimumHeights();
    if (!m_tabbed)
        balanceHeights();
}

bool ChartStudies::take(IndicatorPlot *pane)
{
    const int i = m_studyPanes.indexOf(pane);
    if (i < 0)
        return false;
    const bool wasLast = i == m_studyPanes.size() - 1;
    m_studyPanes.removeAt(i);
    if (wasLast) {
        if (m_studyPanes.isEmpty())
            m_pricePane->enableAxis(kTimeAxis, true);
        else
            m_studyPanes.constLast()->enableAxis(kTimeAxis, true);
        applyMinimumHeights();
    }
    return true;
}

IndicatorPlot *ChartStudies::tabbedPane(int index) const
{
    return m_tabs ? qobject_cast<IndicatorPlot *>(m_tabs->widget(index)) : nullptr;
}

void ChartStudies::removeTab(int index)
{
    if (!m_tabs)
        return;
    m_tabs->removeTab(index);
    if (m_tabs->count() == 0)
        m_tabs->hide();
}

void ChartStudies::setTabbed(bool on, int chartHeight)
{
    m_tabbed = on;
    if (on) {
        if (!m_tabs) {
            m_tabs = new QTabWidget(m_chart);
            m_tabs->setTabsClosable(true);
            m_tabs->setMovable(true);
            m_tabs->setDocumentMode(true);
            m_tabs->hide();
            m_splitter->insertWidget(1, m_tabs);
            connect(m_tabs, &QTabWidget::tabCloseRequested, this, &ChartStudies::tabCloseRequested);
        }
        for (IndicatorPlot *pane : qAsConst(m_studyPanes)) {
            pane->enableAxis(kTimeAxis, true);
            m_tabs->addTab(pane, pane->displayNameItem()->text().text());
        }
        if (m_tabs->count() > 0)
            m_tabs->show();
        // Sized once visible: a hidden splitter widget keeps no size.
        m_splitter->setSizes({int(chartHeight * 0.7), int(chartHeight * 0.3)});
        return;
    }
    for (IndicatorPlot *pane : qAsConst(m_studyPanes)) {
        pane->enableAxis(kTimeAxis, false);
        m_splitter->addWidget(pane);
        pane->show();
    }
    if (!m_studyPanes.isEmpty())
        m_studyPanes.constLast()->enableAxis(kTimeAxis, true);
    delete m_tabs;
    m_tabs = nullptr;
    applyMinimumHeights();
}

void ChartStudies::followSeriesLater(IndicatorPlot *study)
{
    QPointer<IndicatorPlot> guarded(study);
    QPointer<BarSeries> series(m_series);
    QMetaObject::invokeMethod(
        this,
        [this, guarded, series] {
            if (!guarded || !series)
                return;
            guarded->setBarSeries(series);
            emit studyFollowsSeries(guarded);
        },
        Qt::QueuedConnection);
}

void ChartStudies::forEachStudy(const std::function<void(IndicatorPlot *)> &apply) const
{
    for (IndicatorPlot *pane : m_studyPanes)
        apply(pane);
    const QVector<IndicatorPlot *> all = overlays();
    for (IndicatorPlot *overlay : all)
        apply(overlay);
}

void ChartStudies::setDirty(bool dirty)
{
    forEachStudy([dirty](IndicatorPlot *study) { study->setDirty(dirty); });
}

void ChartStudies::updateAll()
{
    forEachStudy([](IndicatorPlot *study) { study->updateAll(); });
}

void ChartStudies::updateIntraBar()
{
    forEachStudy([](IndicatorPlot *study) { study->update(true); });
}

int ChartStudies::timeAxisHeight(const QTAChartPlot *pane) const
{
    if (!pane->axisEnabled(kTimeAxis))
        return 0;
    const QWidget *axis = pane->axisWidget(kTimeAxis);
    return std::max(axis->height(), axis->sizeHint().height());
}

int ChartStudies::valueAxisRoom(const QTAChartPlot *pane) const
{
    const QwtScaleWidget *axis = pane->axisWidget(kValueAxis);
    const QwtScaleDraw *draw = pane->axisScaleDraw(kValueAxis);
    const int label = axis && draw ? int(std::ceil(draw->maxLabelHeight(axis->font()))) : 0;
    const int height = std::max(label, axis ? axis->fontMetrics().height() : 0);
    // Two labels and half a label between them.
    return 2 * height + height / 2;
}

int ChartStudies::naturalMinimumHeight(const QTAChartPlot *pane, int floor) const
{
    // A pane showing the time axis needs room for it twice over; a study pane needs room for
    // its time axis and two numbers on its value axis besides, or a new study on a small
    // chart comes up as a strip without a number to read it by.
    const int timeAxis = timeAxisHeight(pane);
    const int least = std::max(floor, 2 * timeAxis);
    return pane == m_pricePane ? least : std::max(least, timeAxis + valueAxisRoom(pane));
}

void ChartStudies::applyMinimumHeights()
{
    const int priceLeast = naturalMinimumHeight(m_pricePane, kPricePaneMinimumHeight);
    QVector<int> studyLeast;
    int needed = priceLeast;
    for (IndicatorPlot *pane : qAsConst(m_studyPanes)) {
        studyLeast.append(naturalMinimumHeight(pane, kStudyPaneMinimumHeight));
        needed += studyLeast.constLast() + m_splitter->handleWidth();
    }
    // Before the first layout the splitter has no height of its own; the minimums stand.
    const int available = m_splitter->height();
    const bool squeezed = !m_tabbed && !m_studyPanes.isEmpty() && m_splitter->isVisible() && available > 0
                          && available < needed;
    if (!squeezed) {
        m_pricePane->setMinimumHeight(priceLeast);
        for (int i = 0; i < m_studyPanes.size(); ++i)
            m_studyPanes.at(i)->setMinimumHeight(studyLeast.at(i));
        return;
    }
    // Too short for all: the price pane keeps its share, the study panes split the rest. The
    // pane under the time axis gets the axis on top of its share, or the axis would take
    // the whole share and leave that study no canvas.
    const int count = int(m_studyPanes.size());
    const int handles = count * m_splitter->handleWidth();
    const int price = std::min(priceLeast, int(available * kPricePaneShare));
    QVector<int> axisRoom;
    int allAxes = 0;
    for (IndicatorPlot *pane : qAsConst(m_studyPanes)) {
        axisRoom.append(timeAxisHeight(pane));
        allAxes += axisRoom.constLast();
    }
    const int each = std::max(kStudyPaneFloor, (available - handles - price - allAxes) / count);
    int studies = 0;
    for (int i = 0; i < count; ++i) {
        const int least = std::min(each + axisRoom.at(i), studyLeast.at(i));
        m_studyPanes.at(i)->setMinimumHeight(least);
        studies += least;
    }
    m_pricePane->setMinimumHeight(std::max(price, available - handles - studies));
}

void ChartStudies::balanceHeights()
{
    // A new pane would otherwise take its whole preferred height from the price pane; the
    // height is shared out instead, three shares for the price pane and one for each study.
    // Later changes of the chart's height go to the price pane alone (its stretch factor).
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != m_studyPanes.size() + 1)
        return;
    int total = 0;
    for (int size : qAsConst(sizes))
        total += size;
    // Before the first layout the splitter has no sizes yet; the chart's height stands in.
    if (total <= 0)
        total = m_chart->height();
    if (total <= 0)
        return;
    const int parts = kPricePaneStretch + m_studyPanes.size();
    int rest = total;
    for (int i = 1; i < sizes.size(); ++i) {
        sizes[i] = std::max(total / parts, m_studyPanes.at(i - 1)->minimumHeight());
        rest -= sizes.at(i);
    }
    sizes[0] = std::max(rest, m_pricePane->minimumHeight());
    m_splitter->setSizes(sizes);
}

bool ChartStudies::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_splitter && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        applyMinimumHeights();
        return QObject::eventFilter(watched, event);
    }
    if (watched->objectName() == QLatin1String("QwtPlotTitle")
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *label = qobject_cast<QWidget *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *pane = label ? label->parentWidget() : nullptr;
        const int index = pane ? m_splitter->indexOf(pane) : -1;
        if (index >= 0) {
            const QPoint pos = m_splitter->mapFromGlobal(mouse->globalPos());
            QList<int> sizes = m_splitter->sizes();
            if (event->type() == QEvent::MouseButtonPress) {
                m_titlePressPos = pos;
                m_titlePressIndex = index;
                m_titlePressSize = sizes.value(index);
            } else if ((mouse->buttons() & Qt::LeftButton) && index == m_titlePressIndex) {
                sizes[index] = m_titlePressSize + (m_titlePressPos.y() - pos.y());
                m_splitter->setSizes(sizes);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
