#pragma once

// Every engine that runs a user's script (the console and the script files it runs, a sheet,
// a study and the readers of study files) is made ready the same way, by this one function,
// before any of the user's code runs there: the bounds on the built-ins that would otherwise
// end the program, and the guard that puts what a script leaves behind under the time limit
// (scriptcallbackguard.h). Their JavaScript lives in the library's resources, one file a topic.

#include <QString>

class QJSEngine;
class ScriptCallbackGuard;

// Sets up engine for user scripts with runs of timeLimitMs; the guard returned is the engine's
// child. When a part cannot be installed the guard says why (installed(), failure()) and the
// engine runs no script.
ScriptCallbackGuard *setUpScriptEngine(QJSEngine *engine, int timeLimitMs);

// The text of one of the engine set-up's JavaScript files, null when the build has none so named.
QString scriptResource(const QString &name);
