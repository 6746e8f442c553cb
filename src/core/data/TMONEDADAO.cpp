/*
 * Loads one MONEDA row, found by its own id or by its SAT code, into the object's public fields.
 * Both lookups go through read, which opens the query on the given connection and hands it to
 * SET_IBQ_TO_PROPERTIES. That step sets defaults first and then lays the row over them.
 */
#include "core/data/TMONEDADAO.h"
#include "core/base/TCON_DB.h"

void TMONEDADAO::read(const QString& where, const QVariant& key, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    // where becomes part of the SQL text, so it has to be a column name fixed in code; only the
    // key is bound.
    q.setSQL("SELECT ID_MONEDA,DESCRIPCION,VALOR,SIMBOLO,DESC_1,DESC_2,ID_MON_SAT,DESC_MON_SAT,DATO_SAT "
             "FROM MONEDA WHERE "
             + where + "=:VMON");
    q.bind("VMON", key);
    q.open();
    SET_IBQ_TO_PROPERTIES(q);
}

void TMONEDADAO::GET_DATOS_MONEDA(qint16 VID_MON, TCON_DB& CONN) { read("ID_MONEDA", VID_MON, CONN); }

void TMONEDADAO::GET_DATOS_MONEDA_BY_IDSAT(const QString& VID_MON_SAT_, TCON_DB& CONN)
{
    read("ID_MON_SAT", VID_MON_SAT_, CONN);
}

void TMONEDADAO::SET_IBQ_TO_PROPERTIES(db::Query& VIBQ)
{
    VDESC_MONEDA.clear();
    VSIMBOLO = "$";
    VDESC1 = "pesos";
    VDESC2 = "M.N.";
    // VID_MONEDA at -1 tells the caller that no row matched.
    if (VIBQ.eof()) {
        VID_MONEDA = -1;
        return;
    }
    auto text = [&](const char* column) { return VIBQ.field(column).asString().trimmed(); };
    VDESC_MONEDA = text("DESCRIPCION");
    VVALOR = VIBQ.field("VALOR").asDouble();
    VSIMBOLO = text("SIMBOLO");
    VID_MONEDA = static_cast<qint16>(VIBQ.field("ID_MONEDA").asInt());
    const std::pair<const char*, QString*> optional[] = {{"DESC_1", &VDESC1},
                                                         {"DESC_2", &VDESC2},
                                                         {"ID_MON_SAT", &VID_MON_SAT},
                                                         {"DESC_MON_SAT", &VDESC_MON_SAT},
                                                         {"DATO_SAT", &VDATO_SAT}};
    for (const auto& [column, field] : optional) {
        const QString value = text(column);
        if (!value.isEmpty())
            *field = value;
    }
}
