// Headers nearly every translation unit of the project includes; precompiled once.
#pragma once
#ifdef __cplusplus
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <QColor>
#include <QPen>
#include <QBrush>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#endif
