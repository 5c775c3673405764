#pragma once

// Runs one TA-Lib function over price series. Inputs are bound by pointer, without a copy:
// the caller keeps every bound vector alive and unchanged until the run has returned. The
// output buffers stay allocated between runs and are only resized, so TA-Lib writes straight
// into storage the pane then shows.
//
// A run reads only what was bound since the last successful run: TA-Lib itself cannot know
// how long a bound array is, so the range of a run is checked here against the shortest
// bound series, and a run with an input left unbound is refused, before TA-Lib is called.
//
// A live tick changes only the last bar: execTail() then carries SMA, RSI and MACD on from
// the state a full run left (see TaLibTail), with exactly the values a full run would give,
// and runs the function over all bars for everything else.

#include <QObject>
#include <QPair>
#include <QVariant>
#include <QVector>

#include <ta_libc.h>

#include "marketdata/tacandles.h"
#include "studies/talib/tacustominfo.h"
#include "studies/talib/talibtail.h"

class TAFunction : public QObject
{
    Q_OBJECT

public:
    using Output = QPair<QVector<double>, QVector<int>>;

    explicit TAFunction(const TAFuncInfo *funcInfo = nullptr, QObject *parent = nullptr);
    ~TAFunction() override;

    void setFuncInfo(const TA_FuncHandle *handle);
    const TAFuncInfo &funcInfo() const { return m_funcInfo; }

    // Ignored for an index outside the function's inputs.
    void setInputPrice(int index, const TACandles &candles);
    void setInputReal(int index, const QVector<double> &values);
    // By the optional input's type; an index outside the optional inputs is ignored.
    void setOptInput(int index, const QVariant &value);

    // The shortest series bound since the last successful run; 0 before any.
    int inputSize() const { return m_inputSize; }
    int outBegIdx() const { return m_outBegIdx; }
    int outNbElement() const { return m_outNbElement; }
    int retCode() const { return m_retCode; }
    const Output &output(int i) const { return m_outputs.at(i); }
    int outputCount() const { return m_outputs.size(); }

    // "<info text> (<enum text>)" of the last return code.
    QString errorString() const;

public Q_SLOTS:
    bool exec(TA_Integer startIdx, TA_Integer endIdx);
    // Over every bound bar.
    bool exec();
    // Over every bound bar, when the bars before the last one are those of the previous
    // execTail() or exec() run, or at most one bar was appended since: the values from the
    // last bars on are brought up to date without a full run where the function allows it.
    bool execTail();

private:
    void bound(int index, int length);
    void clearBindings();
    bool resumeTail();
    void primeTail(const double *input, int size);

    int m_inputSize = 0;
    int m_outBegIdx = 0;
    int m_outNbElement = 0;
    int m_retCode = TA_SUCCESS;
    const TA_FuncHandle *m_handle = nullptr;
    TA_ParamHolder *m_holder = nullptr;
    TAFuncInfo m_funcInfo;
    QVector<Output> m_outputs;
    // Which inputs were bound since the last successful run. "Nothing bound" is kept apart
    // from "bound with length 0": the latter keeps the size at 0 and the run fails.
    QVector<bool> m_inputBound;
    bool m_anyBound = false;

    // What a tail resume needs: the kind of function, its integer optional inputs as TA-Lib
    // holds them, and the one real input bound for the coming run.
    TaLibTail m_tail;
    TaLibTail::Kind m_tailKind = TaLibTail::Kind::None;
    QVector<int> m_integerOptions;
    const double *m_realInput = nullptr;
    int m_realInputSize = 0;
};
