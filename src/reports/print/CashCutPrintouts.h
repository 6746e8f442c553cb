#pragma once
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"
#include <QList>
#include <QStringList>
#include <map>
#include "sales/records/TVENTADETAILBEAN.h"

class TCON_DB;
namespace rpt {
class StringsBand;
}

// The printouts of a cash cut, letter portrait. Each reads DATOS.CONN, VCIA and NUM_CC (the
// cut) and takes its data from the cut's data access (TCOR_CAJADAO).
class CashCutForm : public ReportForm {
public:
    rpt::Report& report() const { return *component(); }

protected:
    CashCutForm(const QString& name, const QString& title);
    // Title band with the heading of a cut: "CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:", the
    // print time, and "Pag." on every page when paged.
    rpt::Band& heading(bool paged);
    // The cut's number, its date and point of sale (when its row is there) and the print time.
    void fillHeading(const TDATA_GEN& DATOS);
    // "FECHA CORTE:" and "PUNTO VENTA:" from the cut's row, when it has exactly one.
    void fillCutRow(int cut, int company, TCON_DB& conn);
    static TCON_DB& connectionOf(const TDATA_GEN& DATOS);

    // A band printed once per row of `rows`, its labels at `columns` (x, width; a negative width
    // aligns right) filled from that row's texts.
    struct Column {
        double x, width;
    };
    rpt::StringsBand& itemBand(const QString& name, double height, const QList<Column>& columns);
    void setRows(const QString& band, const QList<QStringList>& rows);
    // A fixed caption on a band.
    rpt::Label* caption(rpt::Band& band, const QString& name, const QRectF& rect, const QString& text = {},
                        bool bold = false);

    static QString money(double value);   // "###,###,###.00"
    static QString money2(double value);  // rounded to cents, "###,###,##0.00"

private:
    std::map<QString, QList<QStringList>> rows_;
};

// "CORTE CAJA CONTABLE": tax buckets, totals and listings of a cut (PARAMS_R "NC"), or the tax
// buckets of one day (FEC_INI, brand VARGEN left out). PARAMS_R "FECHA_CC" is required;
// PARAMS_S "VENTA_PROMEDIO" shows the sales count and average, "CANTIDAD_PROMEDIO" the products.
class TFCOR_CAJA_CONTA : public CashCutForm {
public:
    TFCOR_CAJA_CONTA();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    QList<TVENTADETAILBEAN> VENTASINCCWITHDEV;  // the returned lines of the cut's tickets

private:
    void build();
    void returnedLines(const TDATA_GEN& DATOS);
};

// "CORTE DE CAJA" by payment type of one cut (NUM_CC) or a list of cuts (NUMEROS_CORTE):
// cash-sale payments beside credit sales, then payments of credit sales.
class TFQRCC_GLOBAL : public CashCutForm {
public:
    TFQRCC_GLOBAL();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The payments of a cut with their receivable, grouped by sale kind and payment type; the
// cut printout of the generation screen (TQRCOR_CAJA) groups them by the receivable's kind
// first as well.
class TFQRCC_DETAIL : public CashCutForm {
public:
    TFQRCC_DETAIL();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

protected:
    TFQRCC_DETAIL(const QString& name, const QString& title, bool byCutKind);

    db::Query query_;
    rpt::QuerySource source_{query_};

private:
    QString outer_, inner_;
};

// "CORTE DE CAJA DETALLE": the lines of the cut's documents, by sale kind, payment and document.
class TFQRCC_DETAIL_DETAIL : public CashCutForm {
public:
    TFQRCC_DETAIL_DETAIL();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    db::Query query_;
    rpt::QuerySource source_{query_};
    QString kind_, payment_;
};

// "REPORTE Z": products sold in the cut by classification.
class TQRCORTEZ : public CashCutForm {
public:
    TQRCORTEZ();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    db::Query query_;
    rpt::QuerySource source_{query_};
    QString class_;
};

// The cut printout of the generation screen; its heading numbers the cut by its place among
// the cuts of the dates given.
class TQRCOR_CAJA : public TFQRCC_DETAIL {
public:
    TQRCOR_CAJA();
    // "CORTE NO." = the 1-based place of cut VFOL among the cuts after FI and before FF + 1 day
    // (dates "dd/mm/yyyy"), in date order; the print time.
    void PRINT_FOL(int VFOL, const QString& FI, const QString& FF, TCON_DB& vconn);
    // "CONSULTA DEL" from "AL" to, as the caller dates the cut.
    void setPeriod(const QString& from, const QString& to);
    // The cut's payments, and its date and point of sale in the heading.
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};
