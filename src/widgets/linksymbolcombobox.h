#pragma once

// The toolbar control of a window's symbol link channel: "-" for none and "1" to "4". The
// item index is the channel number, and the combo box and its LinkSymbol follow each other
// both ways, so a user's choice and a restored channel end up in the same state.

#include <QComboBox>

class LinkSymbol;

class LinkSymbolComboBox : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = 4;

    explicit LinkSymbolComboBox(QWidget *parent = nullptr);

    LinkSymbol *linkSymbol() const { return m_linkSymbol; }

private:
    LinkSymbol *m_linkSymbol;
};
