#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

class TCON_DB;
class TMATERIA;

// The lines of an exit folio (SAL_PROD) while a sale, quotation or warehouse exit is entered, on
// the caller's connection; nothing is committed. A line is addressed by company, folio, product,
// line number (ID_CAJA and FECHA), unit and barcode.
class ExitFolioLines {
public:
    struct Line {
        int cia = 0;
        int folio = 0;
        QString producto;
        int idCaja = 0;
        int fecha = 0;
        int unidad = 0;
        QString cb;
    };

    // One line numbered vpartida (callers take GET_MAX_CTRL_SAL_VENTA + 1) of vcanti units of
    // the product at price list vtipoprecio (0 first, 1 second, 2 third; others price 0), with
    // the product's promotion discount when its promotion applies.
    static void ins_DETALLE_PREVENTA(qint16 VCIA, TCON_DB& VCONN, const QDateTime& VFECHAHRA, int vfol, int vpartida,
                                     double vcanti, int vtipoprecio, const TMATERIA& MATERIA_);
    // The highest line number of the company's exit folio; 0 when it has no lines.
    static int GET_MAX_CTRL_SAL_VENTA(int VCIA, int FOL_SAL, TCON_DB& CONN);
    // Copies every line of one exit folio to another, pending (VENTA 0), with every column (the
    // document line a line was copied from included); and their descriptions.
    static void DO_COPY_SAL_VENTA(int VCIA, int VFOL_SAL_ORIGINAL, int VFOL_NUEVO, TCON_DB& CONN);
    static void DO_COPY_SAL_VENTA_DETALLE(int VCIA, int VFOL_SAL_ORIGINAL, int VFOL_NUEVO, TCON_DB& CONN);
    // One pending line per line of a stored document (FAC_DET), numbered as it and marked to keep
    // the quantity, prices and discount the document was stored with (PRECIO_FIJO) and naming the
    // document line it copies (DOC_TIPO, DOC_SERIE, DOC_FOLIO, DOC_CTRL), whose taxes a save gives
    // it, with its text; the line numbered VCTRL_FUERA stays out (-1: none). With VSIN_NOMBRE a
    // text that begins with its product's name (an invoice of tickets keeps the name there) is
    // copied without it, since the new line goes by that name already. The number of lines written (0
    // for a document stored without product lines).
    static int COPY_DOC_LINES(int VCIA, int VTIPO_DOC, const QString& VSERIE, int VFOLIO, int VFOL_NUEVO,
                              int VCTRL_FUERA, bool VSIN_NOMBRE, TCON_DB& CONN);
    // Leaves the lines of the exit folio copied from the document line VDOC_CTRL (of the document
    // COPY_DOC_LINES copied) at VCANTIDAD; at 0 or less, they and their texts go.
    static void leaveCopiedQuantity(int VCIA, int VFOL, int VDOC_CTRL, double VCANTIDAD, TCON_DB& CONN);
    // Rewrites the company of every line of the exit folio of company VCIA as VCIA_RUN (the run's
    // company), touching all of them.
    static void UPDATE_ALL_ITEMS_SALIDA_VENTA(int VCIA, int VFOL, int VCIA_RUN, TCON_DB& CONN);
    // Replaces the product of one line by MATER at its first price list: P_VENTA without VAT,
    // PRECIOV with taxes, as every other writer of these lines stores them.
    static void UPDATE_ITEM_SAL_ALMACEN(const Line& line, const TMATERIA& MATER, TCON_DB& CONN);
    static void DEL_ITEM_SAL_ALMACEN(const Line& line, TCON_DB& CONN);
    // The pending lines of the company's exit folio whose ids (ID_SAL_PROD) are given, in that
    // order; an id of no pending line of that folio (one sold meanwhile) gives none.
    static QList<Line> linesWithIds(int VCIA, int VFOL, const QList<int>& ids, TCON_DB& CONN);
    // Deletes every line of the exit folio with barcode VCB (the voucher commission before a save).
    static void DEL_COM_VALES(int VCIA, int VFOL, const QString& VCB, TCON_DB& VCONN);
};
