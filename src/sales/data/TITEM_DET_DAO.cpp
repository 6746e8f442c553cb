/*
 * Stores the free descriptions of lines in two tables: FAC_DET_SAL_ALM for lines of an exit folio
 * and FAC_DET_DESC for lines of an issued document. Each table has a key condition and a bind
 * function that are used together, so its statements address a line in the same way. All methods
 * are static, take key and text from one bean and run a query of their own on the caller's
 * connection.
 */
#include "sales/data/TITEM_DET_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"

namespace {

// The parameter names here must match those in bindExitLine, which INSERT also uses for its
// values.
constexpr const char* EXIT_LINE = "CIA=:VCIA AND FOL_SAL_ALM=:VFOL_SAL_ALM AND ID_CAJA=:VID_CAJA";
// A document line needs five values, since a folio is told apart by its kind and series too;
// bindDocumentLine supplies them.
constexpr const char* DOCUMENT_LINE = "CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO "
                                      "AND CTRL=:VCTRL";

void bindExitLine(db::Query& q, const TITEM_DET_BEAN& b)
{
    q.bind("VCIA", b.VCIA).bind("VFOL_SAL_ALM", b.VFOL_SAL_ALM).bind("VID_CAJA", b.VID_CAJA);
}

void bindDocumentLine(db::Query& q, const TITEM_DET_BEAN& b)
{
    q.bind("VCIA", b.VCIA).bind("VTIPO_DOC", b.VTIPO_DOC).bind("VSERIE", b.VSERIE).bind("VFOLIO", b.VFOLIO);
    q.bind("VCTRL", b.VCTRL);
}

}  // namespace

void TITEM_DET_DAO::INSERT(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_DET_SAL_ALM (CIA,FOL_SAL_ALM,ID_CAJA,DESC_DET) "
             "VALUES (:VCIA,:VFOL_SAL_ALM,:VID_CAJA,:VDESC_DET)");
    bindExitLine(q, ITEM_DET);
    q.bind("VDESC_DET", ITEM_DET.VDESC_ITEM);
    q.exec();
}

// Changes an existing description only: when the line has no row, nothing is written and no row is
// created, so a first description has to go through INSERT.
void TITEM_DET_DAO::UPDATE_SAL_ALM(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL(QString("UPDATE FAC_DET_SAL_ALM SET DESC_DET=:VDESC_DET WHERE ") + EXIT_LINE);
    bindExitLine(q, ITEM_DET);
    q.bind("VDESC_DET", ITEM_DET.VDESC_ITEM);
    q.exec();
}

void TITEM_DET_DAO::DELETE_SAL_ALM(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL(QString("DELETE FROM FAC_DET_SAL_ALM WHERE ") + EXIT_LINE);
    bindExitLine(q, ITEM_DET);
    q.exec();
}

TListMapString TITEM_DET_DAO::SELECT_ITEM_DET_FROM_SAL_ALM(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT * FROM FAC_DET_SAL_ALM WHERE ") + EXIT_LINE);
    bindExitLine(q, ITEM_DET);
    q.open();
    // The rows are copied into a list because the query is local and ends with the method; a line
    // without a description gives no rows.
    return TIBQ_CONV::IBQTOLIST(q);
}

void TITEM_DET_FAC_DAO::INSERT(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_DET_DESC (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,DESC_DET,FOL_SAL_ALM) "
             "VALUES (:VCIA,:VTIPO_DOC,:VSERIE,:VFOLIO,:VCTRL,:VDESC_DET,:VFOL_SAL_ALM)");
    bindDocumentLine(q, ITEM_DET);
    // The exit folio is bound separately because it is stored as data and is not part of the
    // document line's key.
    q.bind("VDESC_DET", ITEM_DET.VDESC_ITEM.trimmed()).bind("VFOL_SAL_ALM", ITEM_DET.VFOL_SAL_ALM);
    q.exec();
}

void TITEM_DET_FAC_DAO::INSERT_DET_FROM_COPY_TICKET(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN)
{
    // Lines without text get no row at all, so SELECT_ITEM_DET_ finds nothing for them.
    if (!ITEM_DET.VDESC_ITEM.isEmpty())
        INSERT(ITEM_DET, CONN);
}

TListMapString TITEM_DET_FAC_DAO::SELECT_ITEM_DET_(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT * FROM FAC_DET_DESC WHERE ") + DOCUMENT_LINE);
    bindDocumentLine(q, ITEM_DET);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}
