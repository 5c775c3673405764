#pragma once

// The colour swatches. The default curve colours of every study, taken by output index: a
// study's first line is the first swatch, and so on. One list, so a TA-Lib study, a script
// study and their attribute dialogs agree on what "default" looks like.
//
// The colour dialogs' custom colours can be kept in an INI file: group "swatches", keys "000",
// "001", ... (the slot index, three digits) holding colour names ("#rrggbb"). The zero-padded
// keys sort in slot order, so a saved file loads back into the same slots.

#include <QString>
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

// Custom colour i becomes default swatch i; the slots after the fifteen become white.
void applyDefaultColorSwatches();
// Fills the custom colours in key order from the file, the rest with white; a value that is
// not a colour gives black. A missing file leaves every slot white and returns false.
bool loadColorSwatches(const QString &path);
// Writes every custom colour; false when the file could not be written.
bool saveColorSwatches(const QString &path);
