#pragma once

// Planted: the lower library names a class of the library above it without including it.
class UpperWindow;

class LowerView
{
public:
    UpperWindow *window = nullptr;
};
