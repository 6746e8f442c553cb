#pragma once
#include "finance/records/TPAGOS.h"
#include "platform/db/Query.h"
#include "sales/data/DocumentCancellation.h"
#include "sales/data/ExitFolioLines.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/data/SaleHeaderSetters.h"
#include "sales/data/SaleLineWriter.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/SaleLoader.h"
#include "sales/data/SaleStockExits.h"
#include "sales/data/SalesQueries.h"
#include "sales/data/StoredSaleCorrections.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/ProductRemovalCode.h"
#include "sales/rules/SaleSave.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QVariant>
#include <memory>

class TCON_DB;
class TEXTRADATABEAN;
struct TDATA_GEN;

// The sales data access: turns a document's header and lines into rows and reads them back.
// Every operation that takes a connection works in its transaction and commits nothing, but
// SAVE_VENTA. Its operations live in the classes it is made of, one job each: the save, the
// line and stock writers, the loaders, the exit-folio lines and their pricing, the corrections of
// stored documents, the header setters and the report queries.
class TVENTAD : public SaleSave,
                public SaleLineWriter,
                public SaleStockExits,
                public SaleLoader,
                public SaleLinesLoader,
                public ExitFolioLines,
                public ExitFolioPricing,
                public StoredSaleCorrections,
                public SaleHeaderSetters,
                public SalesQueries,
                public DocumentCancellation {
public:
    TVENTAD() = default;
    TVENTAD(const TVENTAD&) = delete;
    TVENTAD& operator=(const TVENTAD&) = delete;

    // Creates the three working queries on the database and transaction.
    void INIT_VENTA(db::Database* DB, db::Transaction* TR);
    // Frees IBQV and IBQVG (IBQ lives as long as the data access).
    void FREE_OBJ();

    std::unique_ptr<db::Query> IBQV;
    std::unique_ptr<db::Query> IBQVG;
    std::unique_ptr<db::Query> IBQ;
    int VARGEN = -1;  // brand left out of the sales queries; -1 none
    int VCLAS = -1;   // the only classification the sales queries keep; -1 all

    // The document's header row, CFDI extra data, collected payments, charge and receivable.
    // A failure is raised as it came, the step's label and "E1:TVENTAD.INSERT_GRAL_FAC=" put in
    // its trail (the error log's words, not the user's).
    static QString INSERT_GRAL_FAC(const TVENTAGRAL& VENTA, TCON_DB& CON_DB);
    // The VENTA row alone.
    static void INSERT_ONLY_DATA_VENTA_GRAL(const TVENTAGRAL& VENTA, TCON_DB& CON_DB);
    static void INSERT_XDATAVENTA(const TEXTRADATABEAN& XDATABEAN, TCON_DB& CON_DB);

    // One PAGOS row; an invalid collection date (but for money received: the movement's day,
    // ReceivedMoney::collectionDate) and a null cut number are stored as null.
    static void INS_PAGO(int VCIA, int VTIPO_DOC, int VFOLIO, int VTIPO_PAGO, int VID_BANCO, const QDateTime& VFECHA,
                         const QDate& VFECHA_COB, const QString& VNO_CHEQUE, const QString& VREF, const QString& VSERIE,
                         const QString& VPV, double VIMPORTE, int VTIPO_MOV, const QVariant& VNC, const QVariant& VALM,
                         TCON_DB& CONN);
    // One PAGOS row from a payment, collected on the payment's date, with its exchange rate and
    // the document that paid it.
    static void INS_PAGO_FROM_BEAN(const TPAGOS& PAGOSB, TCON_DB& CONN);
    // Links the payments of the bean's document, warehouse and payment date that no document
    // paid yet to the paying document VFOLIO_PAGO, VSERIE_FOLIO_PAGO.
    static void update_pago_folio_pagos(const TPAGOS& VPAGOS, TCON_DB& VCONN);
    static void INS_CARTERA(int VCIA, int VTIPO_DOC, int VFOLIO, int VCLIENTE, int VHABILI, int VTIPO_PAGO,
                            int VTIPO_FAC, const QDateTime& VFECHA, const QDateTime& VFECHA_VCTO,
                            const QString& VORIGEN, const QString& VSERIE, double VIMPORTE, double VPAGADO,
                            const QVariant& VALM, TCON_DB& CONN);

    // The document withholds what its lines withhold, each on its own bases (VBASE_RET_ISR,
    // VBASE_RET_IVA: LineRetentions): each retained total above 0 becomes its lines' amounts
    // added, the income tax at vporcISR, and its base their bases added.
    static void TOTALES_RETENIDOS(TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V);
    // The retained income tax and VAT rows of every line with a base above 0, each on the line's
    // own base, its amount the line's share (LineRetentions::amounts), so that the lines add up to
    // TOTALES_RETENIDOS; nothing for a tax whose total is not above 0.
    static void SAVE_IMPUESTOS_RETENIDOS(const TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V,
                                         TCON_DB& CON_DB);

    // Cancels a ticket as DocumentCancellation does and, on "OK", records in the same
    // transaction the layer work that gives the ticket's cost layers back; once the caller
    // commits, the layer poster (or the start-up and minute pass) posts it.
    static QString CANCELAR_TICKET(const TDATA_GEN& DATOS, TCON_DB& CONN);

    // The report queries that run on the object's own query IBQ (INIT_VENTA first), with the
    // brand and classification filters VARGEN and VCLAS.
    db::Query& GET_VENTAS_CONTA(const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA);
    db::Query& GET_VENTAS_CONTA_WITH_DATA_FOLIO(const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA);
    // The supervisor's code that allows removing a product from a sale (ProductRemovalCode).
    static bool isCorrectCodeAllowDelProd(const QString& code, TCON_DB& VCONN)
    {
        return ProductRemovalCode::isCorrect(code, VCONN);
    }
    static QString getCodePermisoDelProducto(TCON_DB& VCONN) { return ProductRemovalCode::stored(VCONN); }
};
