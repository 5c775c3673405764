/*
 * Makes the statement's row types known to Qt's meta-type system by name.
 */
#include "reports/reportcells.h"

void registerReportCellTypes()
{
    qRegisterMetaType<VariantCell>("VariantCell");
    qRegisterMetaType<StringCell>("StringCell");
    qRegisterMetaType<QList<VariantCell>>("QList<VariantCell>");
    qRegisterMetaType<QList<StringCell>>("QList<StringCell>");
}
