// Loses one block on purpose: the sanitizer build registers this test to pass only when the
// leak check, with the suite's own options, reports the block at exit.

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Not inlined, so that the report names it.
Q_NEVER_INLINE void plantLeak()
{
    volatile char *lost = new char[4096];
    lost[0] = 1;
    lost = nullptr;
}

} // namespace

class tst_PlantedLeak : public QObject
{
    Q_OBJECT

private slots:
    // The same kind of process as the widget tests: a window shown, laid out and painted,
    // a thread-local block or two of Qt's, then the planted leak.
    void loseABlockWithAWindowShown()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("leak check")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        plantLeak();
    }
};

QTEST_MAIN(tst_PlantedLeak)
#include "tst_plantedleak.moc"
