#pragma once

// Edits one stroke in a row: its colour, its width and its line style. The level editors
// put one in each level's row.

#include <QColor>
#include <QWidget>

class ColorToolButton;
class PenStyleComboBox;
class PenWidthComboBox;

class StrokeStyleEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StrokeStyleEditWidget(QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);
    double width() const;
    // The width box holds whole pixels: the width is truncated towards zero.
    void setWidth(double width);
    int penStyle() const;
    void setPenStyle(int style);

    ColorToolButton *colorButton() const { return m_colorButton; }
    PenWidthComboBox *widthCombo() const { return m_widthCombo; }
    PenStyleComboBox *styleCombo() const { return m_styleCombo; }

private:
    ColorToolButton *m_colorButton;
    PenWidthComboBox *m_widthCombo;
    PenStyleComboBox *m_styleCombo;
};
