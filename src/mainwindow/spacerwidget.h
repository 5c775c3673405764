#pragma once

// Takes the slack between the status bar's permanent widgets, so the server time sits apart
// from the connection state. A class of its own so a style sheet can select it.

#include <QWidget>

class SpacerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SpacerWidget(QWidget *parent = nullptr);
};
