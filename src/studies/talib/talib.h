#pragma once

// The one door to TA-Lib's function tables: enumerating every function (for the study
// browser and the indicator menu) and looking one up by name.

#include <QObject>
#include <QString>

class TAFuncInfo;

// Brings TA-Lib's global settings (candle settings, unstable periods) to their defaults once
// per process; every entry point into TA-Lib calls it first.
void taLibInitialise();

class TALib : public QObject
{
    Q_OBJECT

public:
    explicit TALib(QObject *parent = nullptr);

    // A new description owned by the caller; null when TA-Lib does not know the name.
    TAFuncInfo *functionInfo(const QString &name) const;
    bool hasFunction(const QString &name) const;

public Q_SLOTS:
    // Emits funcEnumerated once per function, in TA-Lib's table order, before it returns.
    void enumFunctions();

Q_SIGNALS:
    // The receiver owns the description.
    void funcEnumerated(TAFuncInfo *funcInfo);
};
