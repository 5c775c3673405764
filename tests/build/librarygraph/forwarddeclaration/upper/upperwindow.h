/*
 * Holds its LowerView by value, so it needs the full definition.
 */
#pragma once

#include "lower/lowerview.h"

class UpperWindow
{
public:
    LowerView view;
};
