#pragma once

// The drawing format bar's style controls: the stroke (PenToolSet), the fill (BrushToolSet)
// and the symbol of the symbol tool (SymbolToolSet), with the colour thumb whose drop-down
// holds a whole colour dialog and the swatch commands (ColorDialogWidgetAction).
//
// Only user choices emit: a combo box's activated() comes from the user, and setPen() and
// setBrush() show a style without announcing it.

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QWidgetAction>
#include <QWidget>

// The swatch files the colour action loads and saves.
#include "plot/defaultcolorswatches.h"

// The swatch files live under the services' configuration folder.
#include "app/facade/appservices.h"

class BrushStyleComboBox;
class ColorToolButton;
class PenStyleComboBox;
class PenWidthComboBox;
class QColorDialog;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QMenu;
class QSpinBox;

class ColorDialogWidgetAction : public QWidgetAction
{
    Q_OBJECT

public:
    ColorDialogWidgetAction(const AppServices &services, QObject *parent);

    // The dialog's current colour; invalid before the dialog exists.
    QColor color() const;
    ColorToolButton *thumb() const { return m_thumb; }
    QColorDialog *colorDialog() const { return m_dialog; }

signals:
    void colorSelected(QColor color);

public slots:
    void setColor(QColor color);

private slots:
    void updateThumbColor(QColor color);
    void copyToClipboard();
    void replaceSwatches();
    void saveSwatches();
    void resetCustomColors();

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    ColorToolButton *m_thumb;
    const AppServices m_services;
    QMenu *m_menu;
    QColorDialog *m_dialog = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

class PenToolSet : public QWidget
{
    Q_OBJECT

public:
    explicit PenToolSet(const AppServices &services, QWidget *parent = nullptr);

    QPen pen() const;
    void setPen(QPen pen);
    ColorDialogWidgetAction *colorAction() const { return m_color; }
    PenWidthComboBox *widthBox() const { return m_width; }
    PenStyleComboBox *styleBox() const { return m_style; }

signals:
    void penSelected(QPen pen);

public slots:
    void setColor(QColor color);

private slots:
    void connectSignals();
    void penAccepted();

private:
    int m_quiet = 0;
    QLabel *m_caption;
    ColorDialogWidgetAction *m_color;
    PenWidthComboBox *m_width;
    PenStyleComboBox *m_style;
};

class BrushToolSet : public QWidget
{
    Q_OBJECT

public:
    explicit BrushToolSet(const AppServices &services, QWidget *parent = nullptr);

    QBrush brush() const;
    void setBrush(QBrush brush);
    ColorDialogWidgetAction *colorAction() const { return m_color; }
    BrushStyleComboBox *styleBox() const { return m_style; }

signals:
    void brushSelected(QBrush brush);

public slots:
    void setColor(QColor color);

private slots:
    void connectSignals();
    void brushAccepted();

private:
    int m_quiet = 0;
    QLabel *m_caption;
    ColorDialogWidgetAction *m_color;
    BrushStyleComboBox *m_style;
};

class SymbolToolSet : public QWidget
{
    Q_OBJECT

public:
    explicit SymbolToolSet(QWidget *parent = nullptr);

    // A QwtSymbol::Style number.
    int symbolStyle() const;
    int symbolSize() const;
    QComboBox *styleBox() const { return m_style; }
    QSpinBox *sizeBox() const { return m_size; }

private slots:
    void connectSignals() {}

private:
    QLabel *m_caption;
    QComboBox *m_style;
    QSpinBox *m_size;
};

