/*
 * Turns an open sales query into a tab-separated text file in code page 1252. The lines are
 * gathered in memory and written in one go after the last row, and the query is left at its end.
 */
#include "sales/rules/SalesExport.h"
#include "platform/base/Cp1252.h"
#include <QStringList>

namespace {

const QStringList kHeader = {"CVE",           "CLIENTE",        "MUNICIPIO",   "FOLIO",
                             "DOC",           "FECHA",          "FECHA_VCT",   "IMPORTE",
                             "PAGADO",        "SALDO",          "TIPO_P",      "FOLIO_SAL",
                             "FACTURA",       "UUID",           "FACTURADO_A", "FORMA_PAGO",
                             "FORMA_ENTREGA", "RUTA",           "USUARIO",     "NOMBRE_AGENTE",
                             "CHOFER",        "ATENDIO",        "ESTATUS",     "FORMA_PAGO",
                             "FECHAPAGO",     "CLIENTE_TO_FAC", "SEGMENTO",    "OBSERVACIONES INTERNAS"};

// Paired with kHeader by position alone, so a column added, moved or dropped here needs the same
// change there. The names differ on purpose of the pairing: "CVE" heads CLIENTE and "CLIENTE"
// heads NOM_CLI, while "FORMA_PAGO" appears twice, over DESC_METODOPAGO and over FORMAPAGO.
const QStringList kFields = {"CLIENTE",         "NOM_CLI",           "MUNICIPIO",        "FOLIO",     "DOC",
                             "FECHA",           "FECHA_VCTO",        "IMPORTE",          "PAGADO",    "SALDO",
                             "TIPO_P",          "FOLIO_SAL",         "FACTURA",          "UUID",      "FACTURADO_A",
                             "DESC_METODOPAGO", "TIPO_ENTREGA_DESC", "ID_RUTA",          "USUARIO",   "NOMBRE_AGENTE",
                             "CHOFER",          "UATENDIO",          "DESC_ESTATUS",     "FORMAPAGO", "FECHAPAGO",
                             "CLIENTE_TO_FAC",  "SEGMENTODESC",      "OBSERVACIONES_INT"};

}  // namespace

void SalesExport::write(const QString& path, const QDate& from, const QDate& to, db::Query& list)
{
    QStringList lines{"Ventas del " + from.toString("dd/MM/yyyy") + " al " + to.toString("dd/MM/yyyy"),
                      kHeader.join('\t')};
    // Rewinds first, so the caller's current row does not matter; an empty list still gives the
    // title and the header.
    for (list.first(); !list.eof(); list.next()) {
        QStringList values;
        for (const QString& field : kFields)
            values << list.field(field).asString();
        lines << values.join('\t');
    }
    cp1252::writeLines(path, lines);
}
