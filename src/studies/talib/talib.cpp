/*
 * Forwards name lookups and enumeration to TA-Lib and wraps the results in new TAFuncInfo objects.
 * Enumeration passes the TALib object through a C callback, which emits one signal per function.
 */
#include "studies/talib/talib.h"

#include <ta_libc.h>

#include "studies/talib/tacustominfo.h"

namespace {

const TA_FuncHandle *lookUp(const QString &name)
{
    const TA_FuncHandle *handle = nullptr;
    const QByteArray latin = name.toLatin1();
    if (TA_GetFuncHandle(latin.constData(), &handle) != TA_SUCCESS)
        return nullptr;
    return handle;
}

void emitOne(const TA_FuncInfo *info, void *opaque)
{
    TALib *library = static_cast<TALib *>(opaque);
    emit library->funcEnumerated(new TAFuncInfo(info));
}

} // namespace

// The function-local static makes the call run once, on first use, even if several threads arrive
// together.
void taLibInitialise()
{
    // Without it the candlestick functions would compare against zeroed candle settings.
    static const bool initialised = TA_Initialize() == TA_SUCCESS;
    Q_UNUSED(initialised)
}

TALib::TALib(QObject *parent)
    : QObject(parent)
{
    taLibInitialise();
}

TAFuncInfo *TALib::functionInfo(const QString &name) const
{
    const TA_FuncHandle *handle = lookUp(name);
    return handle ? new TAFuncInfo(handle) : nullptr;
}

bool TALib::hasFunction(const QString &name) const
{
    return lookUp(name) != nullptr;
}

void TALib::enumFunctions()
{
    TA_ForEachFunc(&emitOne, this);
}
