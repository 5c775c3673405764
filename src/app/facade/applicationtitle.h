#pragma once

// The maker's and product's display name that window and dialog titles carry, set once by
// the application controller at start-up; empty until then. Kept here, below every window
// library, so a dialog of any of them carries the same title as the main window.

#include <QString>

namespace applicationtitle {

QString title();
void setTitle(const QString &title);

} // namespace applicationtitle
