#pragma once

namespace orvane {

// Registers the embedded resource bundle (":/icons/..."). Linked from a static library the
// bundle is not registered by itself; call this before the first resource is used. Calling
// it again does nothing.
void initResources();

} // namespace orvane
