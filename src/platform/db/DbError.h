#pragma once
#include "platform/base/AppError.h"

namespace db {

// A failure reported by the Firebird client: its formatted status text and, when known,
// the SQL code and the first engine error code.
class DbError : public AppError {
public:
    DbError(const QString& message, int sqlCode = 0, long engineCode = 0)
            : AppError(message), sqlCode_(sqlCode), engineCode_(engineCode)
    {
    }
    int sqlCode() const { return sqlCode_; }
    long engineCode() const { return engineCode_; }

private:
    int sqlCode_;
    long engineCode_;
};

}  // namespace db
