#pragma once

// Saved widget states come back from files a user may be sent: a watch list's workspace file
// keeps its columns as a table header's state, a chart file its panes' heights as a splitter's.
// QHeaderView::restoreState and QSplitter::restoreState read the lists in them with Qt's
// stream operators, which reserve room for the count they read before reading an item: a
// state claiming 2^30 items asks for gigabytes, and outside the sanitizers ends the program
// with an uncaught std::bad_alloc. Such a state is refused before Qt reads it.
//
// Each check is true when every list in the state holds no more items than its bytes could;
// a state Qt refuses on its own, or one that merely ends early, is harmless and passes.

#include <QByteArray>

namespace cxdata {

bool headerStateIsSound(const QByteArray &state);
bool splitterStateIsSound(const QByteArray &state);

} // namespace cxdata
