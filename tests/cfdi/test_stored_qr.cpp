/*
 * Stores one stamped invoice through TCFDI_DAO and asks for its QR text by the series and folio of
 * the note, not those of the CFDI. The row and its XML disagree on the UUID, which shows where the
 * id in the text comes from.
 */
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

TEST(StoredQr, TakesTheStoredRowsUuidAndSaysWhenNoCfdiIsStored)
{
    const QString path = TestDb::freshCopy("storedqr");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // The address that opens the expected QR text is read from this row.
    execSql(conn, "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('URL_VERIFICAION_CFDI','ALL_MODULS',:V)",
            {{"V", "https://verifica.example/default.aspx"}});

    TFCDI_BEAN bean;
    bean.ID_TRAN = 41;
    bean.TIPO_CFDI = 1;
    bean.SERIE_CFDI = "F";
    bean.FOLIO_CFDI = 2001;
    bean.FECHA_VENTA = "2024-05-10T10:00:00";
    bean.FECHA_TIMBRADO = "2024-05-10T10:01:02";
    // Supplies the RFCs, which are not set on the bean, and the seal, whose last eight characters,
    // ABCDEFGH, end the QR text.
    bean.XML = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Total=\"1160.50\" Sello=\"xyzABCDEFGH\">"
               "<cfdi:Emisor Rfc=\"A&amp;B010101AB1\"/><cfdi:Receptor Rfc=\"XAXX010101000\"/><cfdi:Complemento>"
               "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" UUID=\"DEL-XML\"/>"
               "</cfdi:Complemento></cfdi:Comprobante>";
    // Differs from the CFDI's own F-2001, so the lookup with "A" and "12" below succeeds only
    // through the note's columns.
    bean.SERIE_REMISION = "A";
    bean.FOLIO_REMISION = 12;
    bean.UUID = "DEL-RENGLON";
    bean.TOTAL = 1160.5;
    bean.FEC_INI = QDateTime(QDate(2024, 5, 10), QTime(10, 0));
    TCFDI_DAO::INS_TIMBRE_CFDI(bean, conn);

    EXPECT_EQ(TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(1, "A", "12", conn),
              "https://verifica.example/default.aspx?id=DEL-RENGLON&re=A&amp;B010101AB1&rr=XAXX010101000"
              "&tt=1160.5&fe=ABCDEFGH");
    try {
        // Folio 13 has no stored row; the error must name the note asked for, A-13.
        TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(1, "A", "13", conn);
        FAIL() << "a note without a stored CFDI gave a QR text";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error no se encontro el CFDI timbrado de la nota A-13");
    }
}
