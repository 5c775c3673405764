#pragma once

// The default curve colours of every study, taken by output index: a study's first line is
// the first swatch, and so on. One list, so a TA-Lib study, a script study and their
// attribute dialogs agree on what "default" looks like.

#include <QStringList>

inline const QStringList &defaultColorSwatches()
{
    static const QStringList swatches = {
        QStringLiteral("#0094FF"), QStringLiteral("#FF6A00"), QStringLiteral("#FF006E"), QStringLiteral("#004586"),
        QStringLiteral("#FF420E"), QStringLiteral("#FFD320"), QStringLiteral("#579D1C"), QStringLiteral("#7E0021"),
        QStringLiteral("#83CAFF"), QStringLiteral("#314004"), QStringLiteral("#AECF00"), QStringLiteral("#4B1F6F"),
        QStringLiteral("#FF950E"), QStringLiteral("#C5000B"), QStringLiteral("#0084D1"),
    };
    return swatches;
}
