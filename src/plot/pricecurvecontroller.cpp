/*
 * Keeps two plot items alive and attaches them to the pane only while they have something to show:
 * the label follows its text, the price line its switch. Values and colours are written to the
 * items even while they are detached, so they are current when shown. Attaching goes through
 * attach(), whose flag lets onItemAttached tell its own changes from foreign ones. A foreign
 * detach clears the pointer, which is why the methods test it before use.
 */
#include "plot/pricecurvecontroller.h"

#include <QFont>

#include <qwt_plot.h>
#include <qwt_plot_textlabel.h>
#include <qwt_text.h>

#include "marketdata/tacandles.h"
#include "plot/autoreplotguard.h"
#include "plot/horizontallinemarker.h"

PriceCurveController::PriceCurveController(QwtPlot *plot, QObject *parent)
    : QObject(parent),
      m_plot(plot),
      m_label(new QwtPlotTextLabel),
      m_priceLine(new HorizontalLineMarker)
{
    QwtText text(QString(), QwtText::PlainText);
    text.setRenderFlags(Qt::AlignLeft | Qt::AlignBottom);
    QFont font;
    font.setPixelSize(13);
    text.setFont(font);
    m_label->setText(text);

    m_priceLine->setYAxis(QwtPlot::yRight);
    m_priceLine->setZ(21);

    if (plot)
        connect(plot, &QwtPlot::itemAttached, this, &PriceCurveController::onItemAttached);
}

PriceCurveController::~PriceCurveController()
{
    // Deleting an attached item detaches it, and that notice still arrives here because QObject
    // drops connections only later. The flag keeps the slot from touching the pointers meanwhile.
    m_attaching = true;
    delete m_label;
    delete m_priceLine;
}

// The pane deletes the items attached to it when it goes. Its detach notice comes first: an
// item that leaves the pane other than through this controller is no longer this one's.
void PriceCurveController::onItemAttached(QwtPlotItem *item, bool on)
{
    if (on || m_attaching)
        return;
    if (item == m_label)
        m_label = nullptr;
    else if (item == m_priceLine)
        m_priceLine = nullptr;
}

void PriceCurveController::attach(QwtPlotItem *item, bool on)
{
    // The guarded plot pointer becomes null once the pane is destroyed.
    if (!item || !m_plot)
        return;
    m_attaching = true;
    if (on)
        item->attach(m_plot);
    else
        item->detach();
    m_attaching = false;
}

QString PriceCurveController::labelText() const
{
    return m_label ? m_label->text().text() : QString();
}

void PriceCurveController::setLabelText(const QString &text)
{
    if (!m_label)
        return;
    AutoReplotGuard guard(m_plot);
    // Changing a copy of the current text keeps its font, alignment and colours.
    QwtText label = m_label->text();
    label.setText(text, QwtText::PlainText);
    m_label->setText(label);
    attach(m_label, !text.isEmpty());
}

void PriceCurveController::setSamples(const TACandles &samples)
{
    if (m_priceLine && !samples.close.isEmpty())
        m_priceLine->setValue(samples.close.constLast());
}

void PriceCurveController::setShowPriceLine(bool b)
{
    if (b == m_showPriceLine)
        return;
    m_showPriceLine = b;
    {
        // The guard's scope closes before the signal, so listeners run outside it.
        AutoReplotGuard guard(m_plot);
        attach(m_priceLine, b);
    }
    emit showPriceLineChanged(b);
}

void PriceCurveController::setColorScheme(const ChartColorScheme &scheme)
{
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    if (m_label) {
        QwtText label = m_label->text();
        QColor background = scheme.color(0);
        background.setAlphaF(0.5);
        label.setBackgroundBrush(QBrush(background, Qt::SolidPattern));
        label.setColor(scheme.color(1));
        m_label->setText(label);
    }
    if (m_priceLine) {
        m_priceLine->setPen(scheme.pen(11));
        m_priceLine->itemChanged();
    }
}
