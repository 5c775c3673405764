#pragma once

// Minimum-cost assignment of letters to candidates (Kuhn-Munkres on a rectangular matrix).
// The solver works on whichever orientation keeps rows no more numerous than columns, so
// every row is assigned and the surplus columns stay free.

#include <QPair>
#include <QVector>

#include <functional>

class AssignmentSolver
{
public:
    template <typename T>
    class Matrix
    {
    public:
        Matrix() = default;
        Matrix(int rows, int columns)
            : m_rows(rows, QVector<T>(columns, T(0)))
            , m_columns(columns)
        {
        }

        int rows() const { return m_rows.size(); }
        int columns() const { return m_columns; }
        T &operator()(int row, int column) { return m_rows[row][column]; }
        T operator()(int row, int column) const { return m_rows.at(row).at(column); }

    private:
        QVector<QVector<T>> m_rows;
        int m_columns = 0;
    };

    // For each row of the cost matrix the column assigned to it, or -1. The matrix must not
    // have more rows than columns.
    QVector<int> solve(const Matrix<double> &costs);

    // One pair per candidate, in candidate order: the candidate and the index of the letter
    // assigned to it in letters, or -1 when it gets none.
    template <typename Candidate, typename Letter>
    QVector<QPair<Candidate, int>> assign(const QVector<Candidate> &candidates,
                                          const QVector<Letter> &letters,
                                          const std::function<double(const Candidate &, const Letter &)> &cost)
    {
        QVector<QPair<Candidate, int>> result;
        result.reserve(candidates.size());
        for (const Candidate &candidate : candidates)
            result.append(qMakePair(candidate, -1));
        if (candidates.isEmpty() || letters.isEmpty())
            return result;

        const bool lettersAreRows = letters.size() < candidates.size();
        const int rows = lettersAreRows ? letters.size() : candidates.size();
        const int columns = lettersAreRows ? candidates.size() : letters.size();
        Matrix<double> costs(rows, columns);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const int candidate = lettersAreRows ? c : r;
                const int letter = lettersAreRows ? r : c;
                costs(r, c) = cost(candidates.at(candidate), letters.at(letter));
            }
        }

        const QVector<int> columnOfRow = solve(costs);
        for (int r = 0; r < columnOfRow.size(); ++r) {
            const int c = columnOfRow.at(r);
            if (c < 0)
                continue;
            if (lettersAreRows)
                result[c].second = r;
            else
                result[r].second = c;
        }
        return result;
    }

private:
    enum Mark { Plain = 0, Starred = 1, Primed = 2 };

    void reduceRows();
    void starZeros();
    void coverStarredColumns();
    void primeUncoveredZeros();
    void augmentPath();
    void adjustByUncoveredMinimum();

    int starInRow(int row) const;
    int starInColumn(int column) const;
    int primeInRow(int row) const;

    Matrix<double> m_cost;
    Matrix<int> m_mask;
    QVector<QPair<int, int>> m_path;
    QVector<bool> m_rowCovered;
    QVector<bool> m_columnCovered;
    int m_step = 1;
    int m_pathCount = 0;
    int m_pathRow0 = 0;
    int m_pathColumn0 = 0;
};
