#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The row form handed between layers: column display name to the value as trimmed text.
using TMapString = QMap<QString, QString>;
using TListMapString = QList<TMapString>;

// The variant form: values kept as the database gave them (nulls stay null, untrimmed).
using TMapVariant = QMap<QString, QVariant>;
using TListMapVariant = QList<TMapVariant>;
