/*
 * Fills the channel list and ties it to a LinkSymbol in both directions; setChannel() ignores an
 * unchanged channel, which ends the round trip.
 */
#include "widgets/linksymbolcombobox.h"

#include "widgets/linksymbol.h"

LinkSymbolComboBox::LinkSymbolComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_linkSymbol(new LinkSymbol(this))
{
    addItem(QStringLiteral("-"));
    for (int channel = 1; channel <= ChannelCount; ++channel)
        addItem(QString::number(channel));
    setToolTip(tr("Linking Symbol by Channel"));

    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), m_linkSymbol, &LinkSymbol::setChannel);
    connect(m_linkSymbol, &LinkSymbol::channelChanged, this, &QComboBox::setCurrentIndex);
}
