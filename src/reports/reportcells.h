#pragma once

// The row types of a parsed account statement. They cross from the parse task's thread to
// the GUI thread by queued invocations, so they are registered under the names the queued
// slots spell out.

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One statement row: cell name -> value converted by its column's type.
using VariantCell = QHash<QString, QVariant>;
// One column definition ("name", "type", "description", those present) or the statement's
// parameters (parameter name -> text).
using StringCell = QHash<QString, QString>;

// Registers "VariantCell", "StringCell", "QList<VariantCell>" and "QList<StringCell>";
// idempotent, cheap after the first call.
void registerReportCellTypes();
