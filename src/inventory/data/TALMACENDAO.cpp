#include "inventory/data/TALMACENDAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"

TALMACENDAO::TALMACENDAO(TCON_DB& VCONN) { VCONN.SET_PROPERTIES(IBQ); }

std::optional<TListMapString> TALMACENDAO::rows()
{
    TListMapString list = TIBQ_CONV::IBQTOLIST(IBQ);
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

std::optional<TListMapString> TALMACENDAO::GET_ALMACENES_LOCALES(int VCIA)
{
    IBQ.close();
    IBQ.setSQL("SELECT DESCRIPCION DESC_ALMACEN,CLAVE FROM ALMACEN WHERE  CIA=:VCIA AND (TIPO=:VTIPO_LOCAL OR "
               "TIPO=:VTIPO_MATRIZ) ORDER  BY DESCRIPCION");
    IBQ.bind("VCIA", VCIA).bind("VTIPO_LOCAL", "L").bind("VTIPO_MATRIZ", "M");
    IBQ.open();
    return rows();
}

std::optional<TListMapString> TALMACENDAO::GET_ALL_ALMACENES(int VCIA)
{
    IBQ.close();
    IBQ.setSQL("SELECT DESCRIPCION DESC_ALMACEN,CLAVE FROM ALMACEN WHERE CIA=:VCIA ORDER  BY DESCRIPCION");
    IBQ.bind("VCIA", VCIA);
    IBQ.open();
    return rows();
}

std::optional<TListMapString> TALMACENDAO::GET_ALMCEN_BY_ID(const QString& ID, int VCIA)
{
    IBQ.close();
    IBQ.setSQL("SELECT DESCRIPCION DESC_ALMACEN,CLAVE FROM ALMACEN WHERE  CIA=:VCIA AND CLAVE = :VIDALM ORDER  BY "
               "DESCRIPCION");
    IBQ.bind("VCIA", VCIA).bind("VIDALM", ID);
    IBQ.open();
    auto found = rows();
    if (found)
        ALMACEN_DESCRIPCION = found->first().value("DESC_ALMACEN");
    return found;
}

void TALMACENDAO::GET_ALMACEN_LOCAL()
{
    try {
        IBQ.close();
        IBQ.setSQL("SELECT * FROM ALMACEN WHERE UBICACION=1 AND CIA=:VCIA");
        IBQ.bind("VCIA", 1);
        IBQ.open();
        if (IBQ.isEmpty())
            return;
        ALMACEN_ID = IBQ.field("CLAVE").asString().trimmed();
        ALMACEN_DESCRIPCION = IBQ.field("DESCRIPCION").asString().trimmed();
    } catch (const std::exception&) {
        ALMACEN_ID.clear();
    }
}

TListMapString TALMACENDAO::GET_DIR_CIA(int VCIA)
{
    IBQ.close();
    IBQ.setSQL("SELECT DIRECCION CALLE,COLONIA,LOCALIDAD,MUNICIPIO,NO_EXTERIOR,NO_INTERIOR,REFERENCIA,ESTADO,CP CODPOS "
               "FROM ALMACEN WHERE UBICACION=1 AND CIA=:VCIA");
    IBQ.bind("VCIA", VCIA);
    IBQ.open();
    return TIBQ_CONV::IBQTOLIST(IBQ);
}

QString TALMACENDAO::CAD_DIRECCION(int VCIA)
{
    const TListMapString dir = GET_DIR_CIA(VCIA);
    if (dir.isEmpty() || dir.first().value("CALLE").isEmpty())
        return QString();
    static const QList<QPair<QString, QString>> parts = {
        {"CALLE", "CALLE: "},         {"NO_EXTERIOR", "NUM. EXTERIOR: "},
        {"NO_INTERIOR", "NUM INT: "}, {"COLONIA", "COL: "},
        {"LOCALIDAD", "LOCALIDAD: "}, {"MUNICIPIO", "MUNICIPIO: "},
        {"CODPOS", "CP: "},           {"ESTADO", "EDO: "},
    };
    QString line;
    for (const auto& [column, label] : parts) {
        const QString value = dir.first().value(column);
        if (!value.isEmpty())
            line += " " + label + value;
    }
    return line;
}
