/*
 * Adds sales, their receivables and batches to the committed customer data that PaymentFixture
 * prepares. SetUp builds the database copy, commits the series and payment types and then opens
 * conn, which the batches work on. A test writes documents with sale() or ticket(), opens a batch
 * with batch() and reads it back through lines() or amounts(), which share the single cursor rows.
 * The batch keeps using the fixture's connection and path, so it must be gone before the fixture
 * is.
 */
#pragma once
#include "PaymentFixture.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/BatchPaymentReception.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include <QFile>
#include <QTemporaryDir>

// A company whose customer 8 owes credit tickets (series "0") and invoices (series "A", the first
// invoice series); batches are opened by workstation and user as the batch screen opens them.
class PaymentBatchFixture : public PaymentFixture {
protected:
    void SetUp() override
    {
        // The base call comes first because it sets path, which run() and the connection below
        // both need.
        PaymentFixture::SetUp();
        run("INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (1, 'A')");
        run("INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (2, 'B')");
        run("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ORDERBY, B_STATUS) VALUES (0, 'EFECTIVO', 1, 1)");
        run("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ORDERBY, B_STATUS) VALUES (4, 'TRANSFERENCIA', 2, "
            "1)");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    void TearDown() override
    {
        // The cursor is closed before the commit, so no open result set is left on the transaction
        // being ended.
        rows.close();
        TCON_DB::COMMIT(conn.get(), true);
    }

    // A sale with its receivable: credit (formaPago 1) or cash (0), owing importe - pagado.
    void sale(int kind, const QString& serie, int folio, double importe, double pagado, int formaPago = 1) const
    {
        // Sale and receivable carry the same key, total and payment form: sale(2, "0", 5, 100, 40)
        // stores a total of 100 in both, and PAGADO 40 leaves 60 owing.
        run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, TIPO_FAC, "
            "FORMA_PAGO, ORIGEN) VALUES (1, :K, :S, :F, :I, '2026-03-01 09:00', 8, 0, 'ALM1', 0, :FP, 'N')",
            {{"K", kind}, {"S", serie}, {"F", folio}, {"I", importe}, {"FP", formaPago}});
        run("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, IMPORTE, PAGADO, ORIGEN, "
            "TIPO_PAGO, STATUS) VALUES (1, :K, :S, :F, 'ALM1', 8, '2026-03-01 09:00', :I, :P, 'N', :FP, 0)",
            {{"K", kind}, {"S", serie}, {"F", folio}, {"I", importe}, {"P", pagado}, {"FP", formaPago}});
    }
    void ticket(int folio, double importe, double pagado = 0, int formaPago = 1) const
    {
        sale(2, "0", folio, importe, pagado, formaPago);
    }

    std::unique_ptr<BatchPaymentReception> batch(const QString& pv = "CAJA1", int user = 7)
    {
        // The lambda captures this and opens a new connection on each call, separate from the
        // shared conn.
        return std::make_unique<BatchPaymentReception>(
            *conn, [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); },
            BatchPaymentReception::Run{pv, user, "ALM1"});
    }

    QString file(const QString& text)
    {
        // The counter gives each call its own name, pagos1.csv then pagos2.csv, so a second file
        // never overwrites the first.
        const QString name = dir.filePath(QString("pagos%1.csv").arg(++files));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        // Text outside Latin-1 would not survive this conversion. The QFile closes on return,
        // which flushes the bytes before the caller uses the name.
        f.write(text.toLatin1());
        return name;
    }

    // The batch view as the grid shows it: each line's texts.
    TListMapString lines(BatchPaymentReception& b, const QString& order = "CTRL")
    {
        b.view(rows, order);
        TListMapString out;
        for (; !rows.eof(); rows.next()) {
            TMapString row;
            // Keys are upper-cased column names and values are trimmed display texts, so tests
            // look up "FOLIO" whatever case the query returns.
            for (int i = 0; i < rows.fieldCount(); ++i)
                row.insert(rows.fieldName(i).toUpper(), db::displayText(rows.field(i).value()).trimmed());
            out << row;
        }
        rows.close();
        return out;
    }

    // "folio:xpagar" of each line, in CTRL order.
    QStringList amounts(BatchPaymentReception& b)
    {
        QStringList out;
        for (const TMapString& row : lines(b))
            out << row.value("FOLIO") + ":" + row.value("XPAGAR");
        return out;
    }

    std::unique_ptr<TCON_DB> conn;
    // Declared after conn, so it is destroyed before the connection.
    db::Query rows;
    QTemporaryDir dir;
    int files = 0;
};
