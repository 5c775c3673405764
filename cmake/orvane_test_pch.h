// Headers every test includes; precompiled once for all test executables.
#pragma once
#ifdef __cplusplus
#include "orvane_pch.h"
#include <QSignalSpy>
#include <QtTest/QTest>
#endif
