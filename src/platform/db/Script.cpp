/*
 * Cuts a script into statements and runs them in order on one attachment and transaction. A single
 * scan copies text and literals into the current statement, drops comments and closes the
 * statement at the terminator in force. Running then handles COMMIT and ROLLBACK on the
 * transaction object and sends the rest to the server. A statement that fails ends the run, while
 * those before it stay committed.
 */
#include "platform/db/Script.h"
#include "platform/db/Database.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/FbClient.h"
#include <QRegularExpression>

using namespace Firebird;

namespace db {

Script::Script(Database* database, Transaction* transaction) : database_(database), transaction_(transaction) {}

QStringList Script::split(const QString& script)
{
    static const QRegularExpression setTerm(R"(^\s*SET\s+TERM\s+(\S+)\s*$)", QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = ";";
    QString current;
    const int n = script.size();
    int i = 0;
    auto flush = [&] {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        // The statement was already cut at the old terminator: "SET TERM ^ ;" arrives as "SET TERM
        // ^" and makes "^" the next one. It is a script directive, not SQL, so it is not passed
        // on.
        const auto m = setTerm.match(text);
        if (m.hasMatch())
            terminator = m.captured(1);
        else
            statements << text;
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            // A doubled quote belongs to the literal: in 'it''s; ok' the scan steps over both
            // quotes, and the semicolon ends nothing.
            while (j < n && !(script[j] == c && !(j + 1 < n && script[j + 1] == c))) {
                j += (script[j] == c) ? 2 : 1;
            }
            current += script.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            int j = script.indexOf('\n', i);
            // Stops at the line break, not past it, so the words around the comment stay apart.
            i = (j < 0) ? n : j;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            int j = script.indexOf("*/", i + 2);
            i = (j < 0) ? n : j + 2;
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            i += terminator.size();
            flush();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement may come without a terminator.
    flush();
    return statements;
}

void Script::execute(const QString& script)
{
    // A script may change the schema the kept statements stand on.
    database_->schemaChanged();
    int number = 0;
    for (const QString& statement : split(script)) {
        // COMMIT and ROLLBACK count too, SET TERM does not.
        ++number;
        const QString verb = statement.section(QRegularExpression(R"(\s+)"), 0, 0).toUpper();
        if (verb == "COMMIT") {
            if (transaction_->inTransaction())
                transaction_->commit();
            continue;
        }
        if (verb == "ROLLBACK") {
            if (transaction_->inTransaction())
                transaction_->rollback();
            continue;
        }
        const QByteArray text = statement.toUtf8();
        try {
            fb::Status st;
            database_->handle()->execute(&st, transaction_->handle(), 0, text.constData(), SQL_DIALECT_V6, nullptr,
                                         nullptr, nullptr, nullptr);
        } catch (const FbException& e) {
            try {
                fb::raise(e);
            } catch (const DbError& err) {
                // The two strings go in with one arg() call, so a "%3" inside the statement's text
                // is not taken for a place mark.
                throw DbError(QString("Error en la sentencia %1 del script (%2): %3")
                                  .arg(number)
                                  .arg(statement.left(80).simplified(), describeError(err)),
                              err.sqlCode(), err.engineCodes(), err.message());
            }
        }
        transaction_->commit();
    }
}

}  // namespace db
