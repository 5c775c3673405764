#pragma once

// A walk over the QDataStream form of QVariant values that decodes nothing, run on bytes from
// outside the program before Qt decodes them (the INI check of settings and chart files, the
// drawings' clipboard reader).
//
// Qt's stream operators trust the counts they read: a list that says it holds 0xFFFFFFFF items
// makes Qt reserve room for them before reading one, which asks for nearly 2^64 bytes and ends
// the program with an uncaught std::bad_alloc; values nested a hundred thousand deep exhaust
// the stack of its recursive reader. The walk follows the stream as Qt reads it, in the form
// of the stream's version, and refuses a count larger than the bytes left could hold, nesting
// deeper than the caller allows, and every type it does not know.

#include <QByteArray>

namespace cxdata {

struct VariantStreamRules
{
    // The QDataStream version the bytes are read with (Qt 4.0, 7, or later).
    int version = 0;
    // A value nested deeper than this is refused; the outermost one is at depth 0.
    int maxDepth = 8;
    // For a reader that takes what it can, as QSettings' INI reader does: once the bytes run
    // out Qt reads zeros, which allocate nothing, and a string length Qt refuses only spoils
    // that string, so both pass. Otherwise the bytes must hold every value whole.
    bool partialValuesPass = false;
    // Besides numbers, texts, bytes, geometry, lists, maps, colours, brushes, pens (and, in
    // Qt 4's form, fonts): the types settings hold too, small integers, dates and times,
    // addresses, locales, bit arrays, hashes, identifiers and types named in the stream.
    bool settingsTypes = false;
};

class VariantStreamWalk
{
public:
    VariantStreamWalk(const QByteArray &bytes, const VariantStreamRules &rules);

    // One QVariant: its type, from Qt 4.2 on a null flag, and the value.
    bool variant(int depth = 0);
    // A QVariantMap as QDataStream writes one outside a QVariant: a count, then key and value
    // pairs, the values one level deeper.
    bool variantMap(int depth = 0);
    // A container's count, refused when the bytes left could not hold that many items of at
    // least minimumItemBytes each (Qt reserves room for them before reading one).
    bool count(quint32 *value, qint64 minimumItemBytes);

private:
    bool value(quint32 type, int depth);
    bool settingsValue(quint32 type, int depth, bool *known);
    bool paintValue(quint32 type);
    bool variants(int depth);
    bool entries(int depth);
    bool userType(int depth);
    bool brush();
    bool pen();
    bool dateTime();
    bool string();
    bool byteArray();
    qint64 minimumVariantBytes() const;
    qint64 left() const { return m_bytes.size() - m_pos; }
    bool skip(qint64 n);
    bool ranOut();
    bool u32(quint32 *value);
    bool u8(quint8 *value);

    const QByteArray &m_bytes;
    const VariantStreamRules m_rules;
    int m_pos = 0;
    bool m_ended = false;
};

} // namespace cxdata
