#include "core/widgetstatecheck.h"

#include <QDataStream>

namespace cxdata {

namespace {

// The marker both widgets write first; a state without it is refused by Qt.
constexpr qint32 kVersionMarker = 0xff;
// The only header state version Qt reads.
constexpr qint32 kHeaderVersion = 0;

// Reads a list's count and skips what it counts when the bytes left can hold it (bits: the
// count is of bits, packed eight to a byte).
bool listFits(QDataStream &in, qint64 size, qint64 bytesPerItem, bool bits = false)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return true; // ends early: Qt reads nothing more either
    const qint64 bytes = bits ? (qint64(count) + 7) / 8 : qint64(count) * bytesPerItem;
    if (bytes > size - in.device()->pos())
        return false;
    in.skipRawData(int(bytes));
    return true;
}

// Reads the marker and version both widgets write first; false when Qt would refuse the
// state there (no marker), so nothing after them matters.
bool markedState(QDataStream &in, qint32 *version)
{
    in.setVersion(QDataStream::Qt_5_0);
    qint32 marker = 0;
    in >> marker >> *version;
    return in.status() == QDataStream::Ok && marker == kVersionMarker;
}

} // namespace

bool splitterStateIsSound(const QByteArray &state)
{
    QDataStream in(state);
    qint32 version = 0;
    // The sizes of the panes, ints.
    return !markedState(in, &version) || listFits(in, state.size(), 4);
}

bool headerStateIsSound(const QByteArray &state)
{
    QDataStream in(state);
    qint32 version = 0;
    if (!markedState(in, &version) || version != kHeaderVersion)
        return true;
    const qint64 size = state.size();
    qint32 orientation = 0;
    qint32 order = 0;
    qint32 sortSection = 0;
    bool sortShown = false;
    in >> orientation >> order >> sortSection >> sortShown;
    // Visual and logical indices (ints), the hidden sections (bits), their sizes (int pairs).
    if (!listFits(in, size, 4) || !listFits(in, size, 4) || !listFits(in, size, 0, true) || !listFits(in, size, 8))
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
    return listFits(in, size, 8);
}

} // namespace cxdata
