#pragma once
#include "cfdi/records/TCFDI_RELBEAN.h"
#include <QString>
#include <memory>

class TCON_DB;
namespace db {
class Query;
}

// The related CFDI of one document as its editor keeps them, on the editor's own connection:
// keyed by the exit folio while a sale is entered, or by the saved document's key when the exit
// folio is -1. Every add and remove is committed at once.
class RelatedCfdiEditing {
public:
    explicit RelatedCfdiEditing(TCON_DB& conn);
    ~RelatedCfdiEditing();

    void SET_FOL_SAL(int folSal) { FOL_SAL = folSal; }
    int GET_FOL_SAL() const { return FOL_SAL; }
    // The document's own exit folio, written with relations made by document key.
    int FOL_SALIDA_VENTA = 0;

    // Lists the relations (by exit folio when one is set, else by the four values, which are
    // kept as the document key) and returns the list, open.
    db::Query& FIND_DATOS(int cia, int td, int folio, const QString& serie);
    // Relates the stamped CFDI of the UUID, commits and lists again. Returns the row written.
    TCFDI_RELBEAN add(const QString& uuid);
    // Removes the relation of the UUID made under the exit folio, commits and lists again.
    void remove(const QString& uuidRel, int folSal);
    db::Query* list() const { return IBQ.get(); }

private:
    TCON_DB& VCONN;
    std::unique_ptr<db::Query> IBQ;
    int FOL_SAL = -1;
    int CIA_DOC = 0;
    int TD_DOC = 0;
    int FOLIO_DOC = 0;
    QString SERIE_DOC;
};
