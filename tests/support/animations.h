#pragma once

// Qt's animations run on the real clock of the event loop. Tests do not wait for them: they
// jump every running animation under an object to its end, which fires finished() and the
// slots behind it exactly as a completed animation would.

class QObject;

namespace testsupport {

// Ends every running animation that is a descendant of root; returns how many it ended.
int finishAnimations(QObject *root);

} // namespace testsupport
