/*
 * One process-wide title lives in a function-local static, built on first use; the getter hands
 * out a copy and the setter replaces it.
 */
#include "app/facade/applicationtitle.h"

namespace {
QString &storedTitle()
{
    static QString title;
    return title;
}
} // namespace

namespace applicationtitle {

QString title()
{
    return storedTitle();
}

void setTitle(const QString &title)
{
    storedTitle() = title;
}

} // namespace applicationtitle
