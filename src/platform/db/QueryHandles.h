#pragma once
// The client-side state of one prepared statement (not for use outside the database layer).
#include "platform/db/FbClient.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <ibase.h>
#include <vector>

namespace db {

// The shape of one input slot of the message we send.
struct Shape {
    unsigned type = SQL_VARYING;
    unsigned subType = 0;
    unsigned length = 0;
    unsigned charset = 0;
    int scale = 0;
    bool operator==(const Shape&) const = default;
};

struct Column {
    unsigned type, subType, length, charset, offset, nullOffset;
    int scale;
};

// A prepared statement with what was learnt of it: its kind, the input message as last built,
// the output columns. It outlives the query that prepared it when the attachment's cache keeps
// it for the next query of the same text.
struct QueryHandles {
    fb::Status status;  // reused by every call of the hot paths
    QString text;       // the text sent to the server
    Firebird::IStatement* statement = nullptr;
    unsigned kind = 0;
    Firebird::IMessageMetadata* described = nullptr;  // input metadata as the server described it
    Firebird::IMessageMetadata* input = nullptr;      // the metadata of the message we send
    std::vector<Shape> shapes;
    std::vector<Shape> describedShapes;
    std::vector<Shape> nextShapes;
    std::vector<unsigned char> inBuffer;
    std::vector<unsigned> inOffsets, inNullOffsets;
    std::vector<QByteArray> texts;  // UTF-8 of the values bound as text, per slot
    Firebird::IMessageMetadata* output = nullptr;
    std::vector<Column> columns;
    QStringList aliases;
    QHash<QString, int> aliasIndex;  // upper case; the first column of a name wins
    std::vector<unsigned char> outBuffer;
    Firebird::IResultSet* cursor = nullptr;
    quint64 lastUse = 0;     // when the cache last got it back
    quint64 generation = 0;  // the cache's generation when it was prepared

    QueryHandles() = default;
    ~QueryHandles() { release(); }
    QueryHandles(const QueryHandles&) = delete;
    QueryHandles& operator=(const QueryHandles&) = delete;

    void closeCursor();
    // Frees the statement and its metadata.
    void release();
};

}  // namespace db
