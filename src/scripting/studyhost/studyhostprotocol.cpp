/*
 * Turns the messages between the program and a study host into bytes and back. A message travels
 * as a frame, a fixed header and a body: frame() or jobFrame() builds it, and FrameDecoder cuts
 * the byte stream back into frames as bytes arrive. The writeBody and readBody overloads choose
 * the coding of a body by its type and pass on to the named pairs below them. A pair works only
 * while both halves list the same fields in the same order. Readers check counts, enum values and,
 * for a whole body, leftover bytes; after a false their output may be partly filled.
 */
#include "scripting/studyhost/studyhostprotocol.h"

#include <QColor>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QLineF>
#include <QSizeF>
#include <QStringList>
#include <QTime>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace studyhost {

namespace {

// Pinned for Writer and Reader alike: QDataStream encodes some types differently from one version
// to another, so both ends have to name the same one.
constexpr QDataStream::Version kVersion = QDataStream::Qt_5_15;

// Tags of the values writeVariant knows.
enum VariantTag : quint8 {
    // The tag goes on the wire as one byte and is numbered by position: TagBool is 2, TagBrush is
    // 24. A tag put in the middle shifts all that follow, so a program and a host built with
    // different lists would misread each other's values.
    TagInvalid = 0,
    TagNull,
    TagBool,
    TagInt,
    TagUInt,
    TagLongLong,
    TagULongLong,
    TagDouble,
    TagString,
    TagBytes,
    TagDateTime,
    TagDate,
    TagTime,
    TagList,
    TagMap,
    TagStringList,
    TagHash,
    TagColor,
    TagPointF,
    TagRectF,
    TagSizeF,
    TagLineF,
    TagFont,
    TagPen,
    TagBrush,
};

// A stream over a body that is written whole, or read from the start.
class Writer
{
public:
    // The stream writes straight into bytes, so the result can be taken from there without a flush
    // or a copy.
    Writer()
        : stream(&bytes, QIODevice::WriteOnly)
    {
        stream.setVersion(kVersion);
    }
    // Declared before the stream, which is built on its address and must be destroyed first. It is
    // open to callers because jobFrame() reserves room in it and fills in its header afterwards.
    QByteArray bytes;
    QDataStream stream;
};

// Reads a body from its start. The values come out by the stream's operators; whole() is the last
// question, once every field was read.
class Reader
{
public:
    explicit Reader(const QByteArray &body)
        : stream(body)
    {
        stream.setVersion(kVersion);
    }
    // Everything read and nothing left over: a body with bytes to spare was not written by the
    // writer of its kind.
    bool whole() const { return stream.status() == QDataStream::Ok && stream.atEnd(); }
    QDataStream stream;
};

// QDataStream keeps its first error until it is reset, so one check after a chain of reads covers
// the whole chain. It has to come before a value just read decides what is read or allocated next.
bool ok(const QDataStream &stream)
{
    return stream.status() == QDataStream::Ok;
}

// A count of things of at least minBytes each, which the bytes left must be able to hold:
// what a hostile count would allocate is never asked for.
bool readCount(QDataStream &stream, qint64 minBytes, int *count)
{
    // The count is checked twice: it must fit an int, as the Qt containers here are sized by int,
    // and then fit the bytes left. With 100 bytes left and 8 bytes each, 12 things pass (96) and
    // 13 are refused (104).
    quint32 n = 0;
    stream >> n;
    if (!ok(stream) || n > quint32(std::numeric_limits<int>::max()))
        return false;
    // The product is taken in 64 bits, so a large count cannot wrap round to a small one. A
    // minimum below 1 counts as 1, which keeps the count bounded by the body's length in every
    // case.
    const qint64 left = stream.device()->bytesAvailable();
    if (qint64(n) * qMax<qint64>(1, minBytes) > left)
        return false;
    *count = int(n);
    // The count is set only on success; callers start theirs at 0.
    return true;
}

// A count, then the values as they lie in memory. That spares a conversion for each number, and it
// works because both processes run on one machine and share its byte order.
void writeDoubles(QDataStream &stream, const QVector<double> &values)
{
    stream << quint32(values.size());
    stream.writeRawData(reinterpret_cast<const char *>(values.constData()), int(values.size() * sizeof(double)));
}

// Reads what writeDoubles() wrote, or one column of writeJobTo(), which has the same form.
bool readDoubles(QDataStream &stream, QVector<double> *values)
{
    int n = 0;
    if (!readCount(stream, sizeof(double), &n))
        return false;
    // Resizing before the read is possible because readCount() has shown that the body holds n * 8
    // more bytes; the size in bytes therefore fits an int too.
    values->resize(n);
    const int bytes = int(n * sizeof(double));
    return stream.readRawData(reinterpret_cast<char *>(values->data()), bytes) == bytes;
}

void writeBars(QDataStream &stream, const TACandles &bars)
{
    for (const QVector<double> *column : {&bars.open, &bars.high, &bars.low, &bars.close, &bars.volume,
                                          &bars.openInterest, &bars.timestamp})
        writeDoubles(stream, *column);
}

// Reads the seven columns in the order writeJobTo() sends them. Each carries its own count, so
// their lengths can disagree on the wire and are compared once all are read.
bool readBars(QDataStream &stream, TACandles *bars)
{
    for (QVector<double> *column : {&bars->open, &bars->high, &bars->low, &bars->close, &bars->volume,
                                    &bars->openInterest, &bars->timestamp}) {
        if (!readDoubles(stream, column))
            return false;
    }
    // The columns are read by index together: a short one would be read past its end.
    return bars->columnsAligned();
}

// The broker's records, field by field in the order their tables list them.
#define ORVANE_WIRE_WRITE(kind, name, getter, caption, alignment) stream << record.name;
// Only the field's name is used from the table's entry. The same table expands into the writer and
// the reader of a record, so a field added to it reaches both at once and in the same place.
#define ORVANE_WIRE_READ(kind, name, getter, caption, alignment) stream >> record.name;

// The flags follow the fields with no count ahead of them: the reader takes as many as its own
// record holds, so both ends need the same record type.
void writeRecord(QDataStream &stream, const corvexa::forexconnect::Offer &record)
{
    ORVANE_OFFER_FIELDS(ORVANE_WIRE_WRITE)
    for (bool present : record.present)
        stream << present;
}
// The stream is not checked here; readRecords() does so after each record.
void readRecord(QDataStream &stream, corvexa::forexconnect::Offer &record)
{
    ORVANE_OFFER_FIELDS(ORVANE_WIRE_READ)
    for (bool &present : record.present)
        stream >> present;
}
void writeRecord(QDataStream &stream, const corvexa::forexconnect::Account &record)
{
    ORVANE_ACCOUNT_FIELDS(ORVANE_WIRE_WRITE)
}
void readRecord(QDataStream &stream, corvexa::forexconnect::Account &record)
{
    ORVANE_ACCOUNT_FIELDS(ORVANE_WIRE_READ)
}
void writeRecord(QDataStream &stream, const corvexa::forexconnect::Order &record)
{
    ORVANE_ORDER_FIELDS(ORVANE_WIRE_WRITE)
}
void readRecord(QDataStream &stream, corvexa::forexconnect::Order &record)
{
    ORVANE_ORDER_FIELDS(ORVANE_WIRE_READ)
}
void writeRecord(QDataStream &stream, const corvexa::forexconnect::Trade &record)
{
    ORVANE_TRADE_FIELDS(ORVANE_WIRE_WRITE)
}
void readRecord(QDataStream &stream, corvexa::forexconnect::Trade &record)
{
    ORVANE_TRADE_FIELDS(ORVANE_WIRE_READ)
}
void writeRecord(QDataStream &stream, const corvexa::forexconnect::ClosedTrade &record)
{
    ORVANE_CLOSED_TRADE_FIELDS(ORVANE_WIRE_WRITE)
}
void readRecord(QDataStream &stream, corvexa::forexconnect::ClosedTrade &record)
{
    ORVANE_CLOSED_TRADE_FIELDS(ORVANE_WIRE_READ)
}
void writeRecord(QDataStream &stream, const corvexa::forexconnect::Message &record)
{
    ORVANE_MESSAGE_FIELDS(ORVANE_WIRE_WRITE)
}
void readRecord(QDataStream &stream, corvexa::forexconnect::Message &record)
{
    ORVANE_MESSAGE_FIELDS(ORVANE_WIRE_READ)
}
void writeRecord(QDataStream &stream, const corvexa::forexconnect::Summary &record)
{
    ORVANE_SUMMARY_FIELDS(ORVANE_WIRE_WRITE)
}
void readRecord(QDataStream &stream, corvexa::forexconnect::Summary &record)
{
    ORVANE_SUMMARY_FIELDS(ORVANE_WIRE_READ)
}

#undef ORVANE_WIRE_WRITE
#undef ORVANE_WIRE_READ

// A count and then the records; the overload of writeRecord() is chosen by the record's type, so
// one template serves all seven tables.
template <class Record>
void writeRecords(QDataStream &stream, const QVector<Record> &records)
{
    stream << quint32(records.size());
    for (const Record &record : records)
        writeRecord(stream, record);
}

template <class Record>
bool readRecords(QDataStream &stream, QVector<Record> *records)
{
    // Every field takes at least a byte.
    int n = 0;
    // Eight bytes is a lower bound for any record, not its size. It keeps the resize below in
    // proportion to the body: 800 bytes left allow at most 100 records.
    if (!readCount(stream, 8, &n))
        return false;
    records->resize(n);
    for (Record &record : *records) {
        readRecord(stream, record);
        // Stopping at the first short record spares running through the rest of a large count on a
        // stream that has already failed.
        if (!ok(stream))
            return false;
    }
    return true;
}

// The seven record tables go first, in a fixed order that readTables() repeats, then the extra
// columns of the offers: for each offer its key, a count, and pairs of column number and value.
void writeTables(QDataStream &stream, const ScriptTableSnapshot &tables)
{
    writeRecords(stream, tables.accounts);
    writeRecords(stream, tables.closedTrades);
    writeRecords(stream, tables.messages);
    writeRecords(stream, tables.offers);
    writeRecords(stream, tables.orders);
    writeRecords(stream, tables.summaries);
    writeRecords(stream, tables.trades);
    // These columns are a sparse hash of variants, not fields of the record, so they cannot go
    // through the field tables and carry their column number with them.
    stream << quint32(tables.offerExtras.size());
    for (auto offer = tables.offerExtras.cbegin(); offer != tables.offerExtras.cend(); ++offer) {
        stream << offer.key() << quint32(offer.value().size());
        for (auto column = offer.value().cbegin(); column != offer.value().cend(); ++column) {
            stream << qint32(column.key());
            writeVariant(stream, column.value());
        }
    }
}

bool readTables(QDataStream &stream, ScriptTableSnapshot *tables)
{
    if (!readRecords(stream, &tables->accounts) || !readRecords(stream, &tables->closedTrades)
        || !readRecords(stream, &tables->messages) || !readRecords(stream, &tables->offers)
        || !readRecords(stream, &tables->orders) || !readRecords(stream, &tables->summaries)
        || !readRecords(stream, &tables->trades))
        return false;
    int offers = 0;
    // An offer's entry takes at least 8 bytes: 4 for the length of its key and 4 for its column
    // count.
    if (!readCount(stream, 8, &offers))
        return false;
    for (int i = 0; i < offers; ++i) {
        QString id;
        stream >> id;
        int columns = 0;
        // A column takes at least 5 bytes: 4 for its number and 1 for the tag of its value.
        if (!ok(stream) || !readCount(stream, 5, &columns))
            return false;
        // The reference stays valid in the loop below, which inserts only into the inner hash. An
        // offer sent twice is merged into one entry, and for a column sent twice the later value
        // stays.
        QHash<int, QVariant> &extras = tables->offerExtras[id];
        for (int k = 0; k < columns; ++k) {
            qint32 column = 0;
            QVariant value;
            stream >> column;
            if (!ok(stream) || !readVariant(stream, &value))
                return false;
            extras.insert(column, value);
        }
    }
    return true;
}

// Pens, brushes and fonts as a study makes them (Plot.newPen and the like): colours and
// styles, never a texture or a gradient, whose readers would decode images of any size.
void writeBrush(QDataStream &stream, const QBrush &brush)
{
    // The plain patterns end at DiagCrossPattern; Qt numbers gradients and textures above it.
    // Those are sent as a solid fill in the brush's colour, so readBrush() can refuse every higher
    // number.
    int style = brush.style();
    if (style > Qt::DiagCrossPattern)
        style = Qt::SolidPattern;
    stream << brush.color() << qint32(style);
}

// The style is checked as a number before it is cast, so no BrushStyle outside the enum's plain
// patterns is ever made from the wire.
bool readBrush(QDataStream &stream, QBrush *brush)
{
    QColor color;
    qint32 style = 0;
    stream >> color >> style;
    if (!ok(stream) || style < Qt::NoBrush || style > Qt::DiagCrossPattern)
        return false;
    *brush = QBrush(color, Qt::BrushStyle(style));
    return true;
}

// A pen is its brush followed by its own settings. A custom dash pattern, numbered after
// DashDotDotLine, becomes a solid line because the dashes are not sent; the miter limit and dash
// offset are not sent either, so the reader's pen has Qt's defaults for them.
void writePen(QDataStream &stream, const QPen &pen)
{
    writeBrush(stream, pen.brush());
    int style = pen.style();
    if (style > Qt::DashDotDotLine)
        style = Qt::SolidLine;
    stream << pen.widthF() << qint32(style) << qint32(pen.capStyle()) << qint32(pen.joinStyle()) << pen.isCosmetic();
}

// Fails on a short body or an unknown style, cap or join, and leaves the caller's pen untouched
// then.
bool readPen(QDataStream &stream, QPen *pen)
{
    QBrush brush;
    if (!readBrush(stream, &brush))
        return false;
    double width = 0.0;
    qint32 style = 0;
    qint32 cap = 0;
    qint32 join = 0;
    bool cosmetic = false;
    stream >> width >> style >> cap >> join >> cosmetic;
    // Line styles are consecutive and can be checked as a range. Caps and joins are spaced-out bit
    // values (SquareCap is 0x10, RoundCap 0x20), so a range would let through numbers that are no
    // cap at all; each is compared by name.
    const bool known = style >= Qt::NoPen && style <= Qt::DashDotDotLine
                       && (cap == Qt::FlatCap || cap == Qt::SquareCap || cap == Qt::RoundCap)
                       && (join == Qt::MiterJoin || join == Qt::BevelJoin || join == Qt::RoundJoin
                           || join == Qt::SvgMiterJoin);
    if (!ok(stream) || !known)
        return false;
    *pen = QPen(brush, width, Qt::PenStyle(style), Qt::PenCapStyle(cap), Qt::PenJoinStyle(join));
    // Cosmetic is not among the constructor's arguments and is set afterwards.
    pen->setCosmetic(cosmetic);
    return true;
}

// Every command is written with all its fields, whatever its kind, so the reader needs no case for
// each kind.
void writeDrawing(QDataStream &stream, const ScriptDrawingCommand &command)
{
    stream << qint32(command.kind) << command.id << command.p1 << command.p2 << command.rect << command.size
           << qint32(command.style) << command.text;
    writePen(stream, command.pen);
    writeBrush(stream, command.brush);
    // The font goes as QFont's own text form, which the reader hands to fromString().
    stream << command.font.toString();
}

bool readDrawing(QDataStream &stream, ScriptDrawingCommand *command)
{
    qint32 kind = 0;
    qint32 style = 0;
    stream >> kind >> command->id >> command->p1 >> command->p2 >> command->rect >> command->size >> style
        >> command->text;
    // The range runs from the first kind to the last one named here. A kind added after Replot is
    // refused until this bound moves with it.
    if (!ok(stream) || kind < ScriptDrawingCommand::HLine || kind > ScriptDrawingCommand::Replot)
        return false;
    command->kind = ScriptDrawingCommand::Kind(kind);
    command->style = style;
    if (!readPen(stream, &command->pen) || !readBrush(stream, &command->brush))
        return false;
    QString font;
    stream >> font;
    if (!ok(stream))
        return false;
    // An empty text leaves the command's font as it was.
    if (!font.isEmpty())
        command->font.fromString(font);
    return true;
}

} // namespace

// Tells whether a byte off the wire names a message. The cases come from the table of messages, so
// a kind added there is known here without a change. The switch has no default: an unlisted number
// falls out of it and gives false.
bool isKnownKind(quint8 kind)
{
    switch (Kind(kind)) {
#define ORVANE_STUDYHOST_KNOWN(name, number, body) case Kind::name:
        ORVANE_STUDYHOST_MESSAGES(ORVANE_STUDYHOST_KNOWN)
#undef ORVANE_STUDYHOST_KNOWN
        return true;
    }
    return false;
}

// Builds the whole frame: 4 bytes of length, 1 of kind, 8 of request, 8 of study, then the body,
// all numbers big-endian. The length leaves out its own 4 bytes: a body of 10 bytes makes 31 in
// all and a length of 27. The bound on a frame is not checked here, so the sender has to keep to
// it.
QByteArray frame(Kind kind, quint64 request, quint64 study, const QByteArray &body)
{
    // One buffer, the body copied once: a run's body holds all the chart's bars.
    constexpr int header = 4 + 1 + 8 + 8;
    // Left uninitialized because each byte is written below; clearing it first would touch all the
    // bars a second time.
    QByteArray whole(header + body.size(), Qt::Uninitialized);
    char *out = whole.data();
    qToBigEndian<quint32>(quint32(whole.size() - 4), out);
    out[4] = char(quint8(kind));
    qToBigEndian<quint64>(request, out + 5);
    qToBigEndian<quint64>(study, out + 13);
    memcpy(out + header, body.constData(), size_t(body.size()));
    return whole;
}

// Takes bytes as they come, in pieces of any size: a piece may hold part of a frame or several.
// The caller then calls next() until it gives false.
void FrameDecoder::append(const QByteArray &bytes)
{
    if (m_broken)
        return;
    // What was taken already goes once it is most of the buffer, so a long session does not
    // move the whole buffer for each small frame.
    if (m_offset > 0 && m_offset >= m_buffer.size() / 2) {
        // With 1000 bytes held, 400 taken ones stay where they are and 500 are removed. The bytes
        // moved are then never more than those dropped.
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

// Once a length or a kind is wrong there is no telling where the next frame starts, so the decoder
// gives up for good: the held bytes go, and append() and next() do nothing from then on.
void FrameDecoder::breakWith(const QString &error)
{
    m_broken = true;
    m_error = error;
    m_buffer.clear();
    m_offset = 0;
}

// Gives the next whole frame and moves past it. False means either that more bytes are needed or
// that the stream is broken; only the decoder's error state tells the two apart.
bool FrameDecoder::next(Frame *frame)
{
    if (m_broken)
        return false;
    const int left = m_buffer.size() - m_offset;
    if (left < 4)
        return false;
    // The length is read but nothing is consumed yet, so a frame still incomplete is looked at
    // again from its start on the next call.
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    // The header alone: kind, request and study.
    constexpr quint32 header = 1 + 8 + 8;
    // Checked as soon as the 4 length bytes are there, before waiting for the rest: otherwise a
    // wrong length would have the buffer grow towards a frame that never ends.
    if (length > kMaxFrameBytes) {
        breakWith(QStringLiteral("a frame of %1 bytes, more than %2").arg(length).arg(kMaxFrameBytes));
        return false;
    }
    if (length < header) {
        breakWith(QStringLiteral("a frame of %1 bytes, too short for its header").arg(length));
        return false;
    }
    // The subtraction cannot go below zero, as left is at least 4 here.
    if (quint32(left - 4) < length)
        return false;
    const char *payload = m_buffer.constData() + m_offset + 4;
    const auto kind = quint8(payload[0]);
    if (!isKnownKind(kind)) {
        breakWith(QStringLiteral("a frame of an unknown kind %1").arg(kind));
        return false;
    }
    frame->kind = Kind(kind);
    frame->request = qFromBigEndian<quint64>(payload + 1);
    frame->study = qFromBigEndian<quint64>(payload + 9);
    // A copy of its own, not a view: the buffer may be shifted or cleared while the frame is still
    // in use.
    frame->body = QByteArray(payload + header, int(length - header));
    m_offset += 4 + int(length);
    // With everything taken the buffer can be emptied without moving a byte, the usual case when
    // frames arrive one at a time.
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return true;
}

// The tables are written only when hasTables is set; that flag goes ahead of them so readLoad()
// knows whether to expect them.
QByteArray writeLoad(const ScriptStudyLoad &load, bool ordersAllowed)
{
    Writer writer;
    writer.stream << load.program << load.filePath << qint32(load.timeLimitMs) << load.hasTables << ordersAllowed;
    if (load.hasTables)
        writeTables(writer.stream, load.tables);
    return writer.bytes;
}

bool readLoad(const QByteArray &body, ScriptStudyLoad *load, bool *ordersAllowed)
{
    Reader reader(body);
    qint32 limit = 0;
    reader.stream >> load->program >> load->filePath >> limit >> load->hasTables >> *ordersAllowed;
    load->timeLimitMs = limit;
    // The flag below may be acted on only after this check, since a failed read says nothing about
    // whether tables follow. A negative time limit is refused as well.
    if (!ok(reader.stream) || limit < 0)
        return false;
    if (load->hasTables && !readTables(reader.stream, &load->tables))
        return false;
    return reader.whole();
}

// The parameters go as an ordered list of key and value, so their order survives the trip.
QByteArray writeParameters(const cxta::IndicatorParameters &parameters)
{
    Writer writer;
    writer.stream << quint32(parameters.size());
    for (int i = 0; i < parameters.size(); ++i) {
        writer.stream << parameters.at(i).first;
        writeVariant(writer.stream, parameters.at(i).second);
    }
    return writer.bytes;
}

bool readParameters(const QByteArray &body, cxta::IndicatorParameters *parameters)
{
    Reader reader(body);
    int n = 0;
    // Five bytes at the least: 4 for the key's length and 1 for the value's tag.
    if (!readCount(reader.stream, 5, &n))
        return false;
    for (int i = 0; i < n; ++i) {
        QString key;
        QVariant value;
        reader.stream >> key;
        if (!ok(reader.stream) || !readVariant(reader.stream, &value))
            return false;
        // Pairs are added to what the list already holds; it is not emptied first.
        parameters->append(key, value);
    }
    return reader.whole();
}

namespace {

// Writes a run's body: keep, the bars from index keep on, then the view, the code and the tables
// if there are any. With 1000 bars and keep 998 each column is sent as a count of 2 and 16 bytes.
// The columns must be equally long, as the callers bound keep by bars.size() alone.
void writeJobTo(QDataStream &stream, const ScriptStudyJob &job, int keep)
{
    stream << qint32(keep);
    for (const QVector<double> *column : {&job.bars.open, &job.bars.high, &job.bars.low, &job.bars.close,
                                          &job.bars.volume, &job.bars.openInterest, &job.bars.timestamp}) {
        const int n = column->size() - keep;
        stream << quint32(n);
        stream.writeRawData(reinterpret_cast<const char *>(column->constData() + keep), int(n * sizeof(double)));
    }
    stream << job.visibleLower << job.visibleUpper << job.hasView << qint32(job.barsOffset) << job.hasTables
           << job.code;
    if (job.hasTables)
        writeTables(stream, job.tables);
}

// Room for the bars at once: a buffer grown by halves would be copied again and again.
int jobBytes(const ScriptStudyJob &job, int keep)
{
    // An estimate only, as the stream can still grow the buffer: seven columns of 8 bytes, 2 bytes
    // for each character of the code, and 1024 for the small fields. 10000 new bars give 560000
    // bytes and the rest. Tables are not counted. The sum is made in 64 bits and capped before it
    // becomes an int.
    return int(qMin<qint64>(qint64(job.bars.size() - keep) * 7 * qint64(sizeof(double)) + 1024
                                + 2 * qint64(job.code.size()),
                            std::numeric_limits<int>::max() / 2));
}

} // namespace

QByteArray writeJob(const ScriptStudyJob &job, int keep)
{
    // A negative keep sends every bar; one past the end sends none.
    keep = qBound(0, keep, job.bars.size());
    Writer writer;
    writer.bytes.reserve(jobBytes(job, keep));
    writeJobTo(writer.stream, job, keep);
    return writer.bytes;
}

// Gives the same bytes as frame() around writeJob(), without the second copy of the bars. A change
// to the header's layout has to be made here, in frame() and in FrameDecoder::next().
QByteArray jobFrame(quint64 request, quint64 study, const ScriptStudyJob &job, int keep)
{
    // The frame written in one buffer: a run's body holds the bars, copied once here.
    keep = qBound(0, keep, job.bars.size());
    constexpr int header = 4 + 1 + 8 + 8;
    Writer writer;
    writer.bytes.reserve(header + jobBytes(job, keep));
    // The header's place is held with zeros because the length is known only after the body is
    // written.
    char placeholder[header] = {};
    writer.stream.writeRawData(placeholder, header);
    writeJobTo(writer.stream, job, keep);
    // Taken after the last write, since a growing buffer may move and leave an earlier pointer
    // dangling.
    char *out = writer.bytes.data();
    qToBigEndian<quint32>(quint32(writer.bytes.size() - 4), out);
    out[4] = char(quint8(Kind::Run));
    qToBigEndian<quint64>(request, out + 5);
    qToBigEndian<quint64>(study, out + 13);
    return writer.bytes;
}

// The bars read are only those from index keep on. Joining them to the ones held from the run
// before is the caller's part, and so is comparing keep with how many it holds, which cannot be
// known here.
bool readJob(const QByteArray &body, ScriptStudyJob *job, int *keep)
{
    Reader reader(body);
    qint32 kept = 0;
    reader.stream >> kept;
    if (!ok(reader.stream) || kept < 0 || !readBars(reader.stream, &job->bars))
        return false;
    *keep = kept;
    qint32 offset = 0;
    reader.stream >> job->visibleLower >> job->visibleUpper >> job->hasView >> offset >> job->hasTables >> job->code;
    job->barsOffset = offset;
    if (!ok(reader.stream))
        return false;
    if (job->hasTables && !readTables(reader.stream, &job->tables))
        return false;
    return reader.whole();
}

namespace {

// Gives the first index at which the two arrays differ, or n when they are equal. It compares
// bits, not values: a NaN equals the same NaN, where != would report a change on every run, while
// 0.0 and -0.0 count as different.
int firstDifference(const double *a, const double *b, int n)
{
    // Blocks first: a tick changes the last bar, and memcmp runs through the rest fast.
    constexpr int kBlock = 4096;
    int i = 0;
    while (i < n) {
        const int block = qMin(kBlock, n - i);
        // With n 10000 and a change at 9999, two blocks of 4096 pass, the last one of 1808
        // differs, and only that one is searched value by value.
        if (memcmp(a + i, b + i, size_t(block) * sizeof(double)) != 0) {
            for (int k = i; k < i + block; ++k) {
                if (memcmp(a + k, b + k, sizeof(double)) != 0)
                    return k;
            }
        }
        i += block;
    }
    return n;
}

} // namespace

// Gives how many leading bars are the same in all columns, the number a run may keep. Bars that
// were only added give the shorter length. If 500 bars become 501 and the close of bar 499 changed
// as well, the result is 499 and two bars are left to send.
int firstDifference(const TACandles &a, const TACandles &b)
{
    int first = qMin(a.size(), b.size());
    const QVector<double> *left[] = {&a.open, &a.high, &a.low, &a.close, &a.volume, &a.openInterest, &a.timestamp};
    const QVector<double> *right[] = {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.openInterest, &b.timestamp};
    for (int c = 0; c < 7; ++c) {
        // Two vectors with the same data pointer share one implicitly shared buffer, so their
        // contents are equal without a look at them.
        if (left[c]->constData() == right[c]->constData())
            continue; // one shared column
        // The search ends at the earliest difference found so far: a later one in another column
        // could not lower the result.
        first = firstDifference(left[c]->constData(), right[c]->constData(), qMin(first, qMin(left[c]->size(), right[c]->size())));
    }
    return first;
}

QByteArray writeReadRequest(const QString &program, const QString &filePath, int timeLimitMs)
{
    Writer writer;
    writer.stream << program << filePath << qint32(timeLimitMs);
    return writer.bytes;
}

// The limit is handed out even when the result is false, so it counts only after a true.
bool readReadRequest(const QByteArray &body, QString *program, QString *filePath, int *timeLimitMs)
{
    Reader reader(body);
    qint32 limit = 0;
    reader.stream >> *program >> *filePath >> limit;
    *timeLimitMs = limit;
    return limit >= 0 && reader.whole();
}

namespace {

// Used both for a description sent alone and for the one inside a file reading, so a field added
// here changes both bodies.
void writeDescriptionTo(QDataStream &stream, const ScriptStudyDescription &description)
{
    stream << description.answered << description.interrupted << description.errorText << description.name
           << description.hasOverlay << description.overlay << quint32(description.curves.size());
    for (const ScriptStudyDescription::Curve &curve : description.curves)
        stream << curve.title << qint32(curve.style);
    stream << description.axisMin << description.axisMax;
}

// Does not ask whether the body ends here, because in a reading more fields follow;
// readDescription() adds that check for a description alone.
bool readDescriptionFrom(QDataStream &stream, ScriptStudyDescription *description)
{
    stream >> description->answered >> description->interrupted >> description->errorText >> description->name
        >> description->hasOverlay >> description->overlay;
    int n = 0;
    // A curve takes at least 8 bytes: 4 for its title's length and 4 for its style.
    if (!ok(stream) || !readCount(stream, 8, &n))
        return false;
    description->curves.resize(n);
    for (ScriptStudyDescription::Curve &curve : description->curves) {
        qint32 style = 0;
        stream >> curve.title >> style;
        curve.style = style;
        if (!ok(stream))
            return false;
    }
    stream >> description->axisMin >> description->axisMax;
    return ok(stream);
}

} // namespace

QByteArray writeDescription(const ScriptStudyDescription &description)
{
    Writer writer;
    writeDescriptionTo(writer.stream, description);
    return writer.bytes;
}

// The order matters: whole() makes sense only after the description has been read.
bool readDescription(const QByteArray &body, ScriptStudyDescription *description)
{
    Reader reader(body);
    return readDescriptionFrom(reader.stream, description) && reader.whole();
}

// Each row carries its own count, so rows may differ in length and an empty one costs 4 bytes.
QByteArray writeResult(const ScriptStudyResult &result)
{
    Writer writer;
    QDataStream &stream = writer.stream;
    stream << result.ran << result.interrupted << result.errorText << quint32(result.rows.size());
    for (const QVector<double> &row : result.rows)
        writeDoubles(stream, row);
    stream << quint32(result.drawings.size());
    for (const ScriptDrawingCommand &command : result.drawings)
        writeDrawing(stream, command);
    writeVariant(stream, result.value);
    stream << result.valueIsError << result.evaluation << result.execNs;
    return writer.bytes;
}

bool readResult(const QByteArray &body, ScriptStudyResult *result)
{
    Reader reader(body);
    QDataStream &stream = reader.stream;
    stream >> result->ran >> result->interrupted >> result->errorText;
    int rows = 0;
    // Four bytes is a row's count alone, the size of an empty row.
    if (!ok(stream) || !readCount(stream, 4, &rows))
        return false;
    result->rows.resize(rows);
    for (QVector<double> &row : result->rows) {
        if (!readDoubles(stream, &row))
            return false;
    }
    int drawings = 0;
    // A drawing holds some forty bytes at the least.
    if (!readCount(stream, 40, &drawings))
        return false;
    result->drawings.resize(drawings);
    for (ScriptDrawingCommand &command : result->drawings) {
        if (!readDrawing(stream, &command))
            return false;
    }
    // The value may be of any type writeVariant() knows, and it carries its own tag. A false from
    // it ends the reading, as the fields after it could no longer be found.
    if (!readVariant(stream, &result->value))
        return false;
    stream >> result->valueIsError >> result->evaluation >> result->execNs;
    return reader.whole();
}

// The description sits in the middle, written by the same helper as a description alone; the
// parameters and the output names follow it.
QByteArray writeReading(const StudyFileReading &reading)
{
    Writer writer;
    QDataStream &stream = writer.stream;
    stream << qint32(reading.outcome) << reading.reason;
    writeDescriptionTo(stream, reading.description);
    stream << reading.help << quint32(reading.parameters.size());
    for (const StudyFileReading::Parameter &parameter : reading.parameters) {
        stream << parameter.name << parameter.defaultText;
        writeVariant(stream, parameter.defaultValue);
        writeVariant(stream, parameter.value);
        stream << parameter.hasValue;
    }
    stream << reading.outputNames;
    return writer.bytes;
}

bool readReading(const QByteArray &body, StudyFileReading *reading)
{
    Reader reader(body);
    QDataStream &stream = reader.stream;
    qint32 outcome = 0;
    stream >> outcome >> reading->reason;
    // NotRead and EndedHost bound the outcomes, so the cast below gives a listed value as long as
    // these stay the first and the last.
    if (!ok(stream) || outcome < StudyFileReading::NotRead || outcome > StudyFileReading::EndedHost)
        return false;
    reading->outcome = StudyFileReading::Outcome(outcome);
    if (!readDescriptionFrom(stream, &reading->description))
        return false;
    stream >> reading->help;
    int n = 0;
    // A parameter takes at least 11 bytes: 4 for each of its two texts' lengths, 1 for the tag of
    // each of its two values, and 1 for its flag.
    if (!ok(stream) || !readCount(stream, 11, &n))
        return false;
    reading->parameters.resize(n);
    for (StudyFileReading::Parameter &parameter : reading->parameters) {
        stream >> parameter.name >> parameter.defaultText;
        if (!ok(stream) || !readVariant(stream, &parameter.defaultValue) || !readVariant(stream, &parameter.value))
            return false;
        stream >> parameter.hasValue;
    }
    int names = 0;
    // QDataStream writes a string list as a count and its strings. It is read by hand here so the
    // count is checked against the bytes left before room is reserved.
    if (!ok(stream) || !readCount(stream, 4, &names))
        return false;
    reading->outputNames.reserve(names);
    for (int i = 0; i < names; ++i) {
        QString name;
        stream >> name;
        if (!ok(stream))
            return false;
        reading->outputNames.append(name);
    }
    return reader.whole();
}

QByteArray writeText(const QString &text)
{
    Writer writer;
    writer.stream << text;
    return writer.bytes;
}

// An empty text is a valid body of 4 bytes; a body with no bytes at all is refused.
bool readText(const QByteArray &body, QString *text)
{
    Reader reader(body);
    reader.stream >> *text;
    return reader.whole();
}

QByteArray writeOrderCall(const ScriptOrderCall &call)
{
    Writer writer;
    writer.stream << quint8(call.command) << call.symbol << call.accountId << call.tradeId << call.orderId
                  << call.buySell << call.orderType << call.timeInForce << call.amount << call.rate << call.rateMax
                  << call.stop << call.limit;
    return writer.bytes;
}

// The fields are all read before anything is checked; whole() at the end reports a failure of any
// of them.
bool readOrderCall(const QByteArray &body, ScriptOrderCall *call)
{
    Reader reader(body);
    quint8 command = 0;
    reader.stream >> command >> call->symbol >> call->accountId >> call->tradeId >> call->orderId >> call->buySell
        >> call->orderType >> call->timeInForce >> call->amount >> call->rate >> call->rateMax >> call->stop
        >> call->limit;
    // The command is checked before the cast. A new command needs kLastCommand moved along, or
    // each call with it is refused here.
    if (command < ScriptOrderCall::TrueMarket || command > ScriptOrderCall::kLastCommand)
        return false;
    call->command = ScriptOrderCall::Command(command);
    return reader.whole();
}

QByteArray writeBody(const Nothing &)
{
    return QByteArray();
}

// A message without content must have no bytes; anything else was written for another kind.
bool readBody(const QByteArray &body, Nothing *)
{
    return body.isEmpty();
}

QByteArray writeBody(const LoadRequest &request)
{
    return writeLoad(request.load, request.ordersAllowed);
}

bool readBody(const QByteArray &body, LoadRequest *request)
{
    return readLoad(body, &request->load, &request->ordersAllowed);
}

QByteArray writeBody(const cxta::IndicatorParameters &parameters)
{
    return writeParameters(parameters);
}

bool readBody(const QByteArray &body, cxta::IndicatorParameters *parameters)
{
    return readParameters(body, parameters);
}

// The body alone. For a run with many bars jobFrame() does the same in one buffer.
QByteArray writeBody(const RunRequest &request)
{
    return writeJob(request.job, request.keep);
}

bool readBody(const QByteArray &body, RunRequest *request)
{
    return readJob(body, &request->job, &request->keep);
}

QByteArray writeBody(const ReadRequest &request)
{
    return writeReadRequest(request.program, request.filePath, request.timeLimitMs);
}

bool readBody(const QByteArray &body, ReadRequest *request)
{
    return readReadRequest(body, &request->program, &request->filePath, &request->timeLimitMs);
}

// On the wire this is the same as a plain text, so only the frame's kind tells the two apart.
QByteArray writeBody(const OrderAnswer &answer)
{
    return writeText(answer.refusal);
}

bool readBody(const QByteArray &body, OrderAnswer *answer)
{
    return readText(body, &answer->refusal);
}

QByteArray writeBody(const ScriptStudyDescription &description)
{
    return writeDescription(description);
}

bool readBody(const QByteArray &body, ScriptStudyDescription *description)
{
    return readDescription(body, description);
}

QByteArray writeBody(const ScriptStudyResult &result)
{
    return writeResult(result);
}

bool readBody(const QByteArray &body, ScriptStudyResult *result)
{
    return readResult(body, result);
}

QByteArray writeBody(const StudyFileReading &reading)
{
    return writeReading(reading);
}

bool readBody(const QByteArray &body, StudyFileReading *reading)
{
    return readReading(body, reading);
}

QByteArray writeBody(const QString &text)
{
    return writeText(text);
}

bool readBody(const QByteArray &body, QString *text)
{
    return readText(body, text);
}

QByteArray writeBody(const ScriptOrderCall &call)
{
    return writeOrderCall(call);
}

bool readBody(const QByteArray &body, ScriptOrderCall *call)
{
    return readOrderCall(body, call);
}

// Writes a tag and then the value in the form the tag stands for. The depth grows by one with each
// list, map or hash entered. A value past the limit is written as invalid instead of failing, so
// its container keeps its count and the reader stays in step.
void writeVariant(QDataStream &stream, const QVariant &value, int depth)
{
    if (depth > kMaxVariantDepth || !value.isValid()) {
        stream << quint8(TagInvalid);
        return;
    }
    switch (int(value.userType())) {
    // Null has a tag of its own, so it does not come back as an invalid variant.
    case QMetaType::Nullptr:
        stream << quint8(TagNull);
        return;
    case QMetaType::Bool:
        stream << quint8(TagBool) << value.toBool();
        return;
    case QMetaType::Int:
        stream << quint8(TagInt) << qint32(value.toInt());
        return;
    case QMetaType::UInt:
        stream << quint8(TagUInt) << quint32(value.toUInt());
        return;
    case QMetaType::LongLong:
        stream << quint8(TagLongLong) << value.toLongLong();
        return;
    case QMetaType::ULongLong:
        stream << quint8(TagULongLong) << value.toULongLong();
        return;
    case QMetaType::Double:
    // A float is widened and comes back as a double.
    case QMetaType::Float:
        stream << quint8(TagDouble) << value.toDouble();
        return;
    case QMetaType::QString:
        stream << quint8(TagString) << value.toString();
        return;
    case QMetaType::QByteArray:
        stream << quint8(TagBytes) << value.toByteArray();
        return;
    case QMetaType::QDateTime:
        stream << quint8(TagDateTime) << value.toDateTime();
        return;
    case QMetaType::QDate:
        stream << quint8(TagDate) << value.toDate();
        return;
    case QMetaType::QTime:
        stream << quint8(TagTime) << value.toTime();
        return;
    case QMetaType::QStringList:
        stream << quint8(TagStringList) << value.toStringList();
        return;
    case QMetaType::QColor:
        stream << quint8(TagColor) << value.value<QColor>();
        return;
    case QMetaType::QPoint:
    // Integer points, and the rectangles, sizes and lines below, share the tag of their
    // floating-point form and come back as that form.
    case QMetaType::QPointF:
        stream << quint8(TagPointF) << value.toPointF();
        return;
    case QMetaType::QRect:
    case QMetaType::QRectF:
        stream << quint8(TagRectF) << value.toRectF();
        return;
    case QMetaType::QSize:
    case QMetaType::QSizeF:
        stream << quint8(TagSizeF) << value.toSizeF();
        return;
    case QMetaType::QLine:
    case QMetaType::QLineF:
        stream << quint8(TagLineF) << value.toLineF();
        return;
    case QMetaType::QFont:
        stream << quint8(TagFont) << value.value<QFont>().toString();
        return;
    case QMetaType::QPen:
        stream << quint8(TagPen);
        writePen(stream, value.value<QPen>());
        return;
    case QMetaType::QBrush:
        stream << quint8(TagBrush);
        writeBrush(stream, value.value<QBrush>());
        return;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // The count includes items that will be written as invalid, since each of them still takes
        // its tag.
        stream << quint8(TagList) << quint32(list.size());
        for (const QVariant &item : list)
            writeVariant(stream, item, depth + 1);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        stream << quint8(TagMap) << quint32(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            stream << it.key();
            writeVariant(stream, it.value(), depth + 1);
        }
        return;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        stream << quint8(TagHash) << quint32(hash.size());
        // Entries go in the hash's own order, so equal hashes need not give equal bytes.
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            stream << it.key();
            writeVariant(stream, it.value(), depth + 1);
        }
        return;
    }
    default:
        break;
    }
    // What has a text goes as it; the rest (an object, a function) as nothing.
    if (value.canConvert<QString>())
        stream << quint8(TagString) << value.toString();
    else
        stream << quint8(TagInvalid);
}

// Reads one value by its tag, calling itself for what a list or map holds. False means that the
// stream is lost, since the place of the next value is then unknown; every caller gives up the
// whole body.
bool readVariant(QDataStream &stream, QVariant *value, int depth)
{
    // The writer puts nothing nested deeper than its limit: one level below it is a leaf at most.
    if (depth > kMaxVariantDepth + 1)
        return false;
    quint8 tag = 0;
    stream >> tag;
    if (!ok(stream))
        return false;
    switch (tag) {
    case TagInvalid:
        *value = QVariant();
        return true;
    case TagNull:
        *value = QVariant::fromValue(nullptr);
        return true;
    case TagBool: {
        bool v = false;
        stream >> v;
        *value = v;
        break;
    }
    // Each integer width has its own tag so the variant comes back with the type it had.
    case TagInt: {
        qint32 v = 0;
        stream >> v;
        *value = int(v);
        break;
    }
    case TagUInt: {
        quint32 v = 0;
        stream >> v;
        *value = uint(v);
        break;
    }
    case TagLongLong: {
        qint64 v = 0;
        stream >> v;
        *value = qlonglong(v);
        break;
    }
    case TagULongLong: {
        quint64 v = 0;
        stream >> v;
        *value = qulonglong(v);
        break;
    }
    case TagDouble: {
        double v = 0;
        stream >> v;
        *value = v;
        break;
    }
    case TagString: {
        QString v;
        stream >> v;
        *value = v;
        break;
    }
    case TagBytes: {
        QByteArray v;
        stream >> v;
        *value = v;
        break;
    }
    case TagDateTime: {
        QDateTime v;
        stream >> v;
        *value = v;
        break;
    }
    case TagDate: {
        QDate v;
        stream >> v;
        *value = v;
        break;
    }
    case TagTime: {
        QTime v;
        stream >> v;
        *value = v;
        break;
    }
    case TagColor: {
        QColor v;
        stream >> v;
        *value = v;
        break;
    }
    case TagPointF: {
        QPointF v;
        stream >> v;
        *value = v;
        break;
    }
    case TagRectF: {
        QRectF v;
        stream >> v;
        *value = v;
        break;
    }
    case TagSizeF: {
        QSizeF v;
        stream >> v;
        *value = v;
        break;
    }
    case TagLineF: {
        QLineF v;
        stream >> v;
        *value = v;
        break;
    }
    case TagFont: {
        QString text;
        stream >> text;
        QFont font;
        if (!text.isEmpty())
            font.fromString(text);
        *value = font;
        break;
    }
    case TagPen: {
        QPen pen;
        if (!readPen(stream, &pen))
            return false;
        *value = pen;
        break;
    }
    case TagBrush: {
        QBrush brush;
        if (!readBrush(stream, &brush))
            return false;
        *value = brush;
        break;
    }
    case TagStringList: {
        int n = 0;
        // Four bytes for each string's length. The loop below stops as soon as the stream fails,
        // and the check at the end of the function turns that into false.
        if (!readCount(stream, 4, &n))
            return false;
        QStringList list;
        list.reserve(n);
        for (int i = 0; i < n && ok(stream); ++i) {
            QString item;
            stream >> item;
            list.append(item);
        }
        *value = list;
        break;
    }
    case TagList: {
        int n = 0;
        // A container may stand at the limit itself, but its items one level deeper may only be
        // plain values: the writer sends nothing else there. An item takes at least its tag, hence
        // the minimum of 1. Without the depth check a nested body could use up the stack.
        if (depth > kMaxVariantDepth || !readCount(stream, 1, &n))
            return false;
        QVariantList list;
        list.reserve(n);
        for (int i = 0; i < n; ++i) {
            QVariant item;
            if (!readVariant(stream, &item, depth + 1))
                return false;
            list.append(item);
        }
        *value = list;
        break;
    }
    // Both have the same form on the wire and differ only by tag, so one loop reads them and the
    // tag chooses the container. A key sent twice keeps its later value.
    case TagMap:
    case TagHash: {
        int n = 0;
        // An entry takes at least 5 bytes: 4 for the key's length and 1 for the value's tag.
        if (depth > kMaxVariantDepth || !readCount(stream, 5, &n))
            return false;
        QVariantMap map;
        QVariantHash hash;
        for (int i = 0; i < n; ++i) {
            QString key;
            QVariant item;
            stream >> key;
            if (!ok(stream) || !readVariant(stream, &item, depth + 1))
                return false;
            if (tag == TagMap)
                map.insert(key, item);
            else
                hash.insert(key, item);
        }
        *value = tag == TagMap ? QVariant(map) : QVariant(hash);
        break;
    }
    // The length of an unknown value cannot be told, so it cannot be skipped.
    default:
        return false;
    }
    // The cases that only read a plain value leave their check to this line; the value is already
    // set by then, so it counts only when the result is true.
    return ok(stream);
}

} // namespace studyhost
