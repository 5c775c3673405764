/*
 * Checks the numbered colour schemes of a chart, each a set of pens, colours and brushes looked up
 * by role, against a reference table in a text file. The table is parsed once before the tests
 * run, and matchesReference then compares one column of it per scheme. Helper functions convert
 * between Qt objects and the file's notation, so values are compared both as readable text and as
 * objects. The other tests use values written in the code and cover scheme numbers outside the
 * table, empty schemes, setters, copies and equality.
 */
#include <QBrush>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QPen>
#include <QVariant>
#include <QVector>
#include <QtTest/QTest>

#include <climits>

#include "core/chartcolorscheme.h"

namespace {

// Valid indexes run from 0 to the count minus one, so a count also serves as the first index past
// the end: pen role 12 is the first that doesn't exist. settersChangeEquality and its data use
// that 12 as a literal, so it must change along with PenRoles.
constexpr int SchemeCount = 10;
constexpr int PenRoles = 12;
constexpr int ColorRoles = 10;
constexpr int BrushRoles = 6;

QString colorText(const QColor &color)
{
    // Tested first because name() returns "#000000" for an invalid colour, which would read as
    // black.
    if (!color.isValid())
        return QStringLiteral("invalid");
    QString text = color.name(QColor::HexRgb);
    // Alpha is written only when the colour isn't opaque: 0d0d0d with alpha 128 becomes "#0d0d0d
    // a128", while alpha 255 leaves just "#0d0d0d".
    if (color.alpha() != 255)
        text += QStringLiteral(" a%1").arg(color.alpha());
    return text;
}

QString styleText(Qt::PenStyle style)
{
    switch (style) {
    case Qt::SolidLine: return QStringLiteral("solid");
    case Qt::DashLine: return QStringLiteral("dash");
    case Qt::DotLine: return QStringLiteral("dot");
    // Other styles keep their enum number, so Qt::DashDotLine prints as "style4" and a mismatch
    // still shows what was found.
    default: return QStringLiteral("style%1").arg(int(style));
    }
}

Qt::PenStyle styleFromText(const QString &text)
{
    if (text == QLatin1String("solid"))
        return Qt::SolidLine;
    if (text == QLatin1String("dash"))
        return Qt::DashLine;
    if (text == QLatin1String("dot"))
        return Qt::DotLine;
    // An unknown word becomes NoPen, so a misspelt style can't pass for one of the three known
    // ones.
    return Qt::NoPen;
}

// Same notation as the reference file, so a mismatch reads like the file.
QString penText(const QPen &pen)
{
    // The width is printed in its shortest form, 1.0 as "1" and 1.5 as "1.5". The file has to
    // write widths the same way, because the strings are compared exactly.
    return QStringLiteral("%1 %2 %3").arg(colorText(pen.color())).arg(pen.widthF()).arg(styleText(pen.style()));
}

// "#rrggbb" or "#rrggbb a<alpha>"
QColor colorFromText(const QString &text)
{
    // "#0d0d0d a128" splits into the colour and "a128", whose first letter is dropped before the
    // number is read. Without a second word the colour stays opaque.
    const QStringList parts = text.split(QLatin1Char(' '));
    QColor color(parts.value(0));
    if (parts.size() > 1)
        color.setAlpha(parts.at(1).mid(1).toInt());
    return color;
}

// "#rrggbb width style"
QPen penFromText(const QString &text)
{
    // The words are taken by position, so a pen cell has no room for an alpha word: "a128" in
    // second place would be read as the width and give 0.
    const QStringList parts = text.split(QLatin1Char(' '));
    // Built with an explicit width: QPen equality also tells a default width from a set one.
    return QPen(QColor(parts.value(0)), parts.value(1).toDouble(), styleFromText(parts.value(2)),
                Qt::SquareCap, Qt::BevelJoin);
}

// The prefix, such as "pen 4: ", tells which role failed when a comparison inside a loop stops the
// test.
QString tagged(const char *kind, int role, const QString &value)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(kind)).arg(role).arg(value);
}

// Compares every role a scheme may hold (and its neighbours) with the same role of another.
void compareRoles(const ChartColorScheme &actual, const ChartColorScheme &expected)
{
    // Runs from -1 to 12 inclusive, so the defaults given on either side of the twelve real pens
    // are compared as well.
    for (int role = -1; role <= PenRoles; ++role) {
        // The text comparison comes first for its readable message; the object comparison after it
        // also catches differences the text leaves out, such as cap and join style.
        QCOMPARE(tagged("pen", role, penText(actual.pen(role))), tagged("pen", role, penText(expected.pen(role))));
        QVERIFY2(actual.pen(role) == expected.pen(role), qPrintable(tagged("pen", role, QString())));
    }
    for (int role = -1; role <= ColorRoles; ++role)
        QCOMPARE(actual.color(role), expected.color(role));
    for (int role = -1; role <= BrushRoles; ++role)
        QVERIFY2(actual.brush(role) == expected.brush(role), qPrintable(tagged("brush", role, QString())));
}

} // namespace

// QtTest calls initTestCase first and skips the tests if it fails. Each slot ending in _data
// supplies the rows for the slot of the same name without that ending. Only matchesReference reads
// m_reference.
class tst_chartcolorscheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void metaTypeRegistered();
    void schemeNames();
    void defaultSchemeIsEmpty();
    void matchesReference_data();
    void matchesReference();
    void outOfRangeUsesMonochrome_data();
    void outOfRangeUsesMonochrome();
    void settersChangeEquality_data();
    void settersChangeEquality();
    void setPenColorMakesThinSolidPen();
    void blueWhiteAndBlackLook();

private:
    // kind -> role -> one cell per scheme number, whitespace normalised
    QHash<QString, QVector<QStringList>> m_reference;
};

void tst_chartcolorscheme::initTestCase()
{
    const QString path = QFINDTESTDATA("data/colorschemes.txt");
    QVERIFY2(!path.isEmpty(), "reference file data/colorschemes.txt not found");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));

    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A leading # marks a comment line. Colours also start with #, but they don't clash,
        // because a data line opens with its kind.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line has the form "brush 1 | cell 0 | ... | cell 9" and splits into 11 parts. The
        // first is then taken off as kind and role, which leaves one cell per scheme.
        QStringList cells = line.split(QLatin1Char('|'));
        // Padding used to align the columns is collapsed to single spaces; otherwise the split of
        // the head and the exact text comparisons later would fail.
        for (QString &cell : cells)
            cell = cell.simplified();
        const QStringList head = cells.takeFirst().split(QLatin1Char(' '));
        // Checked before head.at(1) is read, and so that matchesReference can index ten cells in
        // each row without a range check.
        QVERIFY2(head.size() == 2 && cells.size() == SchemeCount,
                 qPrintable(QStringLiteral("malformed line %1").arg(lineNumber)));
        bool ok = false;
        const int role = head.at(1).toInt(&ok);
        QVERIFY2(ok, qPrintable(QStringLiteral("bad role on line %1").arg(lineNumber)));
        // A kind seen for the first time gets an empty list here, so its first role must be 0. The
        // size before appending is the next role expected, which makes the role the index into the
        // list.
        QVector<QStringList> &rows = m_reference[head.at(0)];
        QCOMPARE(role, rows.size()); // roles are listed in order, none skipped
        rows.append(cells);
    }
    // value() returns an empty list for an absent kind, so a section missing from the file fails
    // here with size 0 and not later in at().
    QCOMPARE(m_reference.value(QStringLiteral("pen")).size(), PenRoles);
    QCOMPARE(m_reference.value(QStringLiteral("colour")).size(), ColorRoles);
    QCOMPARE(m_reference.value(QStringLiteral("brush")).size(), BrushRoles);
}

void tst_chartcolorscheme::metaTypeRegistered()
{
    // By name first: string-based queued connections look the type up this way.
    const int id = QMetaType::type("ChartColorScheme");
    QVERIFY(id != QMetaType::UnknownType);
    // qMetaTypeId registers the type if that hasn't happened yet, so calling it before the lookup
    // by name would hide a missing registration.
    QCOMPARE(id, qMetaTypeId<ChartColorScheme>());

    const ChartColorScheme scheme(7);
    const QVariant variant = QVariant::fromValue(scheme);
    QCOMPARE(variant.userType(), id);
    QVERIFY(variant.value<ChartColorScheme>() == scheme);
}

void tst_chartcolorscheme::schemeNames()
{
    // The position in this list is the scheme number, so the order matters as much as the names:
    // index 0 is the fallback for unknown numbers and index 6 the start-up default.
    const QStringList expected = {
        QStringLiteral("Monochrome"),      QStringLiteral("Dark"),
        QStringLiteral("Light"),           QStringLiteral("Midnight Blue"),
        QStringLiteral("Black and White"), QStringLiteral("Red Black and White"),
        QStringLiteral("Blue White and Black"), QStringLiteral("Solarized Dark"),
        QStringLiteral("Solarized Light"), QStringLiteral("Monokai"),
    };
    QCOMPARE(ChartColorScheme::schemeNames(), expected);
}

void tst_chartcolorscheme::defaultSchemeIsEmpty()
{
    const ChartColorScheme empty;
    QCOMPARE(empty.scheme(), -1);
    QVERIFY(empty.pen(0) == QPen());
    QVERIFY(!empty.color(0).isValid());
    QCOMPARE(empty.brush(0).style(), Qt::NoBrush);
    QVERIFY(empty == ChartColorScheme());
    // Same number, but a built scheme has tables: a pane holding the empty scheme must
    // still apply scheme -1 when given it.
    QVERIFY(empty != ChartColorScheme(-1));
}

void tst_chartcolorscheme::matchesReference_data()
{
    QTest::addColumn<int>("number");
    const QStringList names = ChartColorScheme::schemeNames();
    // value() gives an empty name where at() would assert, so a list that is too short still
    // produces ten rows.
    for (int number = 0; number < SchemeCount; ++number)
        QTest::addRow("%d %s", number, qPrintable(names.value(number))) << number;
}

// The table is read by role first and scheme number second: pens.at(4).at(6) is pen role 4 of
// scheme 6.
void tst_chartcolorscheme::matchesReference()
{
    QFETCH(int, number);
    const ChartColorScheme scheme(number);
    QCOMPARE(scheme.scheme(), number);

    const QVector<QStringList> pens = m_reference.value(QStringLiteral("pen"));
    for (int role = 0; role < PenRoles; ++role) {
        const QString expected = pens.at(role).at(number);
        const QPen pen = scheme.pen(role);
        QCOMPARE(tagged("pen", role, penText(pen)), tagged("pen", role, expected));
        // Cap, join and fill are not part of the file's notation. Testing them one by one names
        // the property at fault, which the whole-pen comparison below can't do.
        QCOMPARE(pen.capStyle(), Qt::SquareCap);
        QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(pen.brush().style(), Qt::SolidPattern);
        QVERIFY2(pen == penFromText(expected), qPrintable(tagged("pen", role, expected)));
    }

    const QVector<QStringList> colors = m_reference.value(QStringLiteral("colour"));
    for (int role = 0; role < ColorRoles; ++role) {
        const QString expected = colors.at(role).at(number);
        QCOMPARE(tagged("colour", role, colorText(scheme.color(role))), tagged("colour", role, expected));
        QCOMPARE(scheme.color(role), colorFromText(expected));
    }

    const QVector<QStringList> brushes = m_reference.value(QStringLiteral("brush"));
    for (int role = 0; role < BrushRoles; ++role) {
        const QString expected = brushes.at(role).at(number);
        const QBrush brush = scheme.brush(role);
        QCOMPARE(tagged("brush", role, colorText(brush.color())), tagged("brush", role, expected));
        QCOMPARE(brush.style(), Qt::SolidPattern);
        QVERIFY2(brush == QBrush(colorFromText(expected)), qPrintable(tagged("brush", role, expected)));
    }

    // Only these roles exist: the next ones give the defaults.
    QVERIFY(scheme.pen(PenRoles) == QPen());
    QVERIFY(scheme.pen(-1) == QPen());
    QVERIFY(!scheme.color(ColorRoles).isValid());
    QCOMPARE(scheme.brush(BrushRoles).style(), Qt::NoBrush);

    // Rebuilding the current scheme must compare equal, or every pane repaints for nothing.
    QVERIFY(ChartColorScheme(number) == scheme);
    const ChartColorScheme copy = scheme;
    QVERIFY(copy == scheme);
    // Each row compares its scheme with the nine others, so over the ten rows each pair is tested
    // in both orders.
    for (int other = 0; other < SchemeCount; ++other) {
        if (other != number)
            QVERIFY2(ChartColorScheme(other) != scheme, qPrintable(QString::number(other)));
    }
}

// The rows take the nearest numbers on either side of 0 to 9, and the two int limits, where
// arithmetic on the number could overflow.
void tst_chartcolorscheme::outOfRangeUsesMonochrome_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("-1") << -1;
    QTest::newRow("10") << 10;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
}

void tst_chartcolorscheme::outOfRangeUsesMonochrome()
{
    QFETCH(int, number);
    const ChartColorScheme scheme(number);
    const ChartColorScheme monochrome(0);
    QCOMPARE(scheme.scheme(), number);
    compareRoles(scheme, monochrome);
    // A failed check inside compareRoles returns only from that helper, so the caller has to ask
    // whether the test failed before it goes on.
    if (QTest::currentTestFailed())
        return;
    // The roles were just found identical, so the number kept from the constructor is what makes
    // the two schemes differ: -1 with the tables of scheme 0 is not scheme 0.
    QVERIFY(scheme != monochrome);
    QVERIFY(scheme == ChartColorScheme(number));
}

// Covers both replacing an entry, as with pen 4, and adding one, as with pen 12, just past the
// last built-in role.
void tst_chartcolorscheme::settersChangeEquality_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("role");
    QTest::newRow("pen, existing role") << QStringLiteral("pen") << 4;
    QTest::newRow("pen, new role") << QStringLiteral("pen") << 12;
    QTest::newRow("pen colour") << QStringLiteral("penColor") << 0;
    QTest::newRow("colour") << QStringLiteral("color") << 0;
    QTest::newRow("brush") << QStringLiteral("brush") << 1;
}

void tst_chartcolorscheme::settersChangeEquality()
{
    QFETCH(QString, kind);
    QFETCH(int, role);
    const ChartColorScheme original(6);
    ChartColorScheme changed = original;
    const QColor purple(0x80, 0x00, 0x80);

    if (kind == QLatin1String("pen")) {
        changed.setPen(role, QPen(purple, 4, Qt::DotLine));
        QVERIFY(changed.pen(role) == QPen(purple, 4, Qt::DotLine));
    } else if (kind == QLatin1String("penColor")) {
        changed.setPenColor(role, purple);
        QCOMPARE(changed.pen(role).color(), purple);
    } else if (kind == QLatin1String("color")) {
        changed.setColor(role, purple);
        QCOMPARE(changed.color(role), purple);
    } else {
        changed.setBrush(role, QBrush(purple, Qt::Dense4Pattern));
        QVERIFY(changed.brush(role) == QBrush(purple, Qt::Dense4Pattern));
    }

    // Same number, different table: must not be skipped as unchanged.
    QCOMPARE(changed.scheme(), original.scheme());
    QVERIFY(changed != original);
    // The copy detached: the original still has its own tables.
    compareRoles(original, ChartColorScheme(6));
    if (QTest::currentTestFailed())
        return;

    // Putting the original entry back (where there was one) restores equality.
    if (role < 12) {
        // The whole pen is put back even after setPenColor, since that call replaces width and
        // style along with the colour.
        if (kind == QLatin1String("pen") || kind == QLatin1String("penColor"))
            changed.setPen(role, original.pen(role));
        else if (kind == QLatin1String("color"))
            changed.setColor(role, original.color(role));
        else
            changed.setBrush(role, original.brush(role));
        QVERIFY(changed == original);
    }
}

// setPenColor builds a new pen and doesn't recolour the old one: role 8 of scheme 0 drops from
// width 3 to a solid line of width 1.
void tst_chartcolorscheme::setPenColorMakesThinSolidPen()
{
    ChartColorScheme scheme(0);
    scheme.setPenColor(8, QColor(0x12, 0x34, 0x56)); // was width 3
    const QPen pen = scheme.pen(8);
    QCOMPARE(pen.color(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(pen.widthF(), 1.0);
    QCOMPARE(pen.style(), Qt::SolidLine);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
    QCOMPARE(pen.brush().style(), Qt::SolidPattern);

    // A setter also works on a scheme without tables: it adds the entry, while the scheme number
    // stays -1.
    ChartColorScheme empty;
    empty.setPenColor(3, Qt::red);
    QCOMPARE(empty.pen(3).color(), QColor(Qt::red));
    QCOMPARE(empty.scheme(), -1);
}

// These colours are written out here and not read from the reference file, so changing the file
// and the scheme together would still fail this test.
void tst_chartcolorscheme::blueWhiteAndBlackLook()
{
    // The start-up default: a dark chart with white rising and blue falling bars.
    const ChartColorScheme scheme(6);
    QCOMPARE(ChartColorScheme::schemeNames().at(6), QStringLiteral("Blue White and Black"));

    QCOMPARE(scheme.pen(0).style(), Qt::SolidLine);
    QCOMPARE(scheme.pen(0).color(), QColor(0x28, 0x28, 0x28));
    QCOMPARE(scheme.pen(1).style(), Qt::DashLine);
    QCOMPARE(scheme.color(0), QColor(0x0d, 0x0d, 0x0d));

    const QColor white(Qt::white);
    const QColor blue(0x41, 0x66, 0xf5);
    // Pens 3 and 6 and brush 0 are the white, rising side; the next role after each, pens 4 and 7
    // and brush 1, is the blue, falling side.
    QCOMPARE(scheme.pen(3).color(), white);
    QCOMPARE(scheme.brush(0).color(), white);
    QCOMPARE(scheme.pen(6).color(), white);
    QCOMPARE(scheme.pen(4).color(), blue);
    QCOMPARE(scheme.brush(1).color(), blue);
    QCOMPARE(scheme.pen(7).color(), blue);
}

// No GUI application is needed, because QColor, QPen and QBrush are plain value types that work
// without a window system.
QTEST_GUILESS_MAIN(tst_chartcolorscheme)
#include "tst_chartcolorscheme.moc"
