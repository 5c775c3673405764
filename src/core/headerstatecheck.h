#pragma once

// A table header's saved state comes back from files a user may be sent (a watch list's
// workspace file keeps its columns that way). QHeaderView::restoreState reads the lists in it
// with Qt's stream operators, which reserve room for the count they read before reading an
// item: a state that claims 0xFF000000 sections asks for gigabytes, and outside the sanitizers
// ends the program with an uncaught std::bad_alloc. Such a state is refused before Qt reads it.

#include <QByteArray>

namespace cxdata {

// True when every list in the header state holds no more items than its bytes could (a state
// Qt refuses on its own, or one that merely ends early, is harmless and passes).
bool headerStateIsSound(const QByteArray &state);

} // namespace cxdata
