/*
 * Checks how '&' accelerator markers are spread over menu texts, from the pure parts up to live
 * menus. Tables feed AutoAltKeyAccelerator::acceleratedTexts(), AcceleratorCandidate::letterCost()
 * and AssignmentSolver with fixed input; the later tests build QMenu and QMenuBar trees, call
 * assign() and read the action texts back. A new marker must not reuse a letter already taken in
 * the same list, while every menu has a set of letters of its own. The tests share no state, so
 * each can run alone.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <numeric>

#include "app/accelerator/assignmentsolver.h"
#include "app/accelerator/autoaltkeyaccelerator.h"

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data is no
// test itself: it fills a table, and the slot of the same name without the suffix runs once per
// row.
class tst_autoaltkeyaccelerator : public QObject
{
    Q_OBJECT

private slots:
    void acceleratedTexts_data();
    void acceleratedTexts();
    void secondRunChangesNothing_data();
    void secondRunChangesNothing();
    void fewerLettersThanTexts();
    void letterCosts_data();
    void letterCosts();
    void solverFindsTheCheapestAssignment_data();
    void solverFindsTheCheapestAssignment();
    void menuActions();
    void submenusRecurse();
    void menuBarReachesEveryMenu();
    void menuThatOpensItselfEnds();
};

void tst_autoaltkeyaccelerator::acceleratedTexts_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");

    // 'Open' and 'Options' both start with 'O', but only one may have it. 'Options' gets it and
    // 'Open' falls back to its inner 'p'.
    QTest::newRow("word starts beat inner letters") << QStringList{"Open", "Options", "Exit"}
                                                    << QStringList{"O&pen", "&Options", "&Exit"};
    QTest::newRow("edit menu") << QStringList{"Cut", "Copy", "Paste"} << QStringList{"C&ut", "&Copy", "&Paste"};
    // 'N' starts both texts. 'New Workspace' takes it, and 'New Chart' takes the capital of its
    // second word, although 'e' and 'w' come earlier.
    QTest::newRow("upper-case word start") << QStringList{"New Chart", "New Workspace"}
                                           << QStringList{"New &Chart", "&New Workspace"};
    QTest::newRow("existing accelerator kept, its letter taken")
        << QStringList{"&File", "Find"} << QStringList{"&File", "F&ind"};
    // Qt shows '&&' as a plain ampersand, so the first text still counts as unmarked. It gets its
    // own marker at 'C', which leaves 'S' to 'Save'.
    QTest::newRow("escaped ampersand is no marker") << QStringList{"Save && Close", "Save"}
                                                    << QStringList{"Save && &Close", "&Save"};
    // No character follows the last '&', so it marks nothing. The text gets a real marker and
    // keeps its trailing sign.
    QTest::newRow("trailing ampersand is no marker") << QStringList{"Quit&"} << QStringList{"&Quit&"};
    QTest::newRow("lower-case word start") << QStringList{"go to", "Go"} << QStringList{"go &to", "&Go"};
    // Two texts that arrive with the same marked letter are both left alone; only the unmarked
    // 'Bee' changes.
    QTest::newRow("shared existing accelerators stay")
        << QStringList{"&Alpha", "&Apple", "Bee"} << QStringList{"&Alpha", "&Apple", "&Bee"};
    // The result has one entry per input at the same index, so empty texts are passed through, not
    // dropped.
    QTest::newRow("separators and empty texts stay empty")
        << QStringList{"", "Zoom", ""} << QStringList{"", "&Zoom", ""};
    QTest::newRow("punctuation only stays") << QStringList{"...", "--"} << QStringList{"...", "--"};
    QTest::newRow("digits are accelerators") << QStringList{"1 Minute", "15 Minutes"}
                                             << QStringList{"1 &Minute", "&15 Minutes"};
    // The marked text comes after the one that would like its letter. Existing markers therefore
    // have to be collected from the whole list before any letter is given out.
    QTest::newRow("letter taken by an existing one is not reused")
        << QStringList{"Exit", "&Edit"} << QStringList{"E&xit", "&Edit"};
    QTest::newRow("nothing to do") << QStringList{} << QStringList{};
}

void tst_autoaltkeyaccelerator::acceleratedTexts()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    QCOMPARE(AutoAltKeyAccelerator::acceleratedTexts(texts), expected);
}

void tst_autoaltkeyaccelerator::secondRunChangesNothing_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("file menu") << QStringList{"Open", "Options", "Exit"};
    QTest::newRow("edit menu") << QStringList{"Cut", "Copy", "Paste"};
    QTest::newRow("with separator") << QStringList{"New Chart", "", "New Workspace", "Close"};
}

void tst_autoaltkeyaccelerator::secondRunChangesNothing()
{
    QFETCH(QStringList, texts);
    // No input row holds an '&', and each has enough different letters for all its texts. The
    // markers set by the first run count as existing ones in the second run, which must keep them.
    const QStringList first = AutoAltKeyAccelerator::acceleratedTexts(texts);
    QCOMPARE(AutoAltKeyAccelerator::acceleratedTexts(first), first);

    // Each accelerated text got exactly one marker, before distinct characters.
    QSet<QChar> used;
    for (int i = 0; i < first.size(); ++i) {
        if (texts.at(i).isEmpty()) {
            QVERIFY(first.at(i).isEmpty());
            continue;
        }
        QCOMPARE(first.at(i).count(QLatin1Char('&')), 1);
        QCOMPARE(QString(first.at(i)).remove(QLatin1Char('&')), texts.at(i));
        // Compared in upper case, because Alt+P is the same key for 'p' and 'P': 'O&pen' beside
        // '&Paste' would be a clash.
        const QChar letter = first.at(i).at(first.at(i).indexOf(QLatin1Char('&')) + 1).toUpper();
        QVERIFY2(!used.contains(letter), qPrintable(first.join(QLatin1Char('|'))));
        used.insert(letter);
    }
}

void tst_autoaltkeyaccelerator::fewerLettersThanTexts()
{
    // Three texts share one letter: one gets it, the others stay as they are.
    const QStringList result = AutoAltKeyAccelerator::acceleratedTexts({"A", "A", "A"});
    // Which of the three equal texts gets the marker is left open, so only the numbers are
    // checked.
    QCOMPARE(result.count(QStringLiteral("&A")), 1);
    QCOMPARE(result.count(QStringLiteral("A")), 2);

    // More texts than the whole alphabet: every character is used once, nothing twice.
    QStringList many;
    // Each of the 40 texts offers the same 36 characters, so 36 texts can be marked and 4 must
    // stay bare.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QStringList accelerated = AutoAltKeyAccelerator::acceleratedTexts(many);
    QSet<QChar> used;
    int marked = 0;
    for (const QString &text : accelerated) {
        const int marker = text.indexOf(QLatin1Char('&'));
        if (marker < 0)
            continue;
        ++marked;
        QVERIFY(!used.contains(text.at(marker + 1)));
        used.insert(text.at(marker + 1));
    }
    QCOMPARE(marked, 36);
}

void tst_autoaltkeyaccelerator::letterCosts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("share");
    QTest::addColumn<double>("expected");

    // The expected values spell out the formula: position plus weight times share. The weight is 1
    // for the first character, 10 for an upper-case word start, 100 for a lower-case one and 1000
    // for an inner letter. The inner 'p' of 'Open' costs 1 + 1000 * 4 / 36, about 112.1.
    QTest::newRow("first character") << "Open" << 0 << 0.25 << 0.25;
    QTest::newRow("upper-case word start") << "New Workspace" << 4 << 10.0 / 36 << 4 + 100.0 / 36;
    QTest::newRow("lower-case word start") << "go to" << 3 << 0.5 << 3 + 50.0;
    QTest::newRow("inner letter") << "Open" << 1 << 4.0 / 36 << 1 + 4000.0 / 36;
    // 9500 + 1000 * 1.0 would be 10500, but a cost stops at 10000.
    QTest::newRow("capped") << QString(9500, QLatin1Char('x')) + "y" << 9500 << 1.0 << 10000.0;
}

void tst_autoaltkeyaccelerator::letterCosts()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(double, share);
    QFETCH(double, expected);
    // qFuzzyCompare() allows for relative rounding errors. It is of no use against zero, so a new
    // row needs an expected cost above 0.
    QVERIFY(qFuzzyCompare(AcceleratorCandidate::letterCost(text, position, share), expected));
}

void tst_autoaltkeyaccelerator::solverFindsTheCheapestAssignment_data()
{
    QTest::addColumn<QVector<QVector<double>>>("costs");
    // Entry r of the expected list is the column given to row r.
    QTest::addColumn<QVector<int>>("expected");

    // Taking the cheapest cell for row 0 costs 1 and leaves 10 for row 1, 11 in all. Crossing over
    // costs 2 + 1 = 3.
    QTest::newRow("square, greedy fails") << QVector<QVector<double>>{{1, 2}, {1, 10}} << QVector<int>{1, 0};
    QTest::newRow("classic 3x3") << QVector<QVector<double>>{{1, 2, 3}, {2, 4, 6}, {3, 6, 9}}
                                 << QVector<int>{2, 1, 0};
    // More columns than rows: two columns stay unused. 1 + 5 = 6 beats 5 + 2 = 7.
    QTest::newRow("wide") << QVector<QVector<double>>{{5, 1, 9, 9}, {5, 2, 9, 9}} << QVector<int>{1, 0};
    // Starting from the cheapest cell, the 0 in row 1, leads to 4 + 0 + 2 = 6 at best. Moving row
    // 1 to column 0 gives 1 + 2 + 2 = 5.
    QTest::newRow("needs augmenting paths")
        << QVector<QVector<double>>{{4, 1, 3}, {2, 0, 5}, {3, 2, 2}} << QVector<int>{1, 0, 2};
}

void tst_autoaltkeyaccelerator::solverFindsTheCheapestAssignment()
{
    QFETCH(QVector<QVector<double>>, costs);
    QFETCH(QVector<int>, expected);
    // The width is taken from the first row, so a table needs at least one row and rows of equal
    // length.
    AssignmentSolver::Matrix<double> matrix(costs.size(), costs.first().size());
    for (int r = 0; r < costs.size(); ++r) {
        for (int c = 0; c < costs.at(r).size(); ++c)
            matrix(r, c) = costs.at(r).at(c);
    }
    AssignmentSolver solver;
    QCOMPARE(solver.solve(matrix), expected);

    // Brute force agrees on the total for every square case.
    if (costs.size() == costs.first().size()) {
        QVector<int> order(costs.size());
        // std::next_permutation() visits every order only when it starts from the sorted one.
        std::iota(order.begin(), order.end(), 0);
        double best = std::numeric_limits<double>::max();
        do {
            double total = 0;
            for (int r = 0; r < order.size(); ++r)
                total += costs.at(r).at(order.at(r));
            best = qMin(best, total);
        } while (std::next_permutation(order.begin(), order.end()));
        // Adds up the answer written in the table, so a row whose expected assignment is not the
        // cheapest fails here too.
        double found = 0;
        for (int r = 0; r < expected.size(); ++r)
            found += costs.at(r).at(expected.at(r));
        QCOMPARE(found, best);
    }
}

void tst_autoaltkeyaccelerator::menuActions()
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Options"));
    menu.addSeparator();
    QAction *hidden = menu.addAction(QStringLiteral("Pin"));
    hidden->setVisible(false);
    QAction *disabled = menu.addAction(QStringLiteral("Exit"));
    disabled->setEnabled(false);

    // 'O' goes to 'Options', 'P' to 'Pin' and 'E' to 'Exit', so 'n' is all that is left for
    // 'Open'. Hidden and disabled actions compete because they may be shown or enabled later
    // without another assignment.
    AutoAltKeyAccelerator::assign(&menu);
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << action->text();
    // The hidden action takes 'P' like any other, so 'Open' falls back to a later letter.
    QCOMPARE(texts, (QStringList{"Ope&n", "&Options", "", "&Pin", "&Exit"}));

    AutoAltKeyAccelerator::assign(&menu);
    QStringList again;
    for (QAction *action : menu.actions())
        again << action->text();
    QCOMPARE(again, texts);
}

void tst_autoaltkeyaccelerator::submenusRecurse()
{
    QMenu menu;
    QMenu *recent = menu.addMenu(QStringLiteral("Recent"));
    recent->addAction(QStringLiteral("Cut"));
    recent->addAction(QStringLiteral("Copy"));
    recent->addAction(QStringLiteral("Paste"));
    QMenu *deeper = recent->addMenu(QStringLiteral("More"));
    deeper->addAction(QStringLiteral("Open"));
    deeper->addAction(QStringLiteral("Options"));
    deeper->addAction(QStringLiteral("Exit"));
    // Added after the submenu, yet its ready-made marker comes first when letters are given out.
    menu.addAction(QStringLiteral("&Reload"));

    AutoAltKeyAccelerator::assign(&menu);
    auto texts = [](QMenu *m) {
        QStringList result;
        for (QAction *action : m->actions())
            result << action->text();
        return result;
    };
    // Letters compete only inside one menu: 'p' is marked here and 'P' again in the menu above.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(texts(deeper), (QStringList{"O&pen", "&Options", "&Exit"}));
    QCOMPARE(texts(recent), (QStringList{"C&ut", "&Copy", "&Paste", "&More"}));
    // '&Reload' already holds 'R'.
    QCOMPARE(texts(&menu), (QStringList{"R&ecent", "&Reload"}));
}

void tst_autoaltkeyaccelerator::menuBarReachesEveryMenu()
{
    // A menu that is not opened by any action of the bar is still found below it.
    QMenuBar bar;
    QMenu *file = bar.addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Open"));
    file->addAction(QStringLiteral("Exit"));
    // Only the parent link ties this menu to the bar, which also deletes it.
    auto *detached = new QMenu(&bar);
    detached->addAction(QStringLiteral("Cut"));
    detached->addAction(QStringLiteral("Copy"));

    AutoAltKeyAccelerator::assign(&bar);
    QCOMPARE(bar.actions().first()->text(), QStringLiteral("&File"));
    QCOMPARE(file->actions().at(0)->text(), QStringLiteral("&Open"));
    QCOMPARE(file->actions().at(1)->text(), QStringLiteral("&Exit"));
    QCOMPARE(detached->actions().at(0)->text(), QStringLiteral("C&ut"));
    QCOMPARE(detached->actions().at(1)->text(), QStringLiteral("&Copy"));
}

void tst_autoaltkeyaccelerator::menuThatOpensItselfEnds()
{
    QMenu outer;
    QMenu *inner = outer.addMenu(QStringLiteral("Inner"));
    // Closes a ring: outer opens inner, and inner's action opens outer again. A walk that did not
    // remember the menus it had visited would never return from assign().
    inner->addAction(QStringLiteral("Back"))->setMenu(&outer);
    AutoAltKeyAccelerator::assign(&outer);
    QCOMPARE(outer.actions().first()->text(), QStringLiteral("&Inner"));
    QCOMPARE(inner->actions().first()->text(), QStringLiteral("&Back"));
}

QTEST_MAIN(tst_autoaltkeyaccelerator)
#include "tst_autoaltkeyaccelerator.moc"
