/*
 * Loads a small, fixed set of sales documents for tests that list, filter and total them. SetUp
 * first lets the base fixture open the connection, then adds the catalogs, describes each document
 * as a Doc and hands it to doc(), which spreads it over VENTA, CARTERA and, for some, PREVENTA.
 * Nearly every Doc differs from the defaults in a few fields, so changing a default changes the
 * expected totals of many documents at once.
 */
#pragma once
#include "SalesFixture.h"
#include <QDateTime>

// May 2024 of two companies: tickets of two tills and two warehouses, pre-sales of two users, a
// route, a dollar invoice, an unstamped peso one, a stamped invoice made from a ticket, a
// cancelled ticket with its lines, and documents just outside the month.
class SalesListFixture : public SalesFixture {
protected:
    // Both days belong to the month: ticket 14 falls in the last second of MAY31.
    static inline const QDate MAY1{2024, 5, 1};
    static inline const QDate MAY31{2024, 5, 31};

    // One document before it is written. The constructor takes what identifies it; the fields with
    // defaults describe a peso sale of 116 paid in full, and SetUp overrides them where a document
    // differs.
    struct Doc {
        Doc(int kind, const QString& serie, int folio, const QDateTime& when, int customer,
            const QString& till = "CAJA1", const QString& user = "ANA", const QString& warehouse = "ALM1")
                : kind(kind), serie(serie), folio(folio), when(when), customer(customer), till(till), user(user),
                  warehouse(warehouse)
        {
        }
        int kind;
        QString serie;
        int folio;
        QDateTime when;
        int customer;
        QString till;
        QString user;
        QString warehouse;
        int currency = 0;
        int payment = 0;
        double amount = 116;
        double paid = 116;
        int status = 0;
        QString origin = "N";
        QString attendant;  // the pre-sale's user; none when empty
        int cia = 1;
        // Null by default, so a document without commission is stored as null and not as 0.
        QVariant commission = QVariant();
        int invoice = 0;  // the invoice (series "F") that took this ticket
        int route = 0;
    };

    void SetUp() override
    {
        // This must come first: it sets path and conn, which everything below writes through.
        SalesFixture::SetUp();
        const char* customers[][3] = {
            {"1", "5", "O'HARA"}, {"1", "7", "MUÑOZ"}, {"1", "9", "PEREZ"}, {"2", "5", "OTRA"}};
        // Customer 5 exists in both companies under different names, so a join on CLAVE without
        // CIA would give two rows. The names are bound as parameters, which lets the apostrophe of
        // O'HARA through.
        for (const auto& c : customers)
            execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, AGENTES) VALUES (:C, :K, :N, 21)",
                    {{"C", c[0]}, {"K", c[1]}, {"N", c[2]}});
        const char* users[][2] = {{"21", "ANA"}, {"22", "LUIS"}, {"23", "PEDRO"}};
        // MATCHING makes this an update when the database already holds the user number, where a
        // plain insert could repeat it.
        for (const auto& u : users)
            execSql(*conn, "UPDATE OR INSERT INTO USUARIOS (ID_USER, CIA, LOGIN) VALUES (:I, 1, :L) MATCHING (ID_USER)",
                    {{"I", u[0]}, {"L", u[1]}});
        execSql(*conn, "UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, SIMBOLO) VALUES (0, 'PESOS', '$') "
                       "MATCHING (ID_MONEDA)");
        execSql(*conn, "UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, SIMBOLO) VALUES (1, 'DOLARES', 'USD') "
                       "MATCHING (ID_MONEDA)");
        execSql(*conn, "INSERT INTO EMPLEADO (ID_EMPLEADO, ALIAS_EMP) VALUES (3, 'CHOFO')");
        // The driver's name is reached in steps: ticket 11 has route 1, the route has driver 3,
        // and employee 3 is CHOFO.
        execSql(*conn, "INSERT INTO RUTA (ID_RUTA, DESCRIPCION_RUTA, ID_CHOFER) VALUES (1, 'NORTE', 3)");

        // Partly paid: 1160 less 160 leaves 1000 owed. ANA is the sale's user but LUIS its
        // pre-sale user, so a mix-up of the two shows.
        Doc t11{2, "T", 11, at(3, 10), 5};
        t11.amount = 1160, t11.paid = 160, t11.attendant = "LUIS", t11.commission = 10.5, t11.route = 1;
        doc(t11);
        Doc t12{2, "T", 12, at(10, 0), 7, "CAJA2", "LUIS", "ALM2"};
        t12.payment = 1, t12.attendant = "PEDRO", t12.commission = 5.25;
        doc(t12);
        // Ticket 13 points to invoice 22, which is dated one hour later and has origin T.
        Doc t13{2, "T", 13, at(20, 9), 5, "CAJA2", "LUIS"};
        t13.attendant = "LUIS", t13.invoice = 22;
        doc(t13);
        // The header amount is 0 while its lines, added below, come to 126, so that figure can be
        // had only from FAC_DET.
        Doc t14{2, "T", 14, QDateTime(MAY31, QTime(23, 59, 59)), 7, "CAJA1", "LUIS"};
        t14.amount = 0, t14.paid = 0, t14.status = 5;
        doc(t14);
        Doc f21{1, "F", 21, at(15, 12), 9};
        f21.currency = 1, f21.amount = 58, f21.paid = 58, f21.commission = 2.25;
        doc(f21);
        Doc f22{1, "F", 22, at(20, 10), 9};
        f22.origin = "T";
        doc(f22);
        Doc f23{1, "F", 23, at(25, 8), 7, "CAJA2", "PEDRO", "ALM2"};
        f23.payment = 1;
        doc(f23);
        // These two lie just past each end of May: the first instant of June and the last second
        // of April. With ticket 14 they catch a range that is cut short or runs over.
        doc(Doc(2, "T", 15, QDateTime(QDate(2024, 6, 1), QTime(0, 0)), 5));
        doc(Doc(2, "T", 16, QDateTime(QDate(2024, 4, 30), QTime(23, 59, 59)), 5));
        // Same type, series, folio, date and customer as ticket 11, but in company 2 and with the
        // default 116, so a query that forgets CIA picks up both.
        Doc other{2, "T", 11, at(3, 10), 5};
        other.cia = 2;
        doc(other);
        // The stamped invoice made from ticket 13, and the cancelled ticket's lines: 2 x 58 + 1 x 10.
        execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID) "
                       "VALUES (1, 1, 'F', 22, 'UUID-22')");
        execSql(*conn, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, CANTIDAD, TOTALMIVA) "
                       "VALUES (1, 2, 'T', 14, 1, 2, 58)");
        execSql(*conn, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, CANTIDAD, TOTALMIVA) "
                       "VALUES (1, 2, 'T', 14, 2, 1, 10)");
        TCON_DB::COMMIT(conn.get(), false);
    }

    static QDateTime at(int day, int hour) { return QDateTime(QDate(2024, 5, day), QTime(hour, 0)); }

    // Writes one document under the same CIA, TIPO_DOC, SERIE and FOLIO in VENTA and CARTERA. The
    // amount goes to both; what was paid and the payment type go to CARTERA only. It does not
    // commit; SetUp does that once at the end.
    void doc(const Doc& d)
    {
        // Ticket 11 gives 1000 + 200 + 11 = 1211, and its namesake in company 2 gives 2211. The
        // numbers stay distinct while folios are below 100 and kinds below 10; the series plays no
        // part.
        const int exitFolio = d.cia * 1000 + d.kind * 100 + d.folio;
        // An invoice or route of 0 means none and is stored as null. Ticket 13 gets FACTURA 22
        // with series F; ticket 11 gets ID_RUTA 1 and, with it, TIPO_ENTREGA 1.
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, PUNTO_VENTA, "
                "FAC_ALM, FOLIO_SAL, ID_MONEDA, TOTAL, COMISION, FACTURA, FACTURA_SERIE, ID_RUTA, TIPO_ENTREGA) "
                "VALUES (:CIA, :K, :S, :F, :D, :ST, :O, :C, :U, :PV, :A, :FS, :M, :T, :COM, :FAC, :FACS, :R, :TE)",
                {{"CIA", d.cia},
                 {"K", d.kind},
                 {"S", d.serie},
                 {"F", d.folio},
                 {"D", d.when},
                 {"ST", d.status},
                 {"O", d.origin},
                 {"C", d.customer},
                 {"U", d.user},
                 {"PV", d.till},
                 {"A", d.warehouse},
                 {"FS", exitFolio},
                 {"M", d.currency},
                 {"T", d.amount},
                 {"COM", d.commission},
                 {"FAC", d.invoice ? QVariant(d.invoice) : QVariant()},
                 {"FACS", d.invoice ? QVariant("F") : QVariant()},
                 {"R", d.route ? QVariant(d.route) : QVariant()},
                 {"TE", d.route ? 1 : 0}});
        execSql(*conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, IMPORTE, PAGADO, ORIGEN, "
                "TIPO_PAGO, ID_MONEDA, STATUS) VALUES (:CIA, :K, :S, :F, :A, :C, :D, :I, :P, :O, :TP, :M, :ST)",
                {{"CIA", d.cia},
                 {"K", d.kind},
                 {"S", d.serie},
                 {"F", d.folio},
                 {"A", d.warehouse},
                 {"C", d.customer},
                 {"D", d.when},
                 {"I", d.amount},
                 {"P", d.paid},
                 {"O", d.origin},
                 {"TP", d.payment},
                 {"M", d.currency},
                 {"ST", d.status}});
        // The pre-sale takes the exit folio as its key, which is how it is matched to
        // VENTA.FOLIO_SAL. Without an attendant there is no row, so a list that needs those sales
        // must not inner join PREVENTA.
        if (!d.attendant.isEmpty())
            execSql(
                *conn,
                "INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, USUARIO, STATUS) VALUES (:F, 1, :D, :U, 1)",
                {{"F", exitFolio}, {"D", d.when}, {"U", d.attendant}});
    }
};
