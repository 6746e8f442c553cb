#include "inventory/rules/PendingLayers.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/base/HostName.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject rowToJson(const TOBJ_INV_PEPS& r)
{
    return {{"FECHA", r.FECHA.toString(Qt::ISODateWithMs)},
            {"VCIA", r.VCIA},
            {"PK_ALMACEN", r.PK_ALMACEN},
            {"PK_MATERIAL", r.PK_MATERIAL},
            {"PK_ALM_MOV", r.PK_ALM_MOV},
            {"C_TIPO_MOV", r.C_TIPO_MOV},
            {"PK_VALE", r.PK_VALE},
            {"C_CAN", r.C_CAN},
            {"C_VCO", r.C_VCO},
            {"C_VCD", r.C_VCD},
            {"P_VENTA", r.P_VENTA},
            {"P_COMPRA", r.P_COMPRA},
            {"USUARIO", r.USUARIO},
            {"UNIDAD", r.UNIDAD},
            {"CB", r.CB},
            {"FAC_CONV", r.FAC_CONV},
            {"VCTRL_IN", r.VCTRL_IN},
            {"VPROV_IN", r.VPROV_IN},
            {"DOC_TIPO", r.DOC_TIPO},
            {"DOC_SERIE", r.DOC_SERIE},
            {"DOC_FOLIO", QString::number(r.DOC_FOLIO)}};
}

TOBJ_INV_PEPS rowFromJson(const QJsonObject& o)
{
    TOBJ_INV_PEPS r;
    r.FECHA = QDateTime::fromString(o["FECHA"].toString(), Qt::ISODateWithMs);
    r.VCIA = o["VCIA"].toInt();
    r.PK_ALMACEN = o["PK_ALMACEN"].toString();
    r.PK_MATERIAL = o["PK_MATERIAL"].toString();
    r.PK_ALM_MOV = o["PK_ALM_MOV"].toString();
    r.C_TIPO_MOV = o["C_TIPO_MOV"].toInt();
    r.PK_VALE = o["PK_VALE"].toString();
    r.C_CAN = o["C_CAN"].toDouble();
    r.C_VCO = o["C_VCO"].toString();
    r.C_VCD = o["C_VCD"].toString();
    r.P_VENTA = o["P_VENTA"].toDouble();
    r.P_COMPRA = o["P_COMPRA"].toDouble();
    r.USUARIO = o["USUARIO"].toInt();
    r.UNIDAD = o["UNIDAD"].toInt();
    r.CB = o["CB"].toString();
    r.FAC_CONV = o["FAC_CONV"].toDouble();
    r.VCTRL_IN = o["VCTRL_IN"].toInt();
    r.VPROV_IN = o["VPROV_IN"].toString();
    r.DOC_TIPO = static_cast<qint16>(o["DOC_TIPO"].toInt());
    r.DOC_SERIE = o["DOC_SERIE"].toString();
    r.DOC_FOLIO = o["DOC_FOLIO"].toString().toLongLong();
    return r;
}

QVariant documentValue(const TOBJ_INV_PEPS* first, const QVariant& value)
{
    return first && first->DOC_TIPO > 0 ? value : QVariant();
}

// How a log row names a record: its number, document and reference.
QString describe(const PendingLayers::Entry& e)
{
    QString text = QString(" |LOTE:%1").arg(e.lote);
    if (e.docTipo > 0)
        text += QString(" |DOC:%1 %2 %3").arg(e.docTipo).arg(e.docSerie).arg(e.docFolio);
    return text + " |VALE:" + e.vale;
}

PendingLayers::Entry entryOf(const db::Query& q)
{
    PendingLayers::Entry e;
    e.lote = q.field("ID_LOTE").asInt64();
    e.docTipo = static_cast<qint16>(q.field("DOC_TIPO").asInt());
    e.docSerie = q.field("DOC_SERIE").asString().trimmed();
    e.docFolio = q.field("DOC_FOLIO").asInt64();
    e.vale = q.field("VALE").asString().trimmed();
    e.fecha = q.field("FECHA").asDateTime();
    e.pventa = q.field("PVENTA").asString().trimmed();
    e.intentos = q.field("INTENTOS").asInt();
    e.error = q.field("ERROR").asString();
    return e;
}

const char* const kEntryColumns = "ID_LOTE, DOC_TIPO, DOC_SERIE, DOC_FOLIO, VALE, FECHA, PVENTA, INTENTOS, ERROR";

}  // namespace

PendingLayers::PendingLayers() = default;
PendingLayers::~PendingLayers() = default;

QString PendingLayers::toJson(const TLIST_INV_PEPS& rows)
{
    QJsonArray list;
    for (const TOBJ_INV_PEPS& row : rows)
        list.append(rowToJson(row));
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

TLIST_INV_PEPS PendingLayers::fromJson(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw AppError("Capas PEPS pendientes ilegibles: " + error.errorString());
    TLIST_INV_PEPS rows;
    for (const QJsonValue& value : doc.array())
        rows << rowFromJson(value.toObject());
    return rows;
}

qint64 PendingLayers::record(TCON_DB& document, const TLIST_INV_PEPS& rows)
{
    if (!insert_ || insert_->database() != document.DB_.get() || insert_->transaction() != document.DBT_.get()) {
        insert_ = std::make_unique<db::Query>(document.DB_.get(), document.DBT_.get());
        insert_->setSQL("INSERT INTO PEPS_PENDIENTE (ID_LOTE, CIA, DOC_TIPO, DOC_SERIE, DOC_FOLIO, VALE, PVENTA, "
                        "RENGLONES) VALUES (NEXT VALUE FOR SEQ_PEPS_PENDIENTE, :VCIA, :VDOC_TIPO, :VDOC_SERIE, "
                        ":VDOC_FOLIO, :VVALE, :VPVENTA, :VRENGLONES) RETURNING ID_LOTE");
    }
    const TOBJ_INV_PEPS* first = rows.isEmpty() ? nullptr : &rows.first();
    insert_->bind("VCIA", first ? first->VCIA : 0)
        .bind("VDOC_TIPO", documentValue(first, first ? int(first->DOC_TIPO) : 0))
        .bind("VDOC_SERIE", documentValue(first, first ? first->DOC_SERIE : QString()))
        .bind("VDOC_FOLIO", documentValue(first, first ? first->DOC_FOLIO : 0))
        .bind("VVALE", first ? first->PK_VALE : QString())
        .bind("VPVENTA", hostname::computerName())
        .bind("VRENGLONES", toJson(rows));
    insert_->exec();
    return insert_->field(0).asInt64();
}

QList<PendingLayers::Entry> PendingLayers::list(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT %1 FROM PEPS_PENDIENTE ORDER BY ID_LOTE").arg(kEntryColumns));
    q.open();
    QList<Entry> entries;
    for (; !q.eof(); q.next())
        entries << entryOf(q);
    return entries;
}

int PendingLayers::recover(const QString& name, const QString& line1, const QString& line2, int minAgeSeconds)
{
    TINV_PEPS peps(name, line1, line2);
    struct Work {
        Entry entry;
        QString rows;
    };
    QList<Work> work;
    {
        db::Query q;
        peps.CONN->SET_PROPERTIES(q);
        q.setSQL(QString("SELECT %1, RENGLONES FROM PEPS_PENDIENTE WHERE FECHA <= DATEADD(:VSEGUNDOS SECOND TO "
                         "CURRENT_TIMESTAMP) ORDER BY ID_LOTE")
                     .arg(kEntryColumns));
        q.bind("VSEGUNDOS", -minAgeSeconds);
        q.open();
        for (; !q.eof(); q.next())
            work.push_back({entryOf(q), q.field("RENGLONES").asString()});
    }
    TCON_DB::COMMIT(peps.CONN, false);
    int count = 0;
    for (const Work& w : work) {
        bool posted = false;
        TLIST_INV_PEPS rows;
        try {
            rows = fromJson(w.rows);
        } catch (const std::exception&) {
            continue;  // a record no program of ours wrote; it stays for someone to look at
        }
        if (!peps.EXEC_PENDIENTE(w.entry.lote, rows, &posted).isEmpty() || !posted)
            continue;
        ++count;
        TERROR_BEAN bean;
        bean.FECHA = TUTILS_DB::SERVER_DATETIME(*peps.CONN);
        bean.PVENTA = hostname::computerName();
        bean.MODULO = "INV PEPS";
        bean.ERROR = "CAPAS PEPS PENDIENTES GUARDADAS" + describe(w.entry);
        TCON_DB::COMMIT(peps.CONN, false);
        TERRORSDAO::INSERT_ERROR(bean, name, line1, line2);
    }
    peps.FREE_OBJ();
    return count;
}
