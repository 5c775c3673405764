#pragma once

// The chart toolbar's symbol box. When the chart's symbol is not a row of the catalogue (or
// there is no catalogue) no row is selected, and the box names the symbol through its
// placeholder text; the toolkit's own combo box leaves that text unpainted, so this one
// paints it.

#include <QComboBox>

class SymbolComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit SymbolComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
