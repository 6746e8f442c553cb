#include "cfdi/data/LayoutComputedValues.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "core/data/TMONEDADAO.h"
#include "finance/data/TCTAXPAG.h"
#include "platform/base/AppError.h"
#include "sales/records/TVENTA_.h"

LayoutComputedValues::LayoutComputedValues(const TVENTA_& venta, const TMapString& vars, TCON_DB& conn)
        : venta_(venta), vars_(vars), conn_(conn)
{
}

QString LayoutComputedValues::value(const QString& name) const
{
    const TVENTAGRAL& v = venta_.VENTAG;
    if (name == "GET_TIPOCOMPROBANTE")
        return documentKind();
    if (name == "GET_FORMAPAGO")
        return v.VFORMA_PAGO;
    if (name == "GET_LUGARDEEXPE")
        return TCFDI3_3_CAT::GET_LUGAR_EXPEDICION(v, conn_);
    if (name == "GET_FOLIO")
        return folio();
    if (name == "GET_FECHA_CFD")
        return v.VFEHAMOV.isValid() ? sysfmt::fromDateTime(v.VFEHAMOV) : QString();
    if (name == "GET_SUBTOTAL")
        return TCONVERS_::FLOATTOSTR_(v.vdescuento + v.vSUBTOTAL - (v.VDESGLOSAR_IEPS ? v.VTOT_IEPS : 0));
    if (name == "GET_CON_DE_PAGO")
        return paymentTerms();
    if (name == "GET_FOL_FISC_ORIG")
        return vars_.value("FOLIOFISCALORIG");
    if (name == "GET_SERIEFOLFISCORIG")
        return vars_.value("SERIEFOLIOFISCALORIG");
    if (name == "GET_FECHAFOLFISORIG")
        return vars_.value("FECHAFOLIOFISCALORIG");
    if (name == "GET_MONTOFOLFISCORIG")
        return vars_.value("MONTOFOLIOFISCALORIG");
    if (name == "GET_MONEDA")
        return currency(v.VMONEDA, conn_);
    if (name == "GET_TIPOCAMBIO")
        return exchangeRate(v.VMONEDA, v.VFEHAMOV.date(), conn_);
    if (name == "GET_DESCUENTO")
        return v.vdescuento > 0 ? TCONVERS_::FLOATTOSTR_(v.vdescuento) : QString();
    return QString();
}

QString LayoutComputedValues::tipoDeComprobante(int tipoDoc)
{
    switch (tipoDoc) {
    case 1:
    case 4:  // an advance is an income CFDI
    case 7:
        return "I";
    case 3:
        return "E";
    case 6:
        return "T";
    case 10:
        return "P";
    default:
        return {};
    }
}

QString LayoutComputedValues::documentKind() const
{
    const QString kind = tipoDeComprobante(venta_.VENTAG.vtipo_doc);
    if (kind.isEmpty())
        throw AppError("Error NO EXISTE TIPO DE DOCUMENTO ...");
    return kind;
}

// The CFDI folio the builder assigned; without one, the next credit-note or payment-document
// number (the counter is read, not moved). Any other document must have its folio assigned.
QString LayoutComputedValues::folio() const
{
    if (vars_.contains("FOL_CFDI_ASSIG")) {
        const QString assigned = vars_.value("FOL_CFDI_ASSIG");
        if (assigned.trimmed().isEmpty())
            throw AppError("Error FOLIO CFDI ASIGANDO CON ERROR");
        return assigned;
    }
    switch (venta_.VENTAG.vtipo_doc) {
    case 3:
        return QString::number(TUTILS_DB::GET_FOLIO("Z", 0, conn_) + 1);
    case 10:
        return QString::number(TUTILS_DB::GET_FOLIO("X", 0, conn_) + 1);
    default:
        throw AppError("Error No deberia de obtener un folio distinto");
    }
}

QString LayoutComputedValues::paymentTerms() const
{
    const TVENTAGRAL& v = venta_.VENTAG;
    if (!v.VDESC_LIM_CRED.isEmpty())
        return v.VDESC_LIM_CRED;
    if (v.VID_CRED_O_CONTADO == 0)
        return "CONTADO";
    if (v.VID_CRED_O_CONTADO == 1)
        return "CREDITO";
    return QString();
}

QString LayoutComputedValues::currency(int moneda, TCON_DB& conn)
{
    TMONEDADAO row;
    row.GET_DATOS_MONEDA(moneda, conn);
    return row.VID_MONEDA == -1 ? QString() : row.VID_MON_SAT;
}

QString LayoutComputedValues::exchangeRate(int moneda, const QDate& day, TCON_DB& conn)
{
    if (moneda == 0)
        return QString();
    const double rate = TCTAXPAG(conn).GET_TC(day, moneda);
    return rate == -1 ? QString() : TCONVERS_::FLOATTOSTR_(rate);
}
