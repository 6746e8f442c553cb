/*
 * Writes receivables and movements through the connection inherited from SalesFixture and reads
 * back what was paid. The inserts do not commit here, so code working on the same connection sees
 * them at once, while a test that opens another connection commits first. failureOf() turns a
 * refusal into text that a test can compare.
 */
#pragma once
#include "platform/base/AppError.h"
#include "sales/SalesFixture.h"
#include <functional>

// A company database with helpers that write receivables, movements and sale headers in the
// fixture's transaction.
class ReceivablesFixture : public SalesFixture {
protected:
    void receivable(int kind, const QString& serie, int folio, double importe, double pagado, int status = 0,
                    int tipoPago = 1, int cliente = 8, int cia = 1)
    {
        // ORIGEN is left unset, so a test whose code filters on it sets it afterwards with its own
        // UPDATE.
        execSql(
            *conn,
            "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, STATUS, TIPO_PAGO) "
            "VALUES (:CIA, :KIND, :SERIE, :FOLIO, 'ALM1', :CLIENTE, :IMPORTE, :PAGADO, :STATUS, :TIPO_PAGO)",
            {{"CIA", cia},
             {"KIND", kind},
             {"SERIE", serie},
             {"FOLIO", folio},
             {"CLIENTE", cliente},
             {"IMPORTE", importe},
             {"PAGADO", pagado},
             {"STATUS", status},
             {"TIPO_PAGO", tipoPago}});
    }

    // A payment (TIPO_MOV 2) or charge (1) row of a document.
    void movement(int kind, const QString& serie, int folio, int tipoMov, double importe, const QDateTime& fecha,
                  const QVariant& fechaCob = {}, int tipoPago = 0, int cia = 1)
    {
        // The default fechaCob is an invalid QVariant, which stores a null collection date; FECHA
        // is given in each call.
        execSql(
            *conn,
            "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, FECHA_COB, TIPO_PAGO, "
            "ID_BANCO) VALUES (:CIA, :KIND, :SERIE, :FOLIO, 'ALM1', :MOV, :IMPORTE, :FECHA, :COB, :TP, 1)",
            {{"CIA", cia},
             {"KIND", kind},
             {"SERIE", serie},
             {"FOLIO", folio},
             {"MOV", tipoMov},
             {"IMPORTE", importe},
             {"FECHA", fecha},
             {"COB", fechaCob},
             {"TP", tipoPago}});
    }

    double paid(int kind, const QString& serie, int folio) const
    {
        // The company is not in the filter, so kind, series and folio should be unique among the
        // companies a test writes.
        return value("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=:K AND SERIE=:S AND FOLIO=:F",
                     {{"K", kind}, {"S", serie}, {"F", folio}})
            .toDouble();
    }

    static QString failureOf(const std::function<void()>& work)
    {
        // An empty result means the work finished. Only AppError is turned into text; another
        // exception type passes through and fails the test, so an unexpected error is not mistaken
        // for a refusal.
        try {
            work();
            return QString();
        } catch (const AppError& e) {
            return e.message();
        }
    }
};
