#pragma once

#include <QString>

// The build id every crash report carries, so that a report can be matched with the build
// that produced it: the source revision when the build was given one, otherwise an id
// derived from the version and the time of the build. 40 hexadecimal digits either way.
QString crashReportBuildId();

// The folder crash dumps are written into: the application's cache folder, or the
// temporary folder when there is none. The crash reporter uploads and deletes files only
// from here.
QString crashDumpFolder();
