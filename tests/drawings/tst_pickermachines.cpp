// The eight picker machines of the drawing tools as one table: from a given state, one
// event gives a list of picker commands and a new state. The rows cover how each machine
// starts, adds points and ends, and what it ignores.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>

#include <qwt_event_pattern.h>

#include "plot/pickermachines.h"

namespace {

std::unique_ptr<QwtPickerMachine> machine(const QString &name)
{
    if (name == "line")
        return std::make_unique<PickerLineMachine>();
    if (name == "channel")
        return std::make_unique<PickerChannelMachine>();
    if (name == "triangle")
        return std::make_unique<PickerTriangleMachine>();
    if (name == "square")
        return std::make_unique<PickerSquareMachine>();
    if (name == "pentagon")
        return std::make_unique<PickerPentagonMachine>();
    if (name == "hexagon")
        return std::make_unique<PickerHexagonMachine>();
    if (name == "septagon")
        return std::make_unique<PickerSeptagonMachine>();
    return std::make_unique<PickerPolygonMachine>();
}

// p/P press of the first/second button, r release, d double click, m move, w wheel,
// k/K the first/second selection key (the pattern's defaults: left and right button,
// Return and Space).
std::unique_ptr<QEvent> event(char code)
{
    const QPointF pos(10, 10);
    switch (code) {
    case 'p':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    case 'P':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, pos, Qt::RightButton, Qt::RightButton,
                                             Qt::NoModifier);
    case 'r':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    case 'd':
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton,
                                             Qt::NoModifier);
    case 'm':
        return std::make_unique<QMouseEvent>(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    case 'w':
        return std::make_unique<QWheelEvent>(pos, pos, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                             Qt::NoScrollPhase, false);
    case 'k':
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    default:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    }
}

QString letters(const QList<QwtPickerMachine::Command> &commands)
{
    QString text;
    for (QwtPickerMachine::Command command : commands) {
        switch (command) {
        case QwtPickerMachine::Begin:
            text += 'B';
            break;
        case QwtPickerMachine::Append:
            text += 'A';
            break;
        case QwtPickerMachine::Move:
            text += 'M';
            break;
        case QwtPickerMachine::Remove:
            text += 'R';
            break;
        case QwtPickerMachine::End:
            text += 'E';
            break;
        }
    }
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

class tst_pickermachines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transition_data();
    void transition();
};

void tst_pickermachines::transition_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("state");
    QTest::addColumn<char>("event");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<int>("newState");

    auto row = [](const char *name, int state, char event, const char *commands, int newState) {
        QTest::addRow("%s %d %c", name, state, event) << QString(name) << state << event << QString(commands) << newState;
    };

    // line: press, drag, release; by keys the first starts and adds, the second ends
    row("line", 0, 'p', "BAA", 2);
    row("line", 2, 'm', "M", 2);
    row("line", 2, 'r', "E", 0);
    row("line", 0, 'r', "-", 0);
    row("line", 0, 'm', "-", 0);
    row("line", 2, 'p', "-", 2);
    row("line", 2, 'k', "A", 2);
    row("line", 0, 'k', "BAA", 1);
    row("line", 1, 'k', "A", 1);
    row("line", 1, 'K', "E", 0);
    row("line", 2, 'K', "-", 2);

    // channel: drag the base line, release appends, a click ends
    row("channel", 0, 'p', "BAA", 1);
    row("channel", 1, 'r', "A", 2);
    row("channel", 2, 'm', "M", 2);
    row("channel", 2, 'p', "A", 3);
    row("channel", 2, 'r', "-", 2);
    row("channel", 3, 'r', "E", 0);
    row("channel", 0, 'r', "-", 0);
    row("channel", 0, 'k', "BAA", 1);
    row("channel", 2, 'k', "A", 3);
    row("channel", 3, 'k', "E", 0);

    // n clicks; the n-th release or the key in state n ends
    row("triangle", 0, 'p', "BAA", 1);
    row("triangle", 1, 'p', "A", 2);
    row("triangle", 1, 'w', "M", 1);
    row("triangle", 2, 'r', "-", 2);
    row("triangle", 2, 'p', "A", 3);
    row("triangle", 3, 'r', "E", 0);
    row("triangle", 0, 'r', "-", 0);
    row("triangle", 0, 'k', "BAA", 1);
    row("triangle", 2, 'k', "A", 3);
    row("triangle", 3, 'k', "E", 0);
    row("triangle", 1, 'd', "-", 1);
    row("square", 3, 'p', "A", 4);
    row("square", 3, 'r', "-", 3);
    row("square", 4, 'r', "E", 0);
    row("square", 3, 'k', "A", 4);
    row("square", 4, 'k', "E", 0);
    row("pentagon", 4, 'r', "-", 4);
    row("pentagon", 5, 'r', "E", 0);
    row("pentagon", 5, 'k', "E", 0);
    row("hexagon", 5, 'r', "-", 5);
    row("hexagon", 6, 'r', "E", 0);
    row("hexagon", 6, 'k', "E", 0);
    row("septagon", 6, 'r', "-", 6);
    row("septagon", 6, 'k', "A", 7);
    row("septagon", 7, 'r', "E", 0);
    row("septagon", 7, 'k', "E", 0);

    // polygon: clicks add; a double click drops the moving point and ends, the second
    // button or key ends keeping it
    row("polygon", 0, 'p', "BAA", 1);
    row("polygon", 1, 'p', "A", 1);
    row("polygon", 1, 'm', "M", 1);
    row("polygon", 1, 'r', "-", 1);
    row("polygon", 1, 'P', "E", 0);
    row("polygon", 0, 'P', "-", 0);
    row("polygon", 1, 'd', "RE", 0);
    row("polygon", 0, 'd', "-", 0);
    row("polygon", 0, 'k', "BAA", 1);
    row("polygon", 1, 'k', "A", 1);
    row("polygon", 1, 'K', "E", 0);
    row("polygon", 0, 'K', "-", 0);
}

void tst_pickermachines::transition()
{
    QFETCH(QString, machine);
    QFETCH(int, state);
    QFETCH(char, event);
    QFETCH(QString, commands);
    QFETCH(int, newState);

    const std::unique_ptr<QwtPickerMachine> m = ::machine(machine);
    QCOMPARE(int(m->selectionType()), int(QwtPickerMachine::PolygonSelection));
    m->setState(state);
    const QwtEventPattern pattern;
    const std::unique_ptr<QEvent> e = ::event(event);
    QCOMPARE(letters(m->transition(pattern, e.get())), commands);
    QCOMPARE(m->state(), newState);
}

QTEST_MAIN(tst_pickermachines)
#include "tst_pickermachines.moc"
