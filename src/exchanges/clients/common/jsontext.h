#pragma once

// Outgoing messages of the exchange streams as compact JSON text with their members in the
// order the exchanges document them. QJsonDocument sorts members by name, which every
// exchange accepts but which makes the frames on the wire differ from the published ones.

#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <utility>

namespace cxfeed {

using JsonMember = std::pair<QString, QJsonValue>;

// {"first":...,"second":...} in the given order, compact, UTF-8 escaped as QJsonDocument does.
QString compactJsonText(std::initializer_list<JsonMember> members);

} // namespace cxfeed
