#include "exchanges/clients/common/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cxfeed {
namespace {

QByteArray compactValue(const QJsonValue &value)
{
    // A document holds only arrays and objects: wrap the value and strip the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QString compactJsonText(std::initializer_list<JsonMember> members)
{
    QByteArray text("{");
    for (const JsonMember &member : members) {
        if (text.size() > 1)
            text += ',';
        text += compactValue(member.first);
        text += ':';
        text += compactValue(member.second);
    }
    text += '}';
    return QString::fromUtf8(text);
}

} // namespace cxfeed
