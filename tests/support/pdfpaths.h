#pragma once

// Reads the page content streams of a PDF that Qt wrote (Flate streams inflated) and finds
// path operators a PDF reader rejects: a closepath ("h") or a segment ("l", "c", "v", "y")
// with no current point, which readers report as "No current point in closepath".

#include <QByteArray>
#include <QStringList>

// One line per malformed operator: the operator and the tokens before it.
QStringList pdfPathFaults(const QByteArray &pdf);
