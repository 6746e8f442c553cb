#include "core/data/TCiaDao.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include <QImage>

TCiaDao::TCiaDao(TCON_DB& VCONN) { VCONN.SET_PROPERTIES(IBQ); }

TListMapString TCiaDao::GET_DIR_CIA(int VCIA)
{
    IBQ.setSQL("SELECT CALLE,COLONIA,LOCALIDAD,MUNICIPIO,NO_EXTERIOR,NO_INTERIOR,REFERENCIA,ESTADO,CODPOS "
               "FROM EMPRESA WHERE CIA=:VCIA");
    IBQ.bind("VCIA", VCIA);
    IBQ.open();
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(IBQ);
    IBQ.close();
    return rows;
}

QString TCiaDao::addressLine(const TMapVariant& row)
{
    static const std::pair<const char*, const char*> parts[] = {
        {"NO_EXTERIOR", " No. EXT. "}, {"NO_INTERIOR", " No. INT. "}, {"LOCALIDAD", " LOCALIDAD: "},
        {"COLONIA", " COL. "},         {"MUNICIPIO", " MUNICIPIO  "}, {"CODPOS", " CP:  "},
        {"CIUDAD", " CIUDAD  "},       {"ESTADO", " ESTADO  "}};
    QString line = row.value("CALLE").toString().trimmed();
    for (const auto& [column, label] : parts) {
        const QString value = row.value(column).toString().trimmed();
        if (!value.isEmpty())
            line += label + value;
    }
    return line;
}

TListMapVariant TCiaDao::GET_PROD_DATOS_CIA(int VCIA, QImage* LOGO, QImage* CBB)
{
    IBQ.setSQL("SELECT * FROM EMPRESA WHERE CIA=:VCIA");
    IBQ.bind("VCIA", VCIA);
    IBQ.open();
    TListMapVariant rows = TIBQ_CONV::IBQTOLIST_VARIANT(IBQ);
    IBQ.close();
    if (rows.isEmpty())
        return rows;
    TMapVariant& row = rows.first();
    if (LOGO)
        LOGO->loadFromData(row.value("LOGO_CIA").toByteArray());
    if (CBB)
        CBB->loadFromData(row.value("CBB").toByteArray());
    row.insert("DATOS_DIR", addressLine(row));
    row.remove("LOGO_CIA");
    row.remove("CBB");
    return rows;
}

TListMapVariant TCiaDao::GET_ALL_CIAS(TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM EMPRESA ORDER BY CIA");
    q.open();
    return TIBQ_CONV::IBQTOLIST_VARIANT(q);
}
