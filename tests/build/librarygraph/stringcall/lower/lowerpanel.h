/*
 * Calls a method on its owner by name, without the type.
 */
#pragma once

#include <QObject>

class LowerPanel : public QObject
{
    Q_OBJECT

public:
    void refresh(QObject *owner);
};
