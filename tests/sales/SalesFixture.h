#pragma once
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QVariant>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

// A fresh company database and one connection whose transaction the code under test writes in;
// the reads below see that transaction's own rows.
class SalesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = freshDatabase();
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    // The company database the tests work on: an embedded copy unless a fixture serves one.
    virtual QString freshDatabase() { return TestDb::freshCopy("sales"); }

    // The first column of the first row; null when there is none.
    QVariant value(const QString& sql, const QVariantMap& params = {}) const
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bind(it.key(), it.value());
        q.open();
        return q.eof() ? QVariant() : q.field(0).value();
    }
    int count(const QString& sql, const QVariantMap& params = {}) const { return value(sql, params).toInt(); }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};
