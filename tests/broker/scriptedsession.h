#pragma once

// Makes the next broker session (a bare library session, a session client or a facade) on a
// backend the test drives, and hands that backend back. The backend factory is global to the
// library stand-in, so it is set for exactly the one creation and cleared again.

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
