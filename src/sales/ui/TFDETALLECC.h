#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"

class QTableView;
class TCON_DB;
class TGridModel;

// The payments of a cash cut one by one ("DETALLE CORTE"), every column of the listing; a
// double click opens the document behind a row.
class TFDETALLECC : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFDETALLECC(QWidget* parent = nullptr);

    // The payments of cut VFOL (0: the open payments of point of sale VPV) in selection VTIPO
    // (1 cash sales, 2 credit sales, 3 payments of credit sales).
    void GET_DETALLE_CC(TCON_DB& VCONN, int VCIA, int VFOL, int VTIPO, const QString& VALM,
                        const QString& VPV = QString());
    // Opens the document of a row in the document window.
    void openDocument(int row);

    QTableView* DBGRID;
    TGridModel* rows() const { return rows_; }

private:
    db::Query IBQ;
    TGridModel* rows_;
};
