/*
 * Wraps TA-Lib's description records in objects that can form a tree. A node owns its children,
 * and a TAFuncInfo also owns its list of optional-input objects, while the TA-Lib records
 * themselves are only pointed to and never freed here. Setting a handle leads to setInfo, which
 * rebuilds the optional inputs; plain inputs and outputs are looked up on request and returned by
 * value.
 */
#include "studies/talib/tacustominfo.h"

#include <QtGlobal>

TACustomInfo::TACustomInfo(const QString &name, TACustomInfo *parent)
    : m_name(name)
    , m_parent(parent)
{
}

TACustomInfo::~TACustomInfo()
{
    qDeleteAll(m_children);
}

// Gives -1 for a node that is not a child. The const_cast only matches the list's element type;
// the child is not changed.
int TACustomInfo::indexOf(const TACustomInfo *child) const
{
    return m_children.indexOf(const_cast<TACustomInfo *>(child));
}

// Takes ownership. The child must not be null or already sit in another node's list, since each
// list deletes its members.
void TACustomInfo::addChild(TACustomInfo *child)
{
    child->setParent(this);
    m_children.append(child);
}

TAFuncGroup::TAFuncGroup(const QString &name, TACustomInfo *parent)
    : TACustomInfo(name, parent)
{
}

// --- parameters ----------------------------------------------------------------------------

TAInputParamInfo::TAInputParamInfo(const TA_InputParameterInfo *record)
{
    m_record = record;
    if (record)
        m_name = QString::fromLatin1(record->paramName);
}

// Rebuilds the object from the shared record, so the other's parent and children are not carried
// over.
TAInputParamInfo::TAInputParamInfo(const TAInputParamInfo &other)
    : TAInputParamInfo(other.record())
{
}

TAOptInputParamInfo::TAOptInputParamInfo(const TA_OptInputParameterInfo *record)
{
    m_record = record;
    if (record) {
        m_name = QString::fromLatin1(record->paramName);
        m_hint = QString::fromLatin1(record->hint);
    }
}

TAOptInputParamInfo::TAOptInputParamInfo(const TAOptInputParamInfo &other)
    : TAOptInputParamInfo(other.record())
{
}

QString TAOptInputParamInfo::displayName() const
{
    return record() ? QString::fromLatin1(record()->displayName) : QString();
}

const TA_RealRange *TAOptInputParamInfo::realRange() const
{
    // dataSet is an untyped pointer whose real type depends on type(), so the cast is made only
    // for the matching kind; the three methods below follow the same rule.
    return type() == TA_OptInput_RealRange ? static_cast<const TA_RealRange *>(record()->dataSet) : nullptr;
}

const TA_IntegerRange *TAOptInputParamInfo::integerRange() const
{
    return type() == TA_OptInput_IntegerRange ? static_cast<const TA_IntegerRange *>(record()->dataSet) : nullptr;
}

const TA_RealList *TAOptInputParamInfo::realList() const
{
    return type() == TA_OptInput_RealList ? static_cast<const TA_RealList *>(record()->dataSet) : nullptr;
}

const TA_IntegerList *TAOptInputParamInfo::integerList() const
{
    return type() == TA_OptInput_IntegerList ? static_cast<const TA_IntegerList *>(record()->dataSet) : nullptr;
}

TAOutputParamInfo::TAOutputParamInfo(const TA_OutputParameterInfo *record)
{
    m_record = record;
    if (record)
        m_name = QString::fromLatin1(record->paramName);
}

TAOutputParamInfo::TAOutputParamInfo(const TAOutputParamInfo &other)
    : TAOutputParamInfo(other.record())
{
}

// --- functions -----------------------------------------------------------------------------

TAFuncInfo::TAFuncInfo() = default;

TAFuncInfo::TAFuncInfo(const TA_FuncHandle *handle)
{
    setHandle(handle);
}

TAFuncInfo::TAFuncInfo(const TA_FuncInfo *info)
{
    setInfo(info);
}

// The optional inputs are copied one by one because each object deletes its own. The copy points
// to the same parent but is not among that parent's children, and the other's children are not
// copied.
TAFuncInfo::TAFuncInfo(const TAFuncInfo &other)
    : TACustomInfo(other.m_name, other.m_parent)
{
    m_info = other.m_info;
    for (const TAOptInputParamInfo *input : other.m_optInputs)
        m_optInputs.append(new TAOptInputParamInfo(*input));
}

TAFuncInfo &TAFuncInfo::operator=(const TAFuncInfo &other)
{
    // Without this test, clearOptInputs would delete the very inputs about to be copied.
    if (this == &other)
        return *this;
    clearOptInputs();
    m_name = other.m_name;
    m_parent = other.m_parent;
    m_info = other.m_info;
    for (const TAOptInputParamInfo *input : other.m_optInputs)
        m_optInputs.append(new TAOptInputParamInfo(*input));
    return *this;
}

TAFuncInfo::~TAFuncInfo()
{
    clearOptInputs();
}

void TAFuncInfo::clearOptInputs()
{
    qDeleteAll(m_optInputs);
    m_optInputs.clear();
}

QString TAFuncInfo::hint() const
{
    return m_info ? QString::fromLatin1(m_info->hint) : QString();
}

QString TAFuncInfo::group() const
{
    return m_info ? QString::fromLatin1(m_info->group) : QString();
}

// Replaces the optional inputs of any earlier function; null leaves the list empty.
void TAFuncInfo::setInfo(const TA_FuncInfo *info)
{
    clearOptInputs();
    m_info = info;
    if (!info)
        return;
    m_name = QString::fromLatin1(info->name);
    for (unsigned int i = 0; i < info->nbOptInput; ++i) {
        const TA_OptInputParameterInfo *record = nullptr;
        TA_GetOptInputParameterInfo(info->handle, i, &record);
        // Appended even when the lookup gave no record, so that position i in the list stays input
        // i.
        m_optInputs.append(new TAOptInputParamInfo(record));
    }
}

void TAFuncInfo::setHandle(const TA_FuncHandle *handle)
{
    // Stays null for a null handle, and setInfo then unbinds the function.
    const TA_FuncInfo *info = nullptr;
    if (handle)
        TA_GetFuncInfo(handle, &info);
    setInfo(info);
}

TAInputParamInfo TAFuncInfo::inputParamInfo(int i) const
{
    // An index out of range leaves this null and yields an object without a record, so callers
    // need not check the index first.
    const TA_InputParameterInfo *record = nullptr;
    if (i >= 0 && i < inputCount())
        TA_GetInputParameterInfo(handle(), unsigned(i), &record);
    return TAInputParamInfo(record);
}

TAOutputParamInfo TAFuncInfo::outputParamInfo(int i) const
{
    const TA_OutputParameterInfo *record = nullptr;
    if (i >= 0 && i < outputCount())
        TA_GetOutputParameterInfo(handle(), unsigned(i), &record);
    return TAOutputParamInfo(record);
}

TAOptInputParamInfo TAFuncInfo::optInputParamInfo(int i) const
{
    // value() gives null outside the list, negative indexes included.
    const TAOptInputParamInfo *input = m_optInputs.value(i);
    return input ? TAOptInputParamInfo(*input) : TAOptInputParamInfo();
}

// --- list look-ups -------------------------------------------------------------------------

int integerListIndex(const TA_IntegerList *list, int value)
{
    // Zero is also the index of a first match, so a caller that must tell them apart has to check
    // the list itself.
    if (!list)
        return 0;
    for (unsigned int i = 0; i < list->nbElement; ++i) {
        if (list->data[i].value == value)
            return int(i);
    }
    // One past the end means not found: looking for 5 among 0, 1 and 2 gives 3.
    return int(list->nbElement);
}

int realListIndex(const TA_RealList *list, double x)
{
    if (!list)
        return 0;
    for (unsigned int i = 0; i < list->nbElement; ++i) {
        // qFuzzyCompare uses a relative tolerance, which shrinks to nothing at zero. Adding 1 to
        // both sides avoids that: 0 and 1e-14 would differ, but 1 and 1.00000000000001 compare as
        // equal.
        if (qFuzzyCompare(x + 1.0, list->data[i].value + 1.0))
            return int(i);
    }
    return int(list->nbElement);
}
