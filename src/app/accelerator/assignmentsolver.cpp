/*
 * Runs Kuhn-Munkres as a state machine: solve() copies the costs, and each step method changes the
 * shared matrix, marks and covers, then leaves in m_step the step to run next. Starred zeros are
 * the partial assignment, no two in one row or column; primed zeros are possible replacements.
 * Steps 1 and 2 run once per solve, then 3 to 6 repeat until each row has a star, which is state
 * 7. For the cost rows {1, 2} and {1, 3} the result is 1, 0, with a total of 3 instead of 4.
 */
#include "app/accelerator/assignmentsolver.h"

#include <limits>

QVector<int> AssignmentSolver::solve(const Matrix<double> &costs)
{
    const int rows = costs.rows();
    const int columns = costs.columns();
    QVector<int> result(rows, -1);
    // With more rows than columns some row would stay without a star and step 3 could not reach 7,
    // so the result is left at -1 throughout.
    if (rows == 0 || columns == 0 || rows > columns)
        return result;

    m_cost = costs;
    m_mask = Matrix<int>(rows, columns);
    // A path holds at most one prime per row with a star between two primes, so 2 * rows - 1
    // entries at most.
    m_path = QVector<QPair<int, int>>(2 * qMax(rows, columns) + 1, qMakePair(0, 0));
    m_rowCovered = QVector<bool>(rows, false);
    m_columnCovered = QVector<bool>(columns, false);
    m_pathCount = 0;
    m_pathRow0 = 0;
    m_pathColumn0 = 0;
    m_step = 1;

    while (m_step != 7) {
        switch (m_step) {
        case 1: reduceRows(); break;
        case 2: starZeros(); break;
        case 3: coverStarredColumns(); break;
        case 4: primeUncoveredZeros(); break;
        case 5: augmentPath(); break;
        case 6: adjustByUncoveredMinimum(); break;
        default: m_step = 7; break;
        }
    }

    for (int r = 0; r < rows; ++r)
        result[r] = starInRow(r);
    return result;
}

void AssignmentSolver::reduceRows()
{
    for (int r = 0; r < m_cost.rows(); ++r) {
        double smallest = m_cost(r, 0);
        for (int c = 1; c < m_cost.columns(); ++c)
            smallest = qMin(smallest, m_cost(r, c));
        // The minimum minus itself is exactly 0.0, so the exact comparisons in the later steps
        // find a zero in each row.
        for (int c = 0; c < m_cost.columns(); ++c)
            m_cost(r, c) -= smallest;
    }
    m_step = 2;
}

void AssignmentSolver::starZeros()
{
    for (int r = 0; r < m_cost.rows(); ++r) {
        for (int c = 0; c < m_cost.columns(); ++c) {
            if (m_cost(r, c) == 0.0 && !m_rowCovered.at(r) && !m_columnCovered.at(c)) {
                m_mask(r, c) = Starred;
                m_rowCovered[r] = true;
                m_columnCovered[c] = true;
            }
        }
    }
    // Step 3 adds covers without clearing old ones, so steps 2 and 5 must both hand it empty
    // covers.
    m_rowCovered.fill(false);
    m_columnCovered.fill(false);
    m_step = 3;
}

void AssignmentSolver::coverStarredColumns()
{
    int covered = 0;
    for (int c = 0; c < m_cost.columns(); ++c) {
        if (starInColumn(c) >= 0) {
            m_columnCovered[c] = true;
            ++covered;
        }
    }
    m_step = covered >= m_cost.rows() ? 7 : 4;
}

void AssignmentSolver::primeUncoveredZeros()
{
    for (;;) {
        int row = -1;
        int column = -1;
        for (int r = 0; r < m_cost.rows() && row < 0; ++r) {
            if (m_rowCovered.at(r))
                continue;
            for (int c = 0; c < m_cost.columns(); ++c) {
                if (m_cost(r, c) == 0.0 && !m_columnCovered.at(c)) {
                    row = r;
                    column = c;
                    break;
                }
            }
        }
        if (row < 0) {
            m_step = 6;
            return;
        }
        m_mask(row, column) = Primed;
        const int starred = starInRow(row);
        if (starred < 0) {
            m_pathRow0 = row;
            m_pathColumn0 = column;
            m_step = 5;
            return;
        }
        // Covering the row and freeing its star's column lets a zero of another row in that column
        // be primed next. The row stays covered until step 5, so it gets no second prime.
        m_rowCovered[row] = true;
        m_columnCovered[starred] = false;
    }
}

void AssignmentSolver::augmentPath()
{
    m_pathCount = 1;
    m_path[0] = qMakePair(m_pathRow0, m_pathColumn0);
    for (;;) {
        const int starredRow = starInColumn(m_path.at(m_pathCount - 1).second);
        if (starredRow < 0)
            break;
        m_path[m_pathCount] = qMakePair(starredRow, m_path.at(m_pathCount - 1).second);
        ++m_pathCount;
        const int primedColumn = primeInRow(m_path.at(m_pathCount - 1).first);
        m_path[m_pathCount] = qMakePair(m_path.at(m_pathCount - 1).first, primedColumn);
        ++m_pathCount;
    }

    // In the example the path is (1,0) primed, (0,0) starred, (0,1) primed. Swapping the marks
    // leaves stars at (1,0) and (0,1), one more than before.
    for (int i = 0; i < m_pathCount; ++i) {
        int &mark = m_mask(m_path.at(i).first, m_path.at(i).second);
        mark = mark == Starred ? Plain : Starred;
    }
    m_rowCovered.fill(false);
    m_columnCovered.fill(false);
    for (int r = 0; r < m_mask.rows(); ++r) {
        for (int c = 0; c < m_mask.columns(); ++c) {
            if (m_mask(r, c) == Primed)
                m_mask(r, c) = Plain;
        }
    }
    m_step = 3;
}

void AssignmentSolver::adjustByUncoveredMinimum()
{
    double smallest = std::numeric_limits<double>::max();
    for (int r = 0; r < m_cost.rows(); ++r) {
        if (m_rowCovered.at(r))
            continue;
        for (int c = 0; c < m_cost.columns(); ++c) {
            if (!m_columnCovered.at(c))
                smallest = qMin(smallest, m_cost(r, c));
        }
    }
    for (int r = 0; r < m_cost.rows(); ++r) {
        for (int c = 0; c < m_cost.columns(); ++c) {
            // A cell in a covered row and an uncovered column gets both changes and keeps its
            // value, as do starred zeros. Uncovered cells fall, which gives step 4 a new zero, and
            // cells covered twice rise.
            if (m_rowCovered.at(r))
                m_cost(r, c) += smallest;
            if (!m_columnCovered.at(c))
                m_cost(r, c) -= smallest;
        }
    }
    m_step = 4;
}

int AssignmentSolver::starInRow(int row) const
{
    for (int c = 0; c < m_mask.columns(); ++c) {
        if (m_mask(row, c) == Starred)
            return c;
    }
    return -1;
}

int AssignmentSolver::starInColumn(int column) const
{
    for (int r = 0; r < m_mask.rows(); ++r) {
        if (m_mask(r, column) == Starred)
            return r;
    }
    return -1;
}

int AssignmentSolver::primeInRow(int row) const
{
    for (int c = 0; c < m_mask.columns(); ++c) {
        if (m_mask(row, c) == Primed)
            return c;
    }
    return -1;
}
