#pragma once
#include "core/RowTypes.h"
#include <QStringList>

// Stateless utilities shared by every subsystem.
class TFFunctions {
public:
    // The settings dictionary of the lines of a settings file: "key|value|", text after the
    // second bar ignored, nothing trimmed. A line without two bars, or with nothing between
    // them, is skipped; a repeated key raises.
    static TMapString load_params(const QStringList& LIST);
};
