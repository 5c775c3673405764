#pragma once

// The chart toolbar's symbol box. When the chart's symbol is not a row of the catalogue (or
// there is no catalogue) no row is selected, and the box names the symbol through its
// placeholder text; the toolkit's own combo box leaves that text unpainted, so this one
// paints it.
//
// The box is at least as wide as its minimum contents length and widens to the text it
// shows: the toolkit sizes a box once, on first show, usually before the catalogue is
// loaded, and a feed-qualified symbol is longer than that minimum.

#include <QComboBox>

class SymbolComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit SymbolComboBox(QWidget *parent = nullptr);

    // The current row's text, or the placeholder text while no row is selected.
    QString shownText() const;
    // Call after changing the placeholder text, which the toolkit does not announce.
    void shownTextChanged();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize fitShownText(QSize hint) const;
};
