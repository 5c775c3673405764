// Loses two blocks on purpose: the sanitizer build registers this test to pass only when the
// leak check, with the suite's own options, reports both at exit. One is lost from the test
// function; the other inside the first paint of a shown window, which runs under the platform
// plug-in's handling of the window's expose, so a suppression that matches the plug-in
// anywhere in a stack would hide it (and every leak of a first paint in the suite).

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Not inlined, so that the report names them.
Q_NEVER_INLINE void plantLeak()
{
    volatile char *lost = new char[4096];
    lost[0] = 1;
    lost = nullptr;
}

Q_NEVER_INLINE void plantLeakWhilePainting()
{
    volatile char *lost = new char[2048];
    lost[0] = 1;
    lost = nullptr;
}

// Loses a block in its first paint, as a widget that leaks while it draws would.
class LeakingPaintWidget : public QWidget
{
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!painted)
            plantLeakWhilePainting();
        painted = true;
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }
};

} // namespace

class tst_PlantedLeak : public QObject
{
    Q_OBJECT

private slots:
    // The same kind of process as the widget tests: a window shown, laid out and painted,
    // a thread-local block or two of Qt's, then the planted leaks.
    void loseABlockWithAWindowShown()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("leak check")));
        auto *canvas = new LeakingPaintWidget;
        canvas->setMinimumSize(40, 40);
        layout->addWidget(canvas);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(canvas->painted);
        plantLeak();
    }
};

QTEST_MAIN(tst_PlantedLeak)
#include "tst_plantedleak.moc"
