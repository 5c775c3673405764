#pragma once

// Makes the next broker session (a bare library session, a session client or a facade) on a
// backend the test drives, and hands that backend back. The backend factory is global to the
// library stand-in, so it is set for exactly the one creation and cleared again.

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "platform/forexconnect/scriptedbackend.h"

template <class Backend = o2gstandin::ScriptedBackend, class Make>
auto madeOnBackend(Backend **backend, Make make)
{
    o2gstandin::setBackendFactory([backend] {
        auto made = std::make_unique<Backend>();
        *backend = made.get();
        return made;
    });
    auto made = make();
    o2gstandin::setBackendFactory(nullptr);
    return made;
}

// Logs a facade in and waits until it has told the windows that its tables are loaded: the
// table manager reports them loaded before that signal reaches anyone, so a wait on the
// manager alone can look at a window that has not heard of the new tables yet.
template <class Facade>
void loginAndLoadTables(Facade *facade)
{
    QSignalSpy loaded(facade, &Facade::tablesLoaded);
    facade->login();
    QTRY_VERIFY(!loaded.isEmpty());
}
