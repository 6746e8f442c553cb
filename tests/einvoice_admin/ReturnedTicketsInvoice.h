#pragma once
// Tickets given back in part and invoiced: invoice series "A", the general public and customer 5,
// the general product; the invoices of a range of tickets and their CFDI.
#include "ReturnedTickets.h"
#include "TicketFixture.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include <QDir>
#include <QRegularExpression>

class ReturnedTicketsInvoice : public ReturnedTickets {
protected:
    void SetUp() override
    {
        ReturnedTickets::SetUp();
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO MONEDA (ID_MONEDA,DESCRIPCION,ID_MON_SAT,DATO_SAT) VALUES (0,'PESOS','MXN','2')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL) "
                 "VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000','64000','616')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL,USO_CFDI_DEFAULT) "
                 "VALUES (1,5,'ABARROTES CINCO','ABC010101AB1','64700','601','G03')",
                 "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
                 "STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'1',16,'0',0,0,1)",
             })
            execSql(*conn, sql);
        TCON_DB::COMMIT(conn.get(), false);
    }

    // The invoice in cash (PUE) of the tickets from to to of ALM1: to the general public globally,
    // grouped or with the tickets' lines, or to customer 5 with their lines; its folio.
    int invoice(int from, int to, int cliente = 1, bool grouped = true, bool iepsApart = false)
    {
        TicketInvoiceOrder o = TicketFixture::order(cliente, cliente == 1 ? "S01" : "G03", from, to);
        o.almacen = "ALM1";
        o.global = cliente == 1;
        o.agrupado = grouped;
        o.desglosarIeps = iepsApart;
        o.valoresGlobales = {"01", QString("%1").arg(SALE_TIME.date().month(), 2, 10, QChar('0')),
                             QString::number(SALE_TIME.date().year())};
        TCON_DB formConn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TicketInvoiceSave saving(formConn, TicketDayLimit(0, QDateTime::currentDateTime()), [](const QString&) {});
        TCON_DB saveConn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        return saving.save(o, saveConn);
    }
    QByteArray cfdi(int folio, int cliente = 1)
    {
        const QString shared = QDir(TestDb::runDir()).filePath("compartidos") + "/";
        QDir().mkpath(shared);
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TCFDI_4_0 builder(c);
        return builder
            .GENERAR_CFD({{"PATH_COMPARTIDOS", shared}}, TTypeCFDI::m_CFDI_4_0,
                         {{"CIA", "1"},
                          {"TIPO_DOC", "1"},
                          {"SERIE", "A"},
                          {"FOLIO", QString::number(folio)},
                          {"VAL_LAST_NOT", "0"},
                          {"CLAVE", QString::number(cliente)},
                          {"ID_CLAVE", "01"}},
                         {{"FOL_CFDI_ASSIG", QString::number(folio)}}, nullptr)
            .XML();
    }
    // The sum of a column of the tickets.
    double tickets(const QString& column, int from, int to) const
    {
        return committedNumber("SELECT SUM(" + column + ") FROM VENTA WHERE TIPO_DOC=2 AND FOLIO BETWEEN :A AND :B",
                               {{"A", from}, {"B", to}});
    }

    static QStringList attributes(const QByteArray& xml, const QString& element, const QString& attribute)
    {
        QStringList found;
        const QRegularExpression re("<(?:cfdi:)?" + element + " [^>]*\\b" + attribute + "=\"([^\"]*)\"");
        for (auto m = re.globalMatch(QString::fromUtf8(xml)); m.hasNext();)
            found << m.next().captured(1);
        return found;
    }
};
