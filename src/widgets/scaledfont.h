#pragma once

// Emphasised texts (the tickets' rates, the quote button, the logout dialog's status line)
// follow the application's default font, scaled by a factor but never past a cap, so a large
// desktop font does not blow the small windows up.

#include <QFont>

// The application's default font with its point size set to min(default size x factor, cap).
// A default font sized in pixels (no point size) is returned unchanged.
QFont scaledFont(qreal factor, qreal cap);
