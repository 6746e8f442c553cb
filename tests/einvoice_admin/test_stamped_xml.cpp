#include "StampedCfdi.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/TCON_DB.h"
#include "einvoice_admin/data/TCOMPROBANTE.h"
#include "einvoice_admin/rules/TVENTASERVICES.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

class StampedXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("stamped_xml");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execCommitted(path, "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC) VALUES (1,5,'CLIENTE CINCO','CLI050505AAA')");
    }
    void add(const Cfdi& c, int indx = 0) { TVENTASERVICES::ADD_VENTA_FROM_XML(ps, *conn, c.text(), indx); }
    QString attach(const Cfdi& c, int indx = 0)
    {
        const QString message = TUTILERIAS_CFDI_4_0::LOAD_INSERT_XML_FROM_FILE(ps, *conn, c.text(), indx);
        TCON_DB::COMMIT(conn.get(), false);
        return message;
    }
    int count(const QString& table) { return readCommitted(path, "SELECT COUNT(*) FROM " + table).toInt(); }
    QVariant value(const QString& sql) { return readCommitted(path, sql); }

    TMapString ps{{"RFC_CIA", "EKU9003173C9"}, {"ID_ALMACEN", "ALM1"}, {"CN", "CAJA1"}};
    QString path;
    std::unique_ptr<TCON_DB> conn;
};

}  // namespace

TEST_F(StampedXml, AnInvoiceIsRegisteredThenAttachedOnce)
{
    const Cfdi invoice;
    QString folio, importe;
    TUTILERIAS_CFDI_4_0::getFolioYTotal4_0(invoice.text(), folio, importe);
    EXPECT_EQ(folio, "125");
    EXPECT_EQ(importe, "1160.00");

    add(invoice);
    EXPECT_EQ(value("SELECT TIPO_DOC||','||SERIE||'-'||FOLIO||','||CLIENTE||','||CAST(SUBTOTAL AS NUMERIC(18,2))||','||"
                    "CAST(IVA AS NUMERIC(18,2))||','||CAST(TOTAL AS NUMERIC(18,2))||','||FORMA_PAGO||','||FECHA||','||"
                    "STATUS FROM VENTA")
                  .toString(),
              "1,A-125,5,1000.00,160.00,1160.00,1,2024-05-01 12:34:56.0000,0");
    EXPECT_GT(value("SELECT FOLIO_SAL FROM VENTA").toInt(), 0);
    EXPECT_EQ(value("SELECT IMPORTE-PAGADO FROM CARTERA WHERE FOLIO=125").toDouble(), 1160.0);
    EXPECT_EQ(value("SELECT TIPO_CFDI||','||SERIE_FOLIO_CFDI||','||FOLIO_REMISION||','||STATUS FROM FAC_ELEC_LOGS_TIMB")
                  .toString(),
              "1,A,125,-1");

    EXPECT_EQ(attach(invoice), "PROCESO TERMINADO CON EXITO...");
    EXPECT_EQ(value("SELECT UUID||','||CAST(TOTAL AS NUMERIC(18,2))||','||STATUS||','||SERIE_CFDI||'-'||FOLIO_CFDI "
                    "FROM FAC_ELEC_DATOS")
                  .toString(),
              kUuid + ",1160.00,0,A-125");
    EXPECT_EQ(value("SELECT XML FROM FAC_ELEC_DATOS").toString(), invoice.text());
    EXPECT_EQ(value("SELECT STATUS FROM FAC_ELEC_LOGS_TIMB").toInt(), 100);
    // The administration's list shows the invoice with its stamp.
    TCOMPROBANTE list(*conn);
    TCOMPROBANTE::Filtro mayo;
    mayo.tipoDoc = 1;
    mayo.desde = QDate(2024, 5, 1);
    mayo.hasta = QDate(2024, 5, 31);
    db::Query& listed = list.CONSULTA_NOTASREMXCLI(mayo);
    EXPECT_EQ(listed.field("FOLIO").asInt(), 125);
    EXPECT_EQ(listed.field("UUID").asString().trimmed(), kUuid);

    EXPECT_EQ(attach(invoice), "EL LOG SE ENCUENTRA CON TIMBRADO EXITOSO");
    EXPECT_EQ(count("FAC_ELEC_DATOS"), 1);
}

TEST_F(StampedXml, CreditNotesCashSalesAndPaymentDocuments)
{
    Cfdi note;
    note.serie = "NC";
    note.folio = "7";
    note.tipo = "E";
    note.uuid = "11111111-1A2B-4C3D-8E9F-0A1B2C3D4E5F";
    add(note, 1);
    EXPECT_EQ(attach(note, 1), "PROCESO TERMINADO CON EXITO...");
    EXPECT_EQ(value("SELECT TIPO_DOC FROM VENTA WHERE SERIE='NC'").toInt(), 3);
    EXPECT_EQ(value("SELECT TIPO_CFDI FROM FAC_ELEC_DATOS WHERE SERIE_CFDI='NC'").toInt(), 3);

    Cfdi cash;
    cash.folio = "126";
    cash.metodo = "PUE";
    add(cash);
    EXPECT_EQ(value("SELECT FORMA_PAGO FROM VENTA WHERE FOLIO=126").toInt(), 0);
    EXPECT_EQ(value("SELECT IMPORTE-PAGADO FROM CARTERA WHERE FOLIO=126").toDouble(), 0.0);

    Cfdi payment;
    payment.serie = "P";
    payment.folio = "9";
    payment.tipo = "P";
    payment.subtotal = "0";
    payment.total = "0";
    payment.trasladados.clear();
    payment.uuid = "22222222-1A2B-4C3D-8E9F-0A1B2C3D4E5F";
    add(payment, 2);
    EXPECT_EQ(value("SELECT TIPO_DOC||','||CAST(IVA AS NUMERIC(18,2)) FROM VENTA WHERE SERIE='P'").toString(), "10,0.00");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CARTERA WHERE SERIE='P'").toInt(), 0);
    EXPECT_EQ(attach(payment, 2), "PROCESO TERMINADO CON EXITO...");

    // Another file carrying a stored UUID is not stored again.
    Cfdi copy;
    copy.folio = "127";
    copy.uuid = note.uuid;
    add(copy);
    EXPECT_EQ(attach(copy), "ESTE FOLIO YA FUE TIMBRADO EXISTOSO, NO SE PUEDE INSERTAR XML");
    EXPECT_EQ(count("FAC_ELEC_DATOS"), 2);  // the note and the payment
}

TEST_F(StampedXml, RefusedFilesWriteNothing)
{
    Cfdi foreign;
    foreign.emisor = "AAA010101AAA";
    Cfdi unknown;
    unknown.receptor = "XEXX010101000";
    Cfdi unstamped;
    unstamped.stamped = false;
    Cfdi notANumber;
    notANumber.total = "1,160.00";

    EXPECT_EQ(errorOf([&] { add(foreign); }), "Error NO COINCIDE EL RFC");
    EXPECT_EQ(errorOf([&] { attach(foreign); }), "Error NO COINCIDE EL RFC");
    EXPECT_EQ(errorOf([&] { add(unknown); }), "Error: NO SE ENOCONTRO RFC RECEPTOR:XEXX010101000");
    EXPECT_FALSE(errorOf([&] { add(notANumber); }).isEmpty());
    EXPECT_EQ(attach(Cfdi()), "NO EXISTE INTENTO DE TIBRADO ");
    add(unstamped);
    EXPECT_EQ(errorOf([&] { attach(unstamped); }), "Error: EL XML NO TIENE TIMBRE FISCAL");
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(count("VENTA"), 1);
    EXPECT_EQ(count("FAC_ELEC_DATOS"), 0);
    EXPECT_EQ(value("SELECT STATUS FROM FAC_ELEC_LOGS_TIMB").toInt(), -1);

    EXPECT_EQ(TUTILERIAS_CFDI_3_3::UNFORMAT_FECHA3_3("2023-05-01T12:34:56"), "01/05/2023 12:34:56");
}

// Files that are not a stamped CFDI of the version chosen: each refused with its reason before
// anything is written. An entity declaration is refused before any entity is expanded or any
// file named by one is read.
TEST_F(StampedXml, BadFilesAreRefusedBeforeAnythingIsWritten)
{
    const QString good = Cfdi().text();
    const QString v33 = QString(good)
                            .replace("http://www.sat.gob.mx/cfd/4", "http://www.sat.gob.mx/cfd/3")
                            .replace("Version=\"4.0\" Serie", "Version=\"3.3\" Serie");
    const QString declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto withDoctype = [&](const QString& doctype, const QString& from, const QString& to) {
        return QString(good).replace(declaration, declaration + doctype + "\n").replace(from, to);
    };
    QString laughs = "<!DOCTYPE cfdi:Comprobante [<!ENTITY l0 \"ja\">";
    for (int i = 1; i <= 9; ++i)
        laughs += QString("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">").arg(i).arg(i - 1);
    laughs += "]>";
    const QString kNotThisVersion = "Interfaz no soportada: el elemento \"cfdi:Comprobante\" no es TXMLComprobante";
    const QString doctypeRefused = "El documento XML no es válido: no se admite una declaración DOCTYPE en la "
                                   "posición 39 (línea 2, columna 1)";
    struct Case {
        const char* name;
        QString text;
        QString message;  // of "ADD CFDI" and of "PROCESAR" with 4.0 selected
    };
    const QList<Case> cases{
        {"malformed", QString(good).replace("<cfdi:Emisor ", "<cfdi:Emisor <"),
         "El documento XML no es válido: etiqueta de inicio mal formada en la posición 373 (línea 3, columna 14)"},
        {"truncated", good.left(600),
         "El documento XML no es válido: atributo mal formado en la posición 600 (línea 5, columna 37)"},
        {"empty", "", "El documento XML no es válido: debe tener un solo elemento raíz"},
        {"another namespace", QString(good).replace("http://www.sat.gob.mx/cfd/4", "http://example.com/cfd/4"),
         kNotThisVersion},
        {"a DOCTYPE", withDoctype("<!DOCTYPE cfdi:Comprobante>", "", ""), doctypeRefused},
        {"an external entity",
         withDoctype("<!DOCTYPE cfdi:Comprobante [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>", "Nombre=\"EMPRESA\"",
                     "Nombre=\"&e;\""),
         doctypeRefused},
        {"billion laughs", withDoctype(laughs, "Nombre=\"EMPRESA\"", "Nombre=\"&l9;\""), doctypeRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int sales = count("VENTA"), attempts = count("FAC_ELEC_LOGS_TIMB"), stored = count("FAC_ELEC_DATOS");
        EXPECT_EQ(errorOf([&] { TVENTASERVICES::ADD_VENTA_FROM_XML(ps, *conn, c.text, 0); }), c.message);
        EXPECT_EQ(errorOf([&] { TUTILERIAS_CFDI_4_0::LOAD_INSERT_XML_FROM_FILE(ps, *conn, c.text, 0); }), c.message);
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_EQ(count("VENTA"), sales);
        EXPECT_EQ(count("FAC_ELEC_LOGS_TIMB"), attempts);
        EXPECT_EQ(count("FAC_ELEC_DATOS"), stored);
    }

    // "ADD CFDI" reads 3.3 and 4.0 alike; "PROCESAR" follows the version selected.
    TVENTASERVICES::ADD_VENTA_FROM_XML(ps, *conn, v33, 0);
    EXPECT_EQ(count("VENTA"), 1);
    EXPECT_EQ(errorOf([&] { TUTILERIAS_CFDI_4_0::LOAD_INSERT_XML_FROM_FILE(ps, *conn, v33, 0); }), kNotThisVersion);
    EXPECT_EQ(errorOf([&] { TUTILERIAS_CFDI_3_3::LOAD_INSERT_XML_FROM_FILE(ps, *conn, good, 0); }), kNotThisVersion);
    EXPECT_EQ(count("FAC_ELEC_DATOS"), 0);
    EXPECT_EQ(TUTILERIAS_CFDI_3_3::LOAD_INSERT_XML_FROM_FILE(ps, *conn, v33, 0), "PROCESO TERMINADO CON EXITO...");
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(count("FAC_ELEC_DATOS"), 1);

    // A 50 MB file (a stamped CFDI with a large addenda) is read in one pass and registered.
    Cfdi large;
    large.folio = "130";
    large.uuid = "33333333-1A2B-4C3D-8E9F-0A1B2C3D4E5F";
    const QString padded = QString(large.text())
                               .replace("</cfdi:Comprobante>", "<cfdi:Addenda><!--" + QString(50 * 1024 * 1024, 'x')
                                                                   + "--></cfdi:Addenda></cfdi:Comprobante>");
    TVENTASERVICES::ADD_VENTA_FROM_XML(ps, *conn, padded, 0);
    EXPECT_EQ(count("VENTA"), 2);
}
