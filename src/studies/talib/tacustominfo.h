#pragma once

// Descriptions of TA-Lib functions and their parameters, as small objects over TA-Lib's own
// static tables. A node points into those tables (never freed) and owns its children, so the
// study browser can hang functions under groups and drop the whole tree at once.

#include <QList>
#include <QString>

#include <ta_libc.h>

class TACustomInfo
{
public:
    explicit TACustomInfo(const QString &name = QString(), TACustomInfo *parent = nullptr);
    virtual ~TACustomInfo();

    virtual const TA_FuncHandle *handle() const { return nullptr; }
    virtual QString hint() const { return QString(); }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    TACustomInfo *parent() const { return m_parent; }
    void setParent(TACustomInfo *parent) { m_parent = parent; }
    QList<TACustomInfo *> children() const { return m_children; }
    int childCount() const { return m_children.size(); }
    TACustomInfo *child(int row) const { return m_children.value(row); }
    int indexOf(const TACustomInfo *child) const;
    // Takes ownership and makes this node the child's parent.
    void addChild(TACustomInfo *child);

protected:
    QString m_name;
    TACustomInfo *m_parent = nullptr;
    QList<TACustomInfo *> m_children;
    const void *m_record = nullptr;

private:
    TACustomInfo(const TACustomInfo &) = delete;
    TACustomInfo &operator=(const TACustomInfo &) = delete;
};

class TAFuncGroup : public TACustomInfo
{
public:
    explicit TAFuncGroup(const QString &name, TACustomInfo *parent = nullptr);
};

class TAParamInfo : public TACustomInfo
{
public:
    TAParamInfo() = default;
    virtual bool isNull() const { return true; }
};

class TAInputParamInfo : public TAParamInfo
{
public:
    explicit TAInputParamInfo(const TA_InputParameterInfo *record = nullptr);
    TAInputParamInfo(const TAInputParamInfo &other);
    bool isNull() const override { return !m_record; }
    const TA_InputParameterInfo *record() const { return static_cast<const TA_InputParameterInfo *>(m_record); }
    TA_InputParameterType type() const { return record() ? record()->type : TA_Input_Real; }
    int flags() const { return record() ? record()->flags : 0; }
};

class TAOptInputParamInfo : public TAParamInfo
{
public:
    explicit TAOptInputParamInfo(const TA_OptInputParameterInfo *record = nullptr);
    TAOptInputParamInfo(const TAOptInputParamInfo &other);
    bool isNull() const override { return !m_record; }
    QString hint() const override { return m_hint; }
    const TA_OptInputParameterInfo *record() const
    {
        return static_cast<const TA_OptInputParameterInfo *>(m_record);
    }
    // -1 without a record, so no type test matches an empty description.
    int type() const { return record() ? int(record()->type) : -1; }
    QString displayName() const;
    double defaultValue() const { return record() ? record()->defaultValue : 0.0; }
    // The data set by type; null when the description is of another type.
    const TA_RealRange *realRange() const;
    const TA_IntegerRange *integerRange() const;
    const TA_RealList *realList() const;
    const TA_IntegerList *integerList() const;

private:
    QString m_hint;
};

class TAOutputParamInfo : public TAParamInfo
{
public:
    explicit TAOutputParamInfo(const TA_OutputParameterInfo *record = nullptr);
    TAOutputParamInfo(const TAOutputParamInfo &other);
    bool isNull() const override { return !m_record; }
    const TA_OutputParameterInfo *record() const { return static_cast<const TA_OutputParameterInfo *>(m_record); }
    TA_OutputParameterType type() const { return record() ? record()->type : TA_Output_Real; }
    int flags() const { return record() ? record()->flags : 0; }
};

// One function. Its optional-input descriptions are copies of its own, rebuilt whenever the
// record changes, so a copy of the description never shares them with the original.
class TAFuncInfo : public TACustomInfo
{
public:
    TAFuncInfo();
    explicit TAFuncInfo(const TA_FuncHandle *handle);
    explicit TAFuncInfo(const TA_FuncInfo *info);
    TAFuncInfo(const TAFuncInfo &other);
    TAFuncInfo &operator=(const TAFuncInfo &other);
    ~TAFuncInfo() override;

    const TA_FuncHandle *handle() const override { return m_info ? m_info->handle : nullptr; }
    QString hint() const override;

    void setInfo(const TA_FuncInfo *info);
    void setHandle(const TA_FuncHandle *handle);
    const TA_FuncInfo *info() const { return m_info; }

    QString group() const;
    int flags() const { return m_info ? m_info->flags : 0; }
    int inputCount() const { return m_info ? int(m_info->nbInput) : 0; }
    int optInputCount() const { return m_info ? int(m_info->nbOptInput) : 0; }
    int outputCount() const { return m_info ? int(m_info->nbOutput) : 0; }

    TAInputParamInfo inputParamInfo(int i) const;
    TAOutputParamInfo outputParamInfo(int i) const;
    TAOptInputParamInfo optInputParamInfo(int i) const;
    // The description's own entries (a copy of the list, not of the entries): a user that
    // keeps them copies them.
    QList<TAOptInputParamInfo *> optInputInfos() const { return m_optInputs; }

private:
    void clearOptInputs();

    const TA_FuncInfo *m_info = nullptr;
    QList<TAOptInputParamInfo *> m_optInputs;
};

// Where a list-type optional input's value sits in its list, so it can be shown by its text;
// the list's size when no pair matches. Real values compare as Qt's fuzzy comparison does
// after adding 1 to both sides, so a value of 0 is found.
int integerListIndex(const TA_IntegerList *list, int value);
int realListIndex(const TA_RealList *list, double x);
