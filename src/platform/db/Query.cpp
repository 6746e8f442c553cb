#include "platform/db/Query.h"
#include "platform/db/Database.h"
#include "platform/db/FbClient.h"
#include "platform/db/QueryHandles.h"
#include "platform/db/StatementCache.h"
#include <QStringEncoder>
#include <QTime>
#include <cmath>
#include <cstring>
#include <ibase.h>
#include <unordered_map>

using namespace Firebird;

namespace db {

namespace {

constexpr unsigned kUtf8 = 4;
constexpr int kMaxVarchar = 32765;

// Values of a message buffer, which need not be aligned for their type.
template <typename T>
T load(const unsigned char* p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

template <typename T>
void store(unsigned char* p, const T& x)
{
    std::memcpy(p, &x, sizeof x);
}

unsigned bytesPerChar(unsigned charset)
{
    switch (charset & 0xFF) {
    case 4:
        return 4;  // UTF8
    case 3:
        return 3;  // UNICODE_FSS
    default:
        return 1;
    }
}

}  // namespace

void QueryHandles::closeCursor()
{
    if (!cursor)
        return;
    try {
        fb::Status st;
        cursor->close(&st);
    } catch (const FbException&) {
        cursor->release();
    }
    cursor = nullptr;
}

void QueryHandles::release()
{
    closeCursor();
    if (input)
        input->release();
    if (described)
        described->release();
    if (output)
        output->release();
    input = described = output = nullptr;
    shapes.clear();
    describedShapes.clear();
    if (statement) {
        try {
            fb::Status st;
            statement->free(&st);
        } catch (const FbException&) {
            statement->release();
        }
        statement = nullptr;
    }
}

void parseParams(const QString& sql, QString& text, QStringList& names)
{
    text.clear();
    names.clear();
    text.reserve(sql.size());
    const int n = sql.size();
    auto isNameStart = [](QChar c) { return c.isLetter() || c == '_'; };
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            text += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            text += sql.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = (j < 0) ? n : j + 2;
            text += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            names << sql.mid(i + 1, j - i - 1).toUpper();
            text += '?';
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
}

Query::Query(Database* database, Transaction* transaction) : h_(std::make_unique<QueryHandles>())
{
    setDatabase(database);
    setTransaction(transaction ? transaction : (database ? database->defaultTransaction : nullptr));
}

Query::~Query()
{
    releaseHandles();
    setTransaction(nullptr);
    setDatabase(nullptr);
}

void Query::setDatabase(Database* database)
{
    if (database_ == database)
        return;
    releaseHandles();
    if (database_)
        database_->remove(this);
    database_ = database;
    if (database_)
        database_->add(this);
}

void Query::setTransaction(Transaction* transaction)
{
    if (transaction_ == transaction)
        return;
    close();
    if (transaction_)
        transaction_->remove(this);
    transaction_ = transaction;
    if (transaction_)
        transaction_->add(this);
}

namespace {

// A statement's text as sent, its distinct parameter names and, per mark, the name's index.
struct ParsedText {
    QString text;
    QStringList names;
    std::vector<int> marks;
};

ParsedText parse(const QString& sql)
{
    ParsedText parsed;
    QStringList occurrences;
    parseParams(sql, parsed.text, occurrences);
    for (const QString& name : occurrences) {
        int index = parsed.names.indexOf(name);
        if (index < 0) {
            index = parsed.names.size();
            parsed.names << name;
        }
        parsed.marks.push_back(index);
    }
    return parsed;
}

// The program runs the same few hundred texts again and again: each is parsed once per thread.
const ParsedText& parsedOnce(const QString& sql)
{
    constexpr int kTexts = 1024;
    thread_local std::unordered_map<QString, ParsedText> parsed;
    auto it = parsed.find(sql);
    if (it != parsed.end())
        return it->second;
    if (parsed.size() >= kTexts)
        parsed.clear();
    return parsed.emplace(sql, parse(sql)).first->second;
}

}  // namespace

void Query::setSQL(const QString& sql)
{
    if (sql == sql_ && h_->statement)
        return;
    releaseHandles();
    sql_ = sql;
    if (paramCheck_) {
        const ParsedText& parsed = parsedOnce(sql);
        preparedText_ = parsed.text;
        paramNames_ = parsed.names;
        paramSlots_ = parsed.marks;
    } else {
        preparedText_ = sql;
        paramNames_.clear();
        paramSlots_.clear();
    }
    values_.assign(paramNames_.size(), QVariant());
}

namespace {

template <typename Name>
int indexOfParam(const QStringList& names, Name name)
{
    for (int i = 0; i < names.size(); ++i)  // names are kept in upper case, as callers write them
        if (names[i] == name)
            return i;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

int Query::paramIndex(QStringView name) const { return indexOfParam(paramNames_, name); }

int Query::paramIndex(QLatin1StringView name) const { return indexOfParam(paramNames_, name); }

Query& Query::bind(const QString& name, const QVariant& value)
{
    const int index = paramIndex(QStringView(name));
    if (index < 0)
        throw DbError("Parámetro no encontrado: " + name);
    values_[index] = value;
    return *this;
}

Query& Query::bind(const char* name, const QVariant& value) { return bind(name, QVariant(value)); }

Query& Query::bind(const char* name, QVariant&& value)
{
    const int index = paramIndex(QLatin1StringView(name));
    if (index < 0)
        throw DbError("Parámetro no encontrado: " + QString::fromLatin1(name));
    values_[index] = std::move(value);
    return *this;
}

QVariant Query::param(const QString& name) const
{
    const int index = paramIndex(QStringView(name));
    return index < 0 ? QVariant() : values_[index];
}

void Query::clearParams() { values_.assign(paramNames_.size(), QVariant()); }

QString Query::plan()
{
    prepare();
    fb::Status st;
    try {
        const char* text = h_->statement->getPlan(&st, false);
        return text ? QString::fromUtf8(text).trimmed() : QString();
    } catch (const FbException& e) {
        database_->raise(e);
    }
    return QString();
}

void Query::prepare()
{
    if (h_->statement)
        return;
    if (!database_)
        throw DbError("Consulta sin base de datos");
    if (!transaction_)
        throw DbError("Consulta sin transacción");
    // Started first: a transaction attaches again to a database whose attachment was lost.
    ITransaction* tra = transaction_->handle();
    IAttachment* att = database_->handle();
    if (std::unique_ptr<QueryHandles> kept = database_->statements_.take(preparedText_)) {
        if (kept->describedShapes.size() != paramSlots_.size()) {
            database_->statements_.give(std::move(kept));
            throw DbError("El número de parámetros no coincide con la sentencia");
        }
        h_ = std::move(kept);
        columns_ = h_->aliases;
        columnIndex_ = h_->aliasIndex;
        return;
    }
    const QByteArray text = preparedText_.toUtf8();
    try {
        fb::Status st;
        h_->statement =
            att->prepare(&st, tra, 0, text.constData(), SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        h_->text = preparedText_;
        h_->kind = h_->statement->getType(&st);
        // Statements kept prepared may stand on what a schema change alters: they go first.
        if (h_->kind == isc_info_sql_stmt_ddl)
            database_->schemaChanged();
        h_->generation = database_->statements_.generation();
        if (database_->collectPlans) {
            const char* plan = h_->statement->getPlan(&st, false);
            database_->plans << preparedText_ + "\n" + QString::fromUtf8(plan ? plan : "").trimmed();
        }
        h_->described = h_->statement->getInputMetadata(&st);
        if (h_->described->getCount(&st) != paramSlots_.size())
            throw DbError("El número de parámetros no coincide con la sentencia");
        for (unsigned i = 0; i < paramSlots_.size(); ++i)
            h_->describedShapes.push_back(Shape{
                h_->described->getType(&st, i), static_cast<unsigned>(h_->described->getSubType(&st, i)),
                h_->described->getLength(&st, i), h_->described->getCharSet(&st, i), h_->described->getScale(&st, i)});
        h_->output = h_->statement->getOutputMetadata(&st);
        const unsigned count = h_->output->getCount(&st);
        h_->columns.clear();
        h_->aliases.clear();
        h_->aliasIndex.clear();
        for (unsigned i = 0; i < count; ++i) {
            Column c{h_->output->getType(&st, i),   static_cast<unsigned>(h_->output->getSubType(&st, i)),
                     h_->output->getLength(&st, i), h_->output->getCharSet(&st, i),
                     h_->output->getOffset(&st, i), h_->output->getNullOffset(&st, i),
                     h_->output->getScale(&st, i)};
            h_->columns.push_back(c);
            const QString alias = QString::fromUtf8(h_->output->getAlias(&st, i));
            h_->aliases << alias;
            h_->aliasIndex.insert(alias.toUpper(), static_cast<int>(i));  // first one wins
        }
        h_->outBuffer.assign(h_->output->getMessageLength(&st), 0);
        columns_ = h_->aliases;
        columnIndex_ = h_->aliasIndex;
    } catch (const FbException& e) {
        h_->release();
        database_->raise(e);
    } catch (...) {
        h_->release();
        throw;
    }
}

void Query::unprepare() { releaseHandles(); }

// The statement goes back to the attachment's cache while the attachment lasts.
void Query::releaseHandles()
{
    close();
    if (!h_->statement)
        return;
    if (database_ && database_->connected() && StatementCache::keeps(h_->kind)) {
        database_->statements_.give(std::move(h_));
        h_ = std::make_unique<QueryHandles>();
    } else {
        h_->release();
    }
}

namespace {

// Invalid dates and times bind as null, like an unset value.
bool isNullValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return !v.toDate().isValid();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    default:
        return v.isNull();
    }
}

bool isTextValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
        return false;
    default:
        return !v.isNull();
    }
}

bool fitsInteger(qint64 x, unsigned type)
{
    switch (type) {
    case SQL_SHORT:
        return x >= INT16_MIN && x <= INT16_MAX;
    case SQL_LONG:
        return x >= INT32_MIN && x <= INT32_MAX;
    case SQL_INT64:
        return true;
    default:
        return false;
    }
}

// The shape a value is sent in: the parameter's own (described) shape when the value fits it
// as it is, else one the server converts from, so it checks ranges, lengths and formats itself.
// textBytes is the UTF-8 length of a value bound as text.
Shape shapeFor(const QVariant& v, int textBytes, const Shape& previous, const Shape& d)
{
    if (isNullValue(v))
        return previous.length ? previous : d;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (d.scale == 0 && fitsInteger(v.toLongLong(), d.type))
            return d;
        return Shape{SQL_INT64, 0, 8, 0, 0};
    case QMetaType::Bool:
        return d.type == SQL_BOOLEAN ? d : Shape{SQL_INT64, 0, 8, 0, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return d.type == SQL_DOUBLE ? d : Shape{SQL_DOUBLE, 0, 8, 0, 0};
    case QMetaType::QDate:
        return Shape{SQL_TYPE_DATE, 0, 4, 0, 0};
    case QMetaType::QTime:
        return Shape{SQL_TYPE_TIME, 0, 4, 0, 0};
    case QMetaType::QDateTime:
        return Shape{SQL_TIMESTAMP, 0, 8, 0, 0};
    case QMetaType::QByteArray:
        return d.type == SQL_BLOB ? d : Shape{SQL_BLOB, 0, 8, 0, 0};
    default: {
        const unsigned bytes = static_cast<unsigned>(textBytes);
        if (d.type == SQL_BLOB)
            return d;
        if (bytes > kMaxVarchar)
            return Shape{SQL_BLOB, 1, 8, kUtf8, 0};
        const unsigned charset = d.charset & 0xFF;
        if ((d.type == SQL_VARYING || d.type == SQL_TEXT) && (charset == kUtf8 || charset <= 1) && bytes <= d.length)
            return d;
        unsigned length = 64;
        while (length < bytes)
            length *= 2;
        length = std::min<unsigned>(length, kMaxVarchar);
        if (previous.type == SQL_VARYING && previous.charset == kUtf8 && previous.length >= length)
            return previous;
        return Shape{SQL_VARYING, 0, length, kUtf8, 0};
    }
    }
}

// The UTF-8 of a text into a buffer kept from one execution to the next, so the hot path of a
// statement run many times allocates nothing for it.
void utf8Into(QByteArray& buffer, const QString& text)
{
    buffer.resize(text.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char* end = encoder.appendToBuffer(buffer.data(), text);
    buffer.truncate(end - buffer.constData());
}

ISC_QUAD writeBlob(IAttachment* att, ITransaction* tra, const QByteArray& bytes)
{
    fb::Status st;
    ISC_QUAD id{};
    IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
    try {
        for (int pos = 0; pos < bytes.size(); pos += 32768) {
            const int len = std::min(32768, static_cast<int>(bytes.size()) - pos);
            blob->putSegment(&st, len, bytes.constData() + pos);
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

QByteArray readBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    fb::Status st;
    IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
    QByteArray bytes;
    try {
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (rc == IStatus::RESULT_NO_DATA)
                break;
            bytes.append(chunk, static_cast<int>(got));
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return bytes;
}

// Whether a statement of this kind may leave rows for a commit to store: any but a read, a
// savepoint and a generator's value, which no transaction keeps.
bool mayChangeRows(unsigned kind)
{
    switch (kind) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_savepoint:
    case isc_info_sql_stmt_set_generator:
        return false;
    default:
        return true;
    }
}

}  // namespace

void Query::execute()
{
    // A statement that starts its transaction loses nothing with an attachment the server ended,
    // whether the end met the transaction's start or the statement itself: nothing else ran in
    // that transaction, so it is given up and the statement runs again, once, on a new one.
    const bool startsUnit = database_ && database_->connected() && transaction_ && !transaction_->inTransaction();
    try {
        run();
    } catch (const DbError& e) {
        if (!startsUnit || !e.isConnectionLost() || database_->connected())
            throw;
        if (transaction_->inTransaction())
            transaction_->rollback();
        run();
    }
}

void Query::run()
{
    close();
    prepare();
    fb::Status& st = h_->status;
    try {
        IAttachment* att = database_->handle();
        ITransaction* tra = transaction_->handle();
        // The message shape follows the values bound, so the server converts them to the
        // parameters' own types; it is rebuilt only when a shape changes.
        const unsigned slotCount = static_cast<unsigned>(paramSlots_.size());
        std::vector<Shape>& shapes = h_->nextShapes;
        shapes.resize(slotCount);
        std::vector<QByteArray>& texts = h_->texts;
        texts.resize(slotCount);
        for (unsigned i = 0; i < slotCount; ++i) {
            const QVariant& v = values_[paramSlots_[i]];
            if (v.typeId() == QMetaType::QString)
                utf8Into(texts[i], *static_cast<const QString*>(v.constData()));
            else if (isTextValue(v))
                texts[i] = v.toString().toUtf8();
            else
                texts[i].clear();
            shapes[i] = shapeFor(v, static_cast<int>(texts[i].size()),
                                 i < h_->shapes.size() ? h_->shapes[i] : Shape{0, 0, 0, 0, 0}, h_->describedShapes[i]);
        }
        if (!h_->input || shapes != h_->shapes) {
            if (shapes == h_->describedShapes) {
                h_->described->addRef();
                if (h_->input)
                    h_->input->release();
                h_->input = h_->described;
            } else {
                IMetadataBuilder* builder = h_->described->getBuilder(&st);
                try {
                    for (unsigned i = 0; i < slotCount; ++i) {
                        builder->setType(&st, i, shapes[i].type);
                        builder->setSubType(&st, i, shapes[i].subType);
                        builder->setLength(&st, i, shapes[i].length);
                        builder->setCharSet(&st, i, shapes[i].charset);
                        builder->setScale(&st, i, shapes[i].scale);
                    }
                    IMessageMetadata* meta = builder->getMetadata(&st);
                    builder->release();
                    if (h_->input)
                        h_->input->release();
                    h_->input = meta;
                } catch (...) {
                    builder->release();
                    throw;
                }
            }
            h_->shapes = shapes;
            h_->inBuffer.assign(h_->input->getMessageLength(&st), 0);
            h_->inOffsets.resize(slotCount);
            h_->inNullOffsets.resize(slotCount);
            for (unsigned i = 0; i < slotCount; ++i) {
                h_->inOffsets[i] = h_->input->getOffset(&st, i);
                h_->inNullOffsets[i] = h_->input->getNullOffset(&st, i);
            }
        }
        unsigned char* buf = h_->inBuffer.data();
        IUtil* util = fb::util();
        for (unsigned i = 0; i < slotCount; ++i) {
            const QVariant& v = values_[paramSlots_[i]];
            auto* isNull = reinterpret_cast<short*>(buf + h_->inNullOffsets[i]);
            unsigned char* p = buf + h_->inOffsets[i];
            const bool null = isNullValue(v);
            *isNull = null ? -1 : 0;
            if (null)
                continue;
            switch (shapes[i].type) {
            case SQL_INT64: {
                const qint64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
                store(p, x);
                break;
            }
            case SQL_LONG: {
                const qint32 x = static_cast<qint32>(v.toLongLong());
                store(p, x);
                break;
            }
            case SQL_SHORT: {
                const qint16 x = static_cast<qint16>(v.toLongLong());
                store(p, x);
                break;
            }
            case SQL_BOOLEAN:
                *p = v.toBool() ? 1 : 0;
                break;
            case SQL_TEXT: {
                const QByteArray& bytes = texts[i];
                std::memset(p, ' ', shapes[i].length);
                std::memcpy(p, bytes.constData(), bytes.size());
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.toDouble();
                store(p, x);
                break;
            }
            case SQL_TYPE_DATE: {
                int year, month, day;  // one calendar conversion, not one per part
                v.toDate().getDate(&year, &month, &day);
                const ISC_DATE x = util->encodeDate(year, month, day);
                store(p, x);
                break;
            }
            case SQL_TYPE_TIME: {
                const QTime t = v.toTime();
                const ISC_TIME x = util->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
                store(p, x);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                int year, month, day;
                dt.date().getDate(&year, &month, &day);
                const QTime t = dt.time();
                ISC_TIMESTAMP x{util->encodeDate(year, month, day),
                                util->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10)};
                store(p, x);
                break;
            }
            case SQL_BLOB: {
                const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : texts[i];
                const ISC_QUAD id = writeBlob(att, tra, bytes);
                store(p, id);
                break;
            }
            default: {
                const QByteArray& bytes = texts[i];
                const unsigned short len = static_cast<unsigned short>(bytes.size());
                store(p, len);
                std::memcpy(p + 2, bytes.constData(), len);
                break;
            }
            }
        }
        const bool select = h_->kind == isc_info_sql_stmt_select || h_->kind == isc_info_sql_stmt_select_for_upd;
        if (select) {
            h_->cursor = h_->statement->openCursor(&st, tra, h_->input, buf, h_->output, 0);
            active_ = true;
            exhausted_ = false;
            fetchOne();
        } else if (!h_->columns.empty() && !select) {
            h_->statement->execute(&st, tra, h_->input, buf, h_->output, h_->outBuffer.data());
            active_ = true;
            exhausted_ = true;
            // Fill the single row the statement returned.
            h_->cursor = nullptr;
            fetchOne();
        } else {
            h_->statement->execute(&st, tra, h_->input, buf, nullptr, nullptr);
            if (h_->kind == isc_info_sql_stmt_ddl)
                transaction_->changedSchema_ = true;
        }
        if (!select && !storesNothing_ && mayChangeRows(h_->kind))
            transaction_->worked_ = true;
        rowsAffected_ = -1;
        current_ = 0;
        eof_ = rows_.empty();
    } catch (const FbException& e) {
        // Raised first: closing the cursor of an attachment found lost would wait on the server.
        try {
            database_->raise(e);
        } catch (const DbError& failure) {
            close();
            if (!failure.has(isc_dsql_cursor_open_err))
                throw;
            // The server still counts open the cursor closed above: the close did not reach it,
            // as when the attachment was ended. A lost attachment is raised as such; on a live
            // one the statement is prepared anew for the next run.
            h_->release();
            database_->ping();
            throw;
        }
    }
}

bool Query::fetchOne()
{
    fb::Status& st = h_->status;
    if (h_->cursor) {
        if (h_->cursor->fetchNext(&st, h_->outBuffer.data()) != IStatus::RESULT_OK) {
            exhausted_ = true;
            h_->closeCursor();
            return false;
        }
    } else if (!rows_.empty()) {
        return false;
    }
    IUtil* util = fb::util();
    const unsigned char* buf = h_->outBuffer.data();
    std::vector<QVariant> row;
    row.reserve(h_->columns.size());
    for (const Column& c : h_->columns) {
        if (*reinterpret_cast<const short*>(buf + c.nullOffset)) {
            row.emplace_back();
            continue;
        }
        const unsigned char* p = buf + c.offset;
        auto scaled = [&](qint64 raw) -> QVariant {
            if (c.scale == 0)
                return raw;
            return static_cast<double>(raw) / std::pow(10.0, -c.scale);
        };
        switch (c.type) {
        case SQL_TEXT: {
            const QByteArray bytes(reinterpret_cast<const char*>(p), static_cast<int>(c.length));
            if ((c.charset & 0xFF) == 1) {
                row.emplace_back(bytes);
            } else {
                const int chars = static_cast<int>(c.length / bytesPerChar(c.charset));
                row.emplace_back(QString::fromUtf8(bytes).left(chars));
            }
            break;
        }
        case SQL_VARYING: {
            const unsigned short len = load<unsigned short>(p);
            const QByteArray bytes(reinterpret_cast<const char*>(p + 2), len);
            if ((c.charset & 0xFF) == 1)
                row.emplace_back(bytes);
            else
                row.emplace_back(QString::fromUtf8(bytes));
            break;
        }
        case SQL_SHORT: {
            const qint16 x = load<qint16>(p);
            row.push_back(c.scale ? scaled(x) : QVariant(int(x)));
            break;
        }
        case SQL_LONG: {
            const qint32 x = load<qint32>(p);
            row.push_back(c.scale ? scaled(x) : QVariant(int(x)));
            break;
        }
        case SQL_INT64: {
            const qint64 x = load<qint64>(p);
            row.push_back(scaled(x));
            break;
        }
        case SQL_FLOAT: {
            const float x = load<float>(p);
            row.emplace_back(static_cast<double>(x));
            break;
        }
        case SQL_DOUBLE: {
            const double x = load<double>(p);
            row.emplace_back(x);
            break;
        }
        case SQL_BOOLEAN:
            row.emplace_back(*p != 0);
            break;
        case SQL_TYPE_DATE: {
            const ISC_DATE x = load<ISC_DATE>(p);
            unsigned y, m, d;
            util->decodeDate(x, &y, &m, &d);
            row.emplace_back(QDate(int(y), int(m), int(d)));
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME x = load<ISC_TIME>(p);
            unsigned h, mi, s, f;
            util->decodeTime(x, &h, &mi, &s, &f);
            row.emplace_back(QTime(int(h), int(mi), int(s), int(f / 10)));
            break;
        }
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP x = load<ISC_TIMESTAMP>(p);
            unsigned y, m, d, h, mi, s, f;
            util->decodeDate(x.timestamp_date, &y, &m, &d);
            util->decodeTime(x.timestamp_time, &h, &mi, &s, &f);
            row.emplace_back(QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(f / 10))));
            break;
        }
        case SQL_BLOB: {
            const ISC_QUAD id = load<ISC_QUAD>(p);
            const QByteArray bytes = readBlob(database_->handle(), transaction_->handle(), id);
            if (c.subType == 1)
                row.emplace_back(QString::fromUtf8(bytes));
            else
                row.emplace_back(bytes);
            break;
        }
        default:
            row.emplace_back();
        }
    }
    rows_.push_back(std::move(row));
    return true;
}

int Query::rowsAffected() const
{
    if (rowsAffected_ < 0 && h_->statement) {
        try {
            fb::Status st;
            rowsAffected_ = static_cast<int>(h_->statement->getAffectedRecords(&st));
        } catch (const FbException& e) {
            database_->raise(e);
        }
    }
    return std::max(rowsAffected_, 0);
}

void Query::open() { execute(); }

void Query::exec() { execute(); }

void Query::close()
{
    closeCursor();
    rows_.clear();
    active_ = false;
    eof_ = true;
    exhausted_ = true;
    current_ = 0;
}

// A cursor the client could not close still counts as open: its statement is dropped, never run
// again nor kept for another query. A close that found the attachment lost drops the attachment
// first, so that freeing the cursor does not wait on the server.
void Query::closeCursor()
{
    if (!h_->cursor)
        return;
    IResultSet* cursor = std::exchange(h_->cursor, nullptr);
    try {
        fb::Status st;
        cursor->close(&st);
        return;
    } catch (const FbException& e) {
        if (database_ && database_->connected()) {
            try {
                database_->raise(e);
            } catch (const DbError&) {
            }
        }
    }
    cursor->release();
    h_->release();
}

void Query::next()
{
    if (eof_)
        return;
    if (current_ + 1 < static_cast<int>(rows_.size())) {
        ++current_;
        return;
    }
    if (!exhausted_) {
        try {
            if (fetchOne()) {
                ++current_;
                return;
            }
        } catch (const FbException& e) {
            database_->raise(e);
        }
    }
    eof_ = true;
}

void Query::first()
{
    current_ = 0;
    eof_ = rows_.empty();
}

void Query::last()
{
    try {
        while (!exhausted_ && fetchOne()) {
        }
    } catch (const FbException& e) {
        database_->raise(e);
    }
    current_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    eof_ = rows_.empty();
}

void Query::seek(int index)
{
    try {
        while (index >= static_cast<int>(rows_.size()) && !exhausted_ && fetchOne()) {
        }
    } catch (const FbException& e) {
        database_->raise(e);
    }
    eof_ = index < 0 || index >= static_cast<int>(rows_.size());
    if (!eof_)
        current_ = index;
}

const std::vector<QVariant>& Query::currentRow() const
{
    static const std::vector<QVariant> none;
    if (rows_.empty())
        return none;
    return rows_[current_];
}

Field Query::field(int index) const
{
    if (index < 0 || index >= columns_.size())
        throw DbError(QString("Campo fuera de rango: %1").arg(index));
    const auto& row = currentRow();
    return Field(columns_[index], row.empty() ? QVariant() : row[index]);
}

Field Query::field(const QString& name) const
{
    auto it = columnIndex_.find(name.toUpper());
    if (it == columnIndex_.end())
        throw DbError("Campo no encontrado: " + name);
    return field(*it);
}

}  // namespace db
