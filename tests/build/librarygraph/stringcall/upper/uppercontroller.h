/*
 * Offers rebuildEverything() as a slot, so it can be invoked by name.
 */
#pragma once

#include <QObject>

#include "lower/lowerpanel.h"

class UpperController : public QObject
{
    Q_OBJECT

public slots:
    void rebuildEverything();

private:
    LowerPanel m_panel;
};
