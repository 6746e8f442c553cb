#include "finance/data/TPROVEEDOR_DAO.h"
#include "core/base/AppHome.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TIBQ_CONV.h"

TPROVEEDOR_DAO::TPROVEEDOR_DAO(TCON_DB& VCONN) { VCONN.SET_PROPERTIES(IBQ); }

std::optional<TMapString> TPROVEEDOR_DAO::GET_DATA_PROV(const QString& CVE_PROV)
{
    IBQ.close();
    IBQ.setSQL("SELECT * FROM PROVEEDOR WHERE CVE_PROV=:ID");
    IBQ.bind("ID", CVE_PROV);
    IBQ.open();
    if (IBQ.eof())
        return std::nullopt;
    return TIBQ_CONV::IBQTOLIST(IBQ).first();
}

TListMapString TPROVEEDOR_DAO::GET_COMPRAS(const QDate& FEC_INI, const QDate& FEC_FIN, int VSTATUS)
{
    db::Query q(IBQ.database(), IBQ.transaction());
    q.setSQL("SELECT DC.PROV, DC.FACTURA, '$' T, DC.PROD PRODUCTO, DC.CANTIDAD, DC.PRECIO, DC.TOTAL, "
             "DC.CANTIDAD * DC.TOTAL_IVA IVA, DC.CANTIDAD * DC.TOTAL_IEPS IEPS, DC.PORC_IEPS, M.NOMBRE, "
             "M.UNIDAD CVE_UNIDAD, DC.GRADOS, U.DESCRIPCION UNIDAD, U.ID_UNIDAD_SAT ID_UNI_CON, PG.PRESENTACION, "
             "C.DESC_CLASIFICACION, '' CLAVES_NOMBRE_GENERICO, '' CLAVES_TIPO_PRODUCTO "
             "FROM DEUDAS D JOIN DET_COMPRA DC ON DC.PROV=D.ID_PROV AND DC.FACTURA=D.FACTURA "
             "JOIN MATERIA M ON M.CIA=DC.CIA AND M.MATERIAL=DC.PROD AND M.CB=DC.CB AND M.UNIDAD=DC.UNIDAD "
             "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=M.UNIDAD "
             "JOIN PRODUCTO_GRAL PG ON PG.CIA=M.CIA AND PG.MATERIAL=M.MATERIAL "
             "LEFT JOIN CLASIFICACION C ON C.ID_CLASIFICACION=PG.ID_CLASIFICACION "
             "WHERE D.STATUS=:VSTATUS AND D.FECHA_FAC>=:VF_INI AND D.FECHA_FAC<:VF_FIN ORDER BY DC.PROV, DC.FACTURA, "
             "DC.CTRL");
    q.bind("VSTATUS", VSTATUS).bind("VF_INI", FEC_INI).bind("VF_FIN", FEC_FIN.addDays(1));
    q.open();
    TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    for (TMapString& row : rows) {
        if (const auto prov = GET_DATA_PROV(row.value("PROV"))) {
            row.insert("NOMBRE_PROV", prov->value("NOMBRE"));
            row.insert("RFC_PROV", prov->value("RFC"));
        }
    }
    return rows;
}

void TPROVEEDOR_DAO::GET_COMPRAS_GRAL(std::unique_ptr<db::Query>& VIBQ, const QDate& FEC_INI, const QDate& FEC_FIN,
                                      int VSTATUS, TCON_DB& VCON)
{
    VIBQ = std::make_unique<db::Query>();
    VCON.SET_PROPERTIES(*VIBQ);
    VIBQ->setSQL("SELECT DC.PROV, P.NOMBRE, DC.FACTURA, DC.PROD PRODUCTO, SUM(DC.CANTIDAD) CANTIDAD, DC.PRECIO, "
                 "SUM(DC.TOTAL) TOTAL, SUM(DC.CANTIDAD * DC.TOTAL_IVA) IVA, SUM(DC.CANTIDAD * DC.TOTAL_IEPS) IEPS, "
                 "DC.PORC_IEPS, M.NOMBRE NOMBRE_PROD, M.UNIDAD CVE_UNIDAD, DC.GRADOS, U.DESCRIPCION UNIDAD, "
                 "U.ID_UNIDAD_SAT ID_UNI_CON "
                 "FROM DEUDAS D JOIN DET_COMPRA DC ON DC.PROV=D.ID_PROV AND DC.FACTURA=D.FACTURA "
                 "JOIN MATERIA M ON M.CIA=DC.CIA AND M.MATERIAL=DC.PROD AND M.CB=DC.CB AND M.UNIDAD=DC.UNIDAD "
                 "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=M.UNIDAD LEFT JOIN PROVEEDOR P ON P.CVE_PROV=DC.PROV "
                 "WHERE D.STATUS=:VSTATUS AND D.FECHA_FAC>=:VF_INI AND D.FECHA_FAC<:VF_FIN "
                 "GROUP BY DC.PROV, P.NOMBRE, DC.FACTURA, DC.PROD, DC.PRECIO, DC.PORC_IEPS, M.NOMBRE, M.UNIDAD, "
                 "DC.GRADOS, U.DESCRIPCION, U.ID_UNIDAD_SAT");
    VIBQ->bind("VSTATUS", VSTATUS).bind("VF_INI", FEC_INI).bind("VF_FIN", FEC_FIN.addDays(1));
    VIBQ->open();
}

QString TPROVEEDOR_DAO::claseGrados(const QString& grados)
{
    bool isNumber = false;
    const double g = grados.trimmed().toDouble(&isNumber);
    if (!isNumber)
        return "000";
    if (g > 0 && g <= 14)
        return "001";
    if (g > 14 && g <= 20)
        return "002";
    if (g > 20 && g <= 100)
        return "003";
    return grados;
}

void TPROVEEDOR_DAO::EXPORT_DATA(const QString& NAME_FILE, const QDate& FEC_INI, const QDate& FEC_FIN,
                                 const TListMapString& LISTAD)
{
    QStringList lines;
    lines << "COMPRAS DEL " + FEC_INI.toString("dd/MM/yyyy") + " AL " + FEC_FIN.toString("dd/MM/yyyy");
    lines << "ID PROV\tNOMBRE PROV\tRFC PROV\tFACTURA\tCANTIDAD\tTOTAL\tIVA\tIEPS\t% IEPS\tPRODUCTO\tID "
             "UNIDAD\tGRADOS\tCLAVES_GRADOS\tDESC_UNIDAD\tID UNI "
             "CONTA\tPRESENTACION\tDESC_CLASIFICACION\tCLAVES_NOMBRE_GENERICO\tCLAVES_TIPO_PRODUCTO";
    const auto quoted = [](const QString& text) { return "'" + text + "'"; };
    for (const TMapString& row : LISTAD) {
        const QStringList values{row.value("PROV"),
                                 row.value("NOMBRE_PROV"),
                                 row.value("RFC_PROV"),
                                 row.value("FACTURA"),
                                 row.value("CANTIDAD"),
                                 row.value("TOTAL"),
                                 row.value("IVA"),
                                 row.value("IEPS"),
                                 row.value("PORC_IEPS"),
                                 row.value("NOMBRE"),
                                 row.value("CVE_UNIDAD"),
                                 row.value("GRADOS"),
                                 quoted(claseGrados(row.value("GRADOS"))),
                                 row.value("UNIDAD"),
                                 quoted(row.value("ID_UNI_CON")),
                                 row.value("PRESENTACION"),
                                 row.value("DESC_CLASIFICACION"),
                                 row.value("CLAVES_NOMBRE_GENERICO"),
                                 quoted(row.value("CLAVES_TIPO_PRODUCTO"))};
        QString line;
        for (const QString& v : values)
            line += v + "\t";
        lines << line;
    }
    TFile::create_file2(appHomeFolder() + NAME_FILE, lines);
}
