#pragma once

// The process's limit of open file descriptors. Every socket is one, so whatever accepts
// connections from outside (the web API's streams) keeps its count well below this limit,
// and the start-up lifts the soft limit as far as the system lets an ordinary process.

#include <QtGlobal>

namespace cxdata {

// The soft limit of open descriptors; -1 when the system names none or cannot tell.
qint64 openFileLimit();

// Raises the soft limit to the hard one; true when the soft limit now equals it (also when
// it did before), false where the system has no such limit or refused.
bool raiseOpenFileLimit();

} // namespace cxdata
