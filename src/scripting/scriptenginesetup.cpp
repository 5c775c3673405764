#include "scripting/scriptenginesetup.h"

#include <QFile>

#include "scripting/scriptcallbackguard.h"

// Q_INIT_RESOURCE declares the bundle's registration function in the global namespace. The
// bundle lives in a static library, where nothing else would pull it in.
static void registerScriptEngineBundle()
{
    Q_INIT_RESOURCE(scriptengine);
}

QString scriptResource(const QString &name)
{
    static const bool registered = (registerScriptEngineBundle(), true);
    Q_UNUSED(registered)
    QFile file(QStringLiteral(":/scripting/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

ScriptCallbackGuard *setUpScriptEngine(QJSEngine *engine, int timeLimitMs)
{
    return ScriptCallbackGuard::install(engine, timeLimitMs);
}
