#include "widgets/linksymbol.h"

LinkSymbol::LinkSymbol(QObject *parent)
    : QObject(parent)
{
}

void LinkSymbol::setChannel(int channel)
{
    if (channel == m_channel)
        return;
    m_channel = channel;
    emit channelChanged(channel);
}

void LinkSymbol::setSymbol(fx::ChartSymbol symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    if (m_channel > 0)
        emit symbolChanged(m_channel, m_symbol);
}

void LinkSymbol::changeSymbol(int channel, fx::ChartSymbol symbol)
{
    if (channel <= 0 || channel != m_channel)
        return;
    if (symbol == m_symbol)
        return;
    // Not stored here: a window that cannot show the symbol never reports back and keeps
    // the one it has, so a later broadcast of the same symbol asks it again.
    emit activate(symbol);
}
