#include "core/headerstatecheck.h"

#include <QDataStream>

namespace cxdata {

namespace {

// The version marker and version QHeaderView writes first; any other start is refused by Qt.
constexpr qint32 kVersionMarker = 0xff;
constexpr qint32 kVersion = 0;

} // namespace

bool headerStateIsSound(const QByteArray &state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 marker = 0;
    qint32 version = 0;
    in >> marker >> version;
    if (in.status() != QDataStream::Ok || marker != kVersionMarker || version != kVersion)
        return true;

    // Reads a count and skips what it counts when the bytes left can hold it.
    const auto listFits = [&in, &state](qint64 bytesPerItem, bool bits) {
        quint32 count = 0;
        in >> count;
        if (in.status() != QDataStream::Ok)
            return true; // ends early: Qt reads nothing more either
        const qint64 bytes = bits ? (qint64(count) + 7) / 8 : qint64(count) * bytesPerItem;
        if (bytes > state.size() - in.device()->pos())
            return false;
        in.skipRawData(int(bytes));
        return true;
    };
    qint32 orientation = 0;
    qint32 order = 0;
    qint32 sortSection = 0;
    bool sortShown = false;
    in >> orientation >> order >> sortSection >> sortShown;
    // Visual and logical indices (ints), the hidden sections (bits), their sizes (int pairs).
    if (!listFits(4, false) || !listFits(4, false) || !listFits(0, true) || !listFits(8, false))
        return false;
    // length, section count, five flags, stretch and contents sections, default and minimum
    // section size, alignment, resize mode.
    qint32 numbers[8];
    bool flags[5];
    in >> numbers[0] >> numbers[1];
    for (bool &flag : flags)
        in >> flag;
    for (int i = 2; i < 8; ++i)
        in >> numbers[i];
    // The sections, two ints each at the least.
    return listFits(8, false);
}

} // namespace cxdata
