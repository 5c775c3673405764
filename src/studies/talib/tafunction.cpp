#include "studies/talib/tafunction.h"

#include "studies/talib/talib.h"

TAFunction::TAFunction(const TAFuncInfo *funcInfo, QObject *parent)
    : QObject(parent)
{
    taLibInitialise();
    if (funcInfo)
        setFuncInfo(funcInfo->handle());
}

TAFunction::~TAFunction()
{
    if (m_holder)
        TA_ParamHolderFree(m_holder);
}

void TAFunction::setFuncInfo(const TA_FuncHandle *handle)
{
    if (m_holder) {
        TA_ParamHolderFree(m_holder);
        m_holder = nullptr;
    }
    m_handle = handle;
    clearBindings();
    if (!handle) {
        m_funcInfo = TAFuncInfo();
        m_outputs.clear();
        m_inputBound.clear();
        return;
    }
    if (TA_ParamHolderAlloc(handle, &m_holder) != TA_SUCCESS)
        m_holder = nullptr;
    m_funcInfo.setHandle(handle);
    m_outputs.resize(m_funcInfo.outputCount());
    m_inputBound = QVector<bool>(m_funcInfo.inputCount(), false);

    m_tail.reset();
    const bool oneRealInput
        = m_funcInfo.inputCount() == 1 && m_funcInfo.inputParamInfo(0).type() == TA_Input_Real;
    m_tailKind = oneRealInput ? TaLibTail::kindOf(m_funcInfo.name()) : TaLibTail::Kind::None;
    // The holder starts with every optional input at its default, as an integer where the
    // input is one.
    m_integerOptions.clear();
    for (int i = 0; i < m_funcInfo.optInputCount(); ++i)
        m_integerOptions.append(int(m_funcInfo.optInputParamInfo(i).defaultValue()));
}

void TAFunction::clearBindings()
{
    m_inputSize = 0;
    m_realInput = nullptr;
    m_realInputSize = 0;
    m_anyBound = false;
    m_inputBound.fill(false);
}

void TAFunction::bound(int index, int length)
{
    if (!m_anyBound || length < m_inputSize)
        m_inputSize = length;
    m_anyBound = true;
    m_inputBound[index] = true;
}

void TAFunction::setInputPrice(int index, const TACandles &candles)
{
    if (!m_holder || index < 0 || index >= m_funcInfo.inputCount())
        return;
    // TA-Lib reads only the components the input names; each of them must be as long as the
    // opens, or the run would read past the shortest.
    const int flags = m_funcInfo.inputParamInfo(index).flags();
    int length = candles.open.size();
    const QVector<double> *columns[] = {&candles.high, &candles.low, &candles.close, &candles.volume,
                                        &candles.openInterest};
    const int bits[] = {TA_IN_PRICE_HIGH, TA_IN_PRICE_LOW, TA_IN_PRICE_CLOSE, TA_IN_PRICE_VOLUME,
                        TA_IN_PRICE_OPENINTEREST};
    for (int i = 0; i < 5; ++i) {
        if (flags & bits[i])
            length = std::min(length, columns[i]->size());
    }
    TA_SetInputParamPricePtr(m_holder, unsigned(index), candles.open.constData(), candles.high.constData(),
                             candles.low.constData(), candles.close.constData(), candles.volume.constData(),
                             candles.openInterest.constData());
    bound(index, length);
}

void TAFunction::setInputReal(int index, const QVector<double> &values)
{
    if (!m_holder || index < 0 || index >= m_funcInfo.inputCount())
        return;
    TA_SetInputParamRealPtr(m_holder, unsigned(index), values.constData());
    bound(index, values.size());
    m_realInput = values.constData();
    m_realInputSize = values.size();
}

void TAFunction::setOptInput(int index, const QVariant &value)
{
    if (!m_holder || index < 0 || index >= m_funcInfo.optInputCount())
        return;
    switch (m_funcInfo.optInputParamInfo(index).type()) {
    case TA_OptInput_RealRange:
    case TA_OptInput_RealList:
        TA_SetOptInputParamReal(m_holder, unsigned(index), value.toDouble());
        break;
    case TA_OptInput_IntegerRange:
    case TA_OptInput_IntegerList:
        TA_SetOptInputParamInteger(m_holder, unsigned(index), value.toInt());
        m_integerOptions[index] = value.toInt();
        break;
    default:
        break;
    }
    // Other settings, other values: the state of the previous ones must not be carried on.
    m_tail.reset();
}

bool TAFunction::exec()
{
    return exec(0, m_inputSize - 1);
}

bool TAFunction::execTail()
{
    if (resumeTail())
        return true;
    const double *input = m_realInput;
    const int size = m_realInputSize;
    const bool whole = size == m_inputSize;
    if (!exec())
        return false;
    if (whole)
        primeTail(input, size);
    return true;
}

bool TAFunction::resumeTail()
{
    if (!m_holder || !m_tail.isPrimed() || !m_realInput || m_realInputSize != m_inputSize
        || m_inputBound.contains(false))
        return false;
    TA_Integer lookback = 0;
    if (TA_GetLookback(m_holder, &lookback) != TA_SUCCESS)
        return false;
    QVector<QVector<double> *> outputs;
    for (Output &output : m_outputs)
        outputs.append(&output.first);
    int count = 0;
    if (!m_tail.resume(lookback, m_realInput, m_inputSize, outputs, &count))
        return false;
    m_retCode = TA_SUCCESS;
    m_outBegIdx = m_tail.outBegIdx();
    m_outNbElement = count;
    clearBindings();
    return true;
}

void TAFunction::primeTail(const double *input, int size)
{
    if (m_tailKind == TaLibTail::Kind::None)
        return;
    TA_Integer lookback = 0;
    if (TA_GetLookback(m_holder, &lookback) != TA_SUCCESS)
        return;
    QVector<const QVector<double> *> outputs;
    for (const Output &output : qAsConst(m_outputs))
        outputs.append(&output.first);
    m_tail.prime(m_tailKind, m_integerOptions, lookback, input, size, outputs, m_outBegIdx);
}

namespace {

// MACD and MACDFIX declare a signal period from 1, but smooth the signal with an exponential
// average whose shortest period is 2: given 1, TA-Lib copies its MACD line from one value
// before its own buffer. Such a run is refused as the bad parameter it is.
bool signalPeriodTooShort(const QString &name, const QVector<int> &integerOptions)
{
    const int signal = name == QLatin1String("MACD") ? 2 : name == QLatin1String("MACDFIX") ? 0 : -1;
    return signal >= 0 && signal < integerOptions.size() && integerOptions.at(signal) < 2;
}

} // namespace

bool TAFunction::exec(TA_Integer startIdx, TA_Integer endIdx)
{
    // A run over any range leaves outputs that a kept state no longer continues.
    m_tail.reset();
    if (!m_holder)
        return false;
    TA_Integer lookback = 0;
    if (TA_GetLookback(m_holder, &lookback) != TA_SUCCESS)
        return false;

    // TA-Lib trusts the caller with the lengths of the arrays it was given; a range beyond
    // what was bound would make it read the inputs and write the outputs out of bounds.
    if (startIdx < 0) {
        m_retCode = TA_OUT_OF_RANGE_START_INDEX;
        return false;
    }
    if (endIdx < startIdx || endIdx >= m_inputSize) {
        m_retCode = TA_OUT_OF_RANGE_END_INDEX;
        return false;
    }
    if (m_inputBound.contains(false)) {
        m_retCode = TA_INPUT_NOT_ALL_INITIALIZE;
        return false;
    }
    if (signalPeriodTooShort(m_funcInfo.name(), m_integerOptions)) {
        m_retCode = TA_BAD_PARAM;
        return false;
    }

    m_retCode = TA_SUCCESS;
    for (int i = 0; i < m_outputs.size(); ++i) {
        Output &output = m_outputs[i];
        if (m_funcInfo.outputParamInfo(i).type() == TA_Output_Real) {
            output.first.resize(m_inputSize);
            m_retCode = TA_SetOutputParamRealPtr(m_holder, unsigned(i), output.first.data());
            if (m_retCode != TA_SUCCESS)
                return false;
        } else {
            output.second.resize(m_inputSize);
            m_retCode = TA_SetOutputParamIntegerPtr(m_holder, unsigned(i), output.second.data());
        }
    }
    if (m_retCode == TA_SUCCESS) {
        m_retCode = TA_CallFunc(m_holder, startIdx, endIdx, &m_outBegIdx, &m_outNbElement);
        if (m_retCode != TA_SUCCESS)
            return false;
    }
    clearBindings();
    return m_retCode == TA_SUCCESS;
}

QString TAFunction::errorString() const
{
    TA_RetCodeInfo info;
    TA_SetRetCodeInfo(TA_RetCode(m_retCode), &info);
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(info.infoStr), QString::fromLatin1(info.enumStr));
}
