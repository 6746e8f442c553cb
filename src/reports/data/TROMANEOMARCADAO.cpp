/*
 * Runs the two ROMANEO_MARCA selects on a query the caller owns and leaves it open for reading.
 */
#include "reports/data/TROMANEOMARCADAO.h"
#include "core/base/TCON_DB.h"

void TROMANEOMARCADAO::GET_ALL_ROMNEOMARCAS(db::Query& query)
{
    query.close();
    query.setSQL("SELECT * FROM ROMANEO_MARCA ORDER BY ID_MARCA");
    query.open();
}

void TROMANEOMARCADAO::GET_ROMNEOMARCA_BY_ID(int VIDMARCA, db::Query& query, TCON_DB& conn)
{
    conn.SET_PROPERTIES(query);
    query.close();
    query.setSQL("SELECT * FROM ROMANEO_MARCA WHERE ID_MARCA = :VIDMARCA ");
    // An identifier without a row leaves the query open and empty.
    query.bind("VIDMARCA", VIDMARCA);
    query.open();
}
