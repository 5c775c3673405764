#pragma once

// The form both study attribute dialogs share (the TA-Lib study's and the script study's):
// the inputs table, the curve styles, the value axis, levels and digits, the price source and
// bars offset, and OK / Cancel / Restore Defaults. Each dialog adds what is its own (its input
// model, a help page) and decides what the defaults are; what the attributes object holds is
// moved between it and the widgets here, in one place.

#include <QList>
#include <QString>
#include <QStringList>

#include "plot/indicatorparameters.h"

class CurveStyleListEditWidget;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableView;
class QWidget;

namespace cxta {
class IndicatorAttributes;
}

struct StudyAttributesForm
{
    QTabWidget *tabWidget = nullptr;
    QWidget *parametersTab = nullptr;
    QWidget *styleTab = nullptr;
    QWidget *axisTab = nullptr;
    QWidget *seriesTab = nullptr;
    QTableView *optInputTableView = nullptr;
    QScrollArea *curveStyleScrollArea = nullptr;
    CurveStyleListEditWidget *curveStyles = nullptr;
    QGroupBox *yAxisBox = nullptr;
    QLabel *maxLabel = nullptr;
    QLabel *minLabel = nullptr;
    QLabel *levelsLabel = nullptr;
    QLabel *digitsLabel = nullptr;
    QLabel *priceSourceLabel = nullptr;
    QLabel *barsOffsetLabel = nullptr;
    QLineEdit *yMax = nullptr;
    QLineEdit *yMin = nullptr;
    QLineEdit *levels = nullptr;
    QLineEdit *digits = nullptr;
    QComboBox *priceSource = nullptr;
    QSpinBox *barsOffset = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    // Builds the form into the dialog (layout, the four pages, the curve-style list, the price
    // sources, the buttons with OK as the default and Escape on Cancel) and its texts.
    void setupUi(QDialog *dialog);
    void retranslateUi();

    void selectPriceSource(int source);
    // Price source Close, bars offset 0, and one curve style per title in the default swatch
    // colours (red past the swatches) at width 2; no titles leave the curve styles alone.
    void showDefaults(const QStringList &curveTitles);
    // The attributes' axis, series and pens shown; pen i's title is curveTitles[i] (empty past
    // the end).
    void showAttributes(const cxta::IndicatorAttributes &attributes, const QStringList &curveTitles);
    // The widgets written into the attributes, with these parameters, in one go.
    void writeAttributes(cxta::IndicatorAttributes *attributes, const cxta::IndicatorParameters &parameters) const;
    // Bit 0 set: Apply and Close in place of Cancel (editing an attached study).
    void setEditButtons(int mode);
};
