// The two big windows must not grow back into classes that do every job themselves: the chart
// window and the main window keep their slots, properties and accessors, and most of those
// hand the call on to a part the window owns. This reads their sources and counts the member
// functions that do work of their own: every definition (out of line in the class's own
// .cpp files, or inline in its header) whose body is more than one statement or branches.
// One-statement forwarders are not counted, whatever they forward to, so this is a guard
// against work moving back into the window, not a count of the window's interface. An empty
// body must say in a comment why it is empty.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "support/testpaths.h"

namespace {

constexpr int kLimit = 80;

// The text with comments, string and character literals blanked, so braces and semicolons in
// them count for nothing; line breaks stay.
QString code(const QString &text)
{
    QString out = text;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('/')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                out[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            while (i < n && !(text.at(i) == QLatin1Char('*') && i + 1 < n && text.at(i + 1) == QLatin1Char('/'))) {
                if (text.at(i) != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
                ++i;
            }
            for (int k = 0; k < 2 && i < n; ++k)
                out[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++i;
            while (i < n && text.at(i) != c) {
                if (text.at(i) == QLatin1Char('\\'))
                    out[i++] = QLatin1Char(' ');
                if (i < n)
                    out[i++] = QLatin1Char(' ');
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// The index just past the bracket that closes the one at `open`, or -1.
int closing(const QString &text, int open)
{
    const QChar first = text.at(open);
    const QChar last = first == QLatin1Char('(') ? QLatin1Char(')') : first == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(']');
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text.at(i) == first)
            ++depth;
        else if (text.at(i) == last && --depth == 0)
            return i + 1;
    }
    return -1;
}

int skipSpace(const QString &text, int i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// From just past a definition's parameter list to its body's opening brace (qualifiers and a
// constructor's initialiser list skipped), or -1 when no body follows: a call or a pointer.
int bodyStart(const QString &text, int i)
{
    static const QRegularExpression qualifier(QStringLiteral("\\G\\s*(const|override|noexcept|final)\\b"));
    for (;;) {
        const QRegularExpressionMatch match = qualifier.match(text, i);
        if (!match.hasMatch())
            break;
        i = match.capturedEnd();
    }
    i = skipSpace(text, i);
    if (i < text.size() && text.at(i) == QLatin1Char(':')) {
        // name(args) or name{args}, separated by commas, up to the body.
        ++i;
        for (;;) {
            i = skipSpace(text, i);
            while (i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_')
                                       || text.at(i) == QLatin1Char(':')))
                ++i;
            if (i >= text.size() || (text.at(i) != QLatin1Char('(') && text.at(i) != QLatin1Char('{')))
                return -1;
            i = skipSpace(text, closing(text, i));
            if (i < text.size() && text.at(i) == QLatin1Char(','))
                ++i;
            else
                break;
        }
    }
    return i < text.size() && text.at(i) == QLatin1Char('{') ? i : -1;
}

} // namespace

// True when the body (without its braces, comments blanked) only hands one call on: one
// statement at the top level and no branch of its own.
bool isForwarder(const QString &body)
{
    static const QRegularExpression branch(QStringLiteral("\\b(if|for|while|switch|case|do|try)\\b"));
    int statements = 0;
    int depth = 0;
    for (const QChar c : body) {
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(';') && depth == 0)
            ++statements;
    }
    QString outside = body;
    // Branches inside a lambda handed on are the lambda's, not the forwarder's.
    for (int open = outside.indexOf(QLatin1Char('{')); open >= 0; open = outside.indexOf(QLatin1Char('{'), open + 1)) {
        const int end = closing(outside, open);
        if (end < 0)
            break;
        outside.replace(open, end - open, QString(end - open, QLatin1Char(' ')));
    }
    return statements == 1 && !branch.match(outside).hasMatch();
}

struct Definition
{
    QString name;
    bool forwarder = false;
    bool emptyWithoutComment = false;
};

// The member functions of the class defined in the text: out of line when `outOfLine`, else
// inline in the class's own body.
QVector<Definition> definitions(const QString &className, const QString &text, bool outOfLine)
{
    QVector<Definition> found;
    const QString blanked = code(text);
    int from = 0;
    int to = blanked.size();
    QRegularExpression name;
    if (outOfLine) {
        name.setPattern(QStringLiteral("(?<![&\\w])%1::(~?\\w+)\\s*\\(").arg(className));
    } else {
        const QRegularExpression head(QStringLiteral("\\bclass\\s+%1\\b[^;{]*\\{").arg(className));
        const QRegularExpressionMatch match = head.match(blanked);
        if (!match.hasMatch())
            return found;
        from = match.capturedEnd() - 1;
        to = closing(blanked, from);
        from += 1;
        name.setPattern(QStringLiteral("(?<![\\w:.>])(~?\\w+)\\s*\\("));
    }
    for (int at = from; at < to;) {
        const QRegularExpressionMatch match = name.match(blanked, at);
        if (!match.hasMatch() || match.capturedStart() >= to)
            break;
        const int params = match.capturedEnd() - 1;
        const int afterParams = closing(blanked, params);
        if (afterParams < 0)
            break;
        const int open = bodyStart(blanked, afterParams);
        if (open < 0 || (!outOfLine && match.captured(1).startsWith(QLatin1String("Q_")))) {
            at = afterParams;
            continue;
        }
        const int end = closing(blanked, open);
        Definition definition;
        definition.name = match.captured(1);
        const QString body = blanked.mid(open + 1, end - open - 2);
        definition.forwarder = isForwarder(body);
        definition.emptyWithoutComment = body.trimmed().isEmpty() && !text.mid(open, end - open).contains(QLatin1String("//"));
        found << definition;
        at = end;
    }
    return found;
}

class tst_WindowSize : public QObject
{
    Q_OBJECT

private slots:
    void forwarders_data();
    void forwarders();
    void definitionsAreFound();
    void windowsStayUnderTheLimit_data();
    void windowsStayUnderTheLimit();
};

void tst_WindowSize::forwarders_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("forwarder");
    QTest::newRow("call") << "m_part->run(a, b);" << true;
    QTest::newRow("return") << "return m_part->value();" << true;
    QTest::newRow("choice") << "return m_set ? m_set->pen() : QPen();" << true;
    QTest::newRow("lambda with a branch") << "connect(a, &A::b, this, [this] { if (x) y(); });" << true;
    QTest::newRow("two statements") << "raise(); activateWindow();" << false;
    QTest::newRow("branch") << "if (QTAChartChart *chart = activeChart()) chart->reload();" << false;
    QTest::newRow("loop") << "for (const QString &s : list) open(s);" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_WindowSize::forwarders()
{
    QFETCH(QString, body);
    QFETCH(bool, forwarder);
    QCOMPARE(isForwarder(code(body)), forwarder);
}

void tst_WindowSize::definitionsAreFound()
{
    const QString source = QStringLiteral(R"(
Window::Window(Session *session, QWidget *parent)
    : QWidget(parent), m_part(new Part{this}), m_flag{true}
{
    build(); // "; {"
    wire();
}
void Window::slotA() { m_part->a(); }
int Window::count() const
{
    return m_part->count();
}
void Window::slotB()
{
    QTimer::singleShot(0, this, &Window::slotA);
    Window::helper(1);
}
void Window::placeholder()
{
}
void Window::later()
{
    // Filled by the web document.
}
)");
    QStringList names;
    QStringList forwarders;
    QStringList empty;
    for (const Definition &definition : definitions(QStringLiteral("Window"), source, true)) {
        names << definition.name;
        if (definition.forwarder)
            forwarders << definition.name;
        if (definition.emptyWithoutComment)
            empty << definition.name;
    }
    QCOMPARE(names, (QStringList{"Window", "slotA", "count", "slotB", "placeholder", "later"}));
    QCOMPARE(forwarders, (QStringList{"slotA", "count"}));
    QCOMPARE(empty, QStringList{"placeholder"});

    const QString header = QStringLiteral(R"(
class Window : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    Part *part() const { return m_part; }
    bool busy() const { if (m_part) return m_part->busy(); return false; }
    void declared(int value);
};
)");
    names.clear();
    for (const Definition &definition : definitions(QStringLiteral("Window"), header, false))
        names << definition.name + (definition.forwarder ? QStringLiteral(" forwards") : QString());
    QCOMPARE(names, (QStringList{"part forwards", "busy"}));
}

void tst_WindowSize::windowsStayUnderTheLimit_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileStem");
    QTest::newRow("chart window") << "QTAChartChart" << "src/chart" << "qtachartchart";
    QTest::newRow("main window") << "OrvaneMainWindow" << "src/mainwindow" << "orvanemainwindow";
}

void tst_WindowSize::windowsStayUnderTheLimit()
{
    QFETCH(QString, className);
    QFETCH(QString, folder);
    QFETCH(QString, fileStem);
    const QDir dir(testsupport::pathFromEnvironment("ORVANE_SOURCE_ROOT") + QLatin1Char('/') + folder);
    const QStringList sources = dir.entryList({fileStem + QStringLiteral("*.cpp")}, QDir::Files, QDir::Name);
    QVERIFY(!sources.isEmpty());
    QVector<Definition> all;
    for (const QString &fileName : sources) {
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        all += definitions(className, QString::fromUtf8(file.readAll()), true);
    }
    QFile header(dir.filePath(fileStem + QStringLiteral(".h")));
    QVERIFY(header.open(QIODevice::ReadOnly));
    all += definitions(className, QString::fromUtf8(header.readAll()), false);

    QStringList working;
    QStringList empty;
    for (const Definition &definition : qAsConst(all)) {
        if (!definition.forwarder)
            working << definition.name;
        if (definition.emptyWithoutComment)
            empty << definition.name;
    }
    qInfo().noquote() << className << all.size() << "definitions," << working.size() << "with work of their own";
    QVERIFY2(all.size() > 100, "the sources were not read as expected");
    QVERIFY2(working.size() < kLimit, qPrintable(working.join(QLatin1Char(' '))));
    QVERIFY2(empty.isEmpty(), qPrintable(QStringLiteral("empty without a comment: ") + empty.join(QLatin1Char(' '))));
}

QTEST_MAIN(tst_WindowSize)
#include "tst_windowsize.moc"
