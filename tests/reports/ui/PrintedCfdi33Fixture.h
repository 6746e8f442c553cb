// The fixture of the printed CFDI 3.3 forms on letter paper: a company, a customer with a note, a
// sale with its stored 3.3 document, the SAT catalogs and the helpers that read what is printed.
#pragma once
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRFAC_CFDI_3_3.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/ui/PrintedCfdiFixture.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cfdi33_print {

// Written both in the stamp inside the XML and in the UUID column of the stored row, so the two
// agree.
inline const QString kUuid = "6D1A7E52-1B3C-4D5E-8F90-A1B2C3D4E5F6";
// Of the widest letter, so that its lines of counted characters would pass the paper's edge.
inline const QString kSeal = QString("W").repeated(336) + "Zx9Ab3Cd";
// SetUp stores it as a system parameter, where the forms can look it up.
inline const QString kUrl = "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx";

// Builds one transferred tax on a fixed base of 1000.00. The amount is not calculated, so the
// caller must pass one that fits the rate: 0.160000 goes with 160.00.
inline QString tax(const QString& impuesto, const QString& rate, const QString& amount)
{
    return "<cfdi:Traslado Base=\"1000.00\" Impuesto=\"" + impuesto + "\" TipoFactor=\"Tasa\" TasaOCuota=\"" + rate
           + "\" Importe=\"" + amount + "\"/>";
}

// The pieces of a 3.3 document, which a test changes before calling xml(). They are joined as they
// stand, without escaping, so a value containing an ampersand or a quote must already be written
// as XML.
struct Invoice33 {
    QString receiver = "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"CLIENTE UNO\" UsoCFDI=\"G03\"/>";
    // Two taxes on the first concept, so that its tax row has more than one to show.
    QString conceptTaxes = "<cfdi:Impuestos><cfdi:Traslados>" + tax("002", "0.160000", "160.00")
                           + tax("003", "0.265000", "265.00") + "</cfdi:Traslados></cfdi:Impuestos>";
    QString documentTaxes = "<cfdi:Impuestos TotalImpuestosTrasladados=\"160.00\"><cfdi:Traslados>"
                            "<cfdi:Traslado Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
                            "Importe=\"160.00\"/></cfdi:Traslados></cfdi:Impuestos>";
    // A whole element; an empty string leaves the relations out of the document.
    QString related = "<cfdi:CfdiRelacionados TipoRelacion=\"04\"><cfdi:CfdiRelacionado UUID=\"REL-1\"/>"
                      "<cfdi:CfdiRelacionado UUID=\"REL-2\"/><cfdi:CfdiRelacionado UUID=\"REL-3\"/>"
                      "</cfdi:CfdiRelacionados>";
    // Attributes of the root element. Series and folio match the sale of SetUp, and the total is
    // the subtotal plus the tax of the document, 1000.00 + 160.00 = 1160.00.
    QString head = "Serie=\"A\" Folio=\"126\" TipoDeComprobante=\"I\" SubTotal=\"1000.00\" Total=\"1160.00\"";
    QString fecha = "2019-05-10T10:20:30";
    QString body;        // replaces the concepts and taxes when set
    QString complement;  // before the stamp

    // Joins the pieces in the order the SAT schema asks for: relations, issuer, receiver,
    // concepts, taxes and complement. When the body is set, conceptTaxes and documentTaxes are not
    // used, so the body must bring its own.
    QString xml() const
    {
        // The payments prefix is declared at the root even for an ordinary invoice, so that a
        // complement can use it without declaring it again.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
               "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" "
               "Version=\"3.3\" Fecha=\""
               + fecha + "\" Sello=\"" + kSeal
               + "\" FormaPago=\"99\" NoCertificado=\"30001000000300023708\" Moneda=\"MXN\" "
                 "MetodoPago=\"PPD\" LugarExpedicion=\"64000\" "
               + head + ">" + related
               + "<cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" RegimenFiscal=\"601\"/>" + receiver
               + (body.isEmpty()
                      ? "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"31161500\" NoIdentificacion=\"TOR-1\" "
                        "Cantidad=\"2.5\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"TORNILLO\" "
                        "ValorUnitario=\"400.00\" Importe=\"1000.00\">"
                            + conceptTaxes
                            + "</cfdi:Concepto><cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" "
                              "ClaveUnidad=\"E48\" Unidad=\"Servicio\" Descripcion=\"ASESORIA\" ValorUnitario=\"0\" "
                              "Importe=\"0\"/></cfdi:Conceptos>"
                            + documentTaxes
                      : body)
               + "<cfdi:Complemento>" + complement + "<tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"" + kUuid
               + "\" FechaTimbrado=\"2019-05-10T10:25:00\" RfcProvCertif=\"SPR190613I52\" SelloCFD=\"" + kSeal
               + "\" NoCertificadoSAT=\"30001000000300023708\" SelloSAT=\"" + QString("S").repeated(344)
               + "\"/></cfdi:Complemento></cfdi:Comprobante>";
    }
};

// Payment document P-8 of two payments: the first with an operation and an ordering account and two
// paid documents, the second with a beneficiary account only.
inline Invoice33 payment()
{
    // A template with the identifier and the folio open. Each arg() call returns a new text and
    // leaves this one intact for the next document. The balances agree: 1160.00 less 580.00 paid
    // leaves 580.00.
    const QString related = "<pago10:DoctoRelacionado IdDocumento=\"%1\" Serie=\"A\" Folio=\"%2\" MonedaDR=\"MXN\" "
                            "TipoCambioDR=\"1\" MetodoDePagoDR=\"PPD\" NumParcialidad=\"1\" ImpSaldoAnt=\"1160.00\" "
                            "ImpPagado=\"580.00\" ImpSaldoInsoluto=\"580.00\"/>";
    Invoice33 d;
    // A payment document carries no amounts of its own, so both totals are 0; the money is in the
    // complement. Receiver, relations and date stay those of Invoice33.
    d.head = "Serie=\"P\" Folio=\"8\" TipoDeComprobante=\"P\" SubTotal=\"0\" Total=\"0\"";
    d.body = "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" ClaveUnidad=\"ACT\" "
             "Descripcion=\"Pago\" ValorUnitario=\"0\" Importe=\"0\"/></cfdi:Conceptos>";
    // The first payment of 1160.00 covers its two documents of 580.00 each.
    d.complement = "<pago10:Pagos Version=\"1.0\"><pago10:Pago FechaPago=\"2019-05-11T12:00:00\" "
                   "FormaDePagoP=\"03\" MonedaP=\"MXN\" Monto=\"1160.00\" NumOperacion=\"OP-1\" CtaOrdenante=\"111\">"
                   + related.arg("DOC-A", "120") + related.arg("DOC-B", "121")
                   + "</pago10:Pago><pago10:Pago FechaPago=\"2019-05-12T12:00:00\" FormaDePagoP=\"01\" MonedaP=\"MXN\" "
                     "Monto=\"100.00\" CtaBeneficiario=\"999\">"
                   + related.arg("DOC-C", "122") + "</pago10:Pago></pago10:Pagos>";
    return d;
}

// Prepares sale A-126 with its document and leaves the print data pointing at it. A test that
// prints another document adds the sale, stores its XML and changes the series, folio and kind in
// the print data.
class PrintedCfdi33Test : public PrintedCfdiFixture {
protected:
    void SetUp() override
    {
        // Registered under their names so that code knowing a form by its text name can create it.
        ReportClasses::registerClass("TFQRFAC_CFDI_3_3", [] { return std::make_unique<TFQRFAC_CFDI_3_3>(); });
        ReportClasses::registerClass("TFQRFAC_CFDI_3_3_V2", [] { return std::make_unique<TFQRFAC_CFDI_3_3_V2>(); });
        // Must come before the first exec(), which writes to the database path set here.
        openDatabases("printed_cfdi33");
        ASSERT_TRUE(QDir(dir.path()).mkpath("compartidos/CFDI"));
        // The shared path and the CFDI folder are joined as text, hence the closing slashes;
        // together they give the folder just created.
        settings = {{"PATH_COMPARTIDOS", dir.path() + "/compartidos/"},
                    {"DIR_CFDI", "CFDI/"},
                    {"PATH_APP", dir.path() + "/"},
                    {"NOM_SYS", "REFACCIONES DEMO"}};
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('URL_VERIFICAION_CFDI', 'ALL_MODULS', :U)",
             {{"U", kUrl}});
        // The sale uses currency 0, and its SAT key MXN is the one written in the XML.
        exec("UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, SIMBOLO, DESC_1, DESC_2, ID_MON_SAT) "
             "VALUES (0, 'PESO', '$', 'PESOS', 'M.N.', 'MXN') MATCHING (ID_MONEDA)");
        exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, DIRECCION, COLONIA, OBS_CLI) VALUES "
             "(1, 7, 'CLIENTE UNO', 'AV. REFORMA 100', 'CENTRO', 'ENTREGAR EN ANDEN 3')");
        addSale(1, "A", 126, 7);
        store(1, "A", 126, Invoice33().xml());

        // Opened after the rows above are committed, so its first read finds them.
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        datos.VCIA = 1;
        datos.TIPO_DOC = 1;
        datos.SERIE = "A";
        datos.FOL = 126;
        datos.VERSION = "3.3";
        datos.USO_CFDI = "G03";
        datos.CONN = conn.get();
        datos.PARAMS_S = &settings;
    }
    // The date is the one Invoice33 carries by default, and the customer must match a row in
    // CLIENTES if its details are to print.
    void addSale(int kind, const QString& serie, int folio, int customer)
    {
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, FORMA_PAGO, DIAS_CRED, ID_MONEDA, CLIENTE, "
             "CONTACTO_CLIENTE) VALUES (1, :K, :S, :F, '2019-05-10 10:20:30', 0, 0, 0, :C, 'LIC. RAMOS')",
             {{"K", kind}, {"S", serie}, {"F", folio}, {"C", customer}});
    }
    // The document being replaced is found by kind and folio; the series plays no part, so two
    // series with the same folio and kind cannot be stored side by side.
    void store(int kind, const QString& serie, int folio, const QString& xml)
    {
        storeStamped(kind, serie, folio, xml, kUuid);
    }
    // Hides the base template to give it a default form. The call has to name the base class, or
    // it would call itself.
    template <class Form = TFQRFAC_CFDI_3_3>
    std::unique_ptr<Form> filled()
    {
        return PrintedCfdiFixture::filled<Form>();
    }
    // The name must be that of a label in the report, since the result is dereferenced directly.
    static rpt::Label& labelOf(CfdiLetterForm& form, const QString& name)
    {
        return *form.report().find<rpt::Label>(name);
    }
    // The concept line at that index as the engine prints it; returns its tax row.
    static rpt::Band& printConcept(CfdiLetterForm& form, int index)
    {
        // The cast is unchecked and relies on this band being a StringsBand in the form passed in.
        auto& line = static_cast<rpt::StringsBand&>(*form.report().findBand("QRSB_DET_CD"));
        bool print = true;
        // The index is set before the handler runs, so that the handler works on the wanted
        // concept. The form has to be filled beforehand, and the handler's answer about printing
        // is dropped.
        line.setIndex(index);
        line.beforePrint(line, print);
        return *line.child();
    }
};

}  // namespace cfdi33_print
