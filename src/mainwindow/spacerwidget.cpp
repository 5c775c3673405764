/*
 * Lets a layout grow the widget but not shrink it below its size hint.
 */
#include "mainwindow/spacerwidget.h"

SpacerWidget::SpacerWidget(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}
