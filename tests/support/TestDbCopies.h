#pragma once
#include <QStringList>

// The company copies TestDb::freshCopy made since the last call.
QStringList takeTestDbCopies();
