#pragma once

// Edits one study curve: its title on a foldable header, its colour and its line width.

#include <QColor>
#include <QString>
#include <QWidget>

class CollapsibleWidgetArea;
class ColorToolButton;
class PenWidthComboBox;

class CurveStyleEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CurveStyleEditWidget(QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QColor color() const;
    void setColor(const QColor &color);
    int lineWidth() const;
    void setLineWidth(int width);

    CollapsibleWidgetArea *area() const { return m_area; }
    ColorToolButton *colorButton() const { return m_colorButton; }
    PenWidthComboBox *widthCombo() const { return m_widthCombo; }

private:
    CollapsibleWidgetArea *m_area;
    ColorToolButton *m_colorButton;
    PenWidthComboBox *m_widthCombo;
};
