/*
 * Gives each route test a database of its own and short ways to fill and read it. SetUp copies the
 * template and commits the customer, vehicles and employees; a test then stores sales with sale(),
 * opens a route with newRoute() and reads states back with docState() and routeState(). The
 * helpers share only the path of the database, not an open connection, so one step sees another's
 * work through committed rows.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "inventory/rules/RouteActions.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

// A company with one customer, two vehicles, two employees and sale documents to deliver:
// sale(kind, folio) stores a document of company 1 with two lines and its extra data.
class RouteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the inserts below and the other helpers find the database through
        // path.
        path = TestDb::freshCopy("routes");
        execCommitted(path, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUPITA')");
        execCommitted(path, "INSERT INTO VEHICULO (ID_VEHICULO, ALIAS_UNIDAD, PLACAS) VALUES (1, 'NISSAN 1', 'ABC1')");
        execCommitted(path, "INSERT INTO VEHICULO (ID_VEHICULO, ALIAS_UNIDAD, PLACAS) VALUES (2, 'FORD 2', 'ABC2')");
        execCommitted(path, "INSERT INTO EMPLEADO (ID_EMPLEADO, NOMBRES, ALIAS_EMP) VALUES (1, 'JUAN', 'JUANITO')");
        execCommitted(path, "INSERT INTO EMPLEADO (ID_EMPLEADO, NOMBRES, ALIAS_EMP) VALUES (2, 'PEDRO', 'PEDRITO')");
    }

    std::unique_ptr<TCON_DB> connect() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    RouteActions actions() const
    {
        // The lambda keeps this and opens a new connection at each call, so the returned object
        // must not outlive the fixture.
        return RouteActions([this] { return connect(); });
    }

    // Kind 1 takes series F and any other kind T, the same rule as doc(), so doc(kind, folio)
    // names the row stored here. For example sale(2, 5) stores series T, folio 5, total 500 and
    // two lines.
    void sale(int kind, int folio, const QDateTime& when = QDateTime::currentDateTime(), int delivery = 1,
              const QString& origin = "N", int status = 1) const
    {
        const QString serie = kind == 1 ? "F" : "T";
        const QVariantMap key{{"K", kind}, {"S", serie}, {"F", folio}};
        QVariantMap head = key;
        head.insert({{"W", when}, {"T", 100.0 * folio}, {"O", origin}, {"ST", status}});
        execCommitted(path,
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, TOTAL, CLIENTE, STATUS, ORIGEN, FOLIO_SAL)"
                      " VALUES (1, :K, :S, :F, :W, :T, 8, :ST, :O, :F)",
                      head);
        QVariantMap extra = key;
        extra.insert("D", delivery);
        // FOL_SAL adds 1000 per kind, so folio 5 gives 1005 for kind 1 and 2005 for kind 2. Folios
        // must stay under 1000, or two kinds could meet on one number.
        execCommitted(path,
                      "INSERT INTO VENTA_EXTRADATA (CIA, FOL_SAL, TIPO_DOC, FOLIO, SERIE, TIPO_ENTREGA)"
                      " VALUES (1, :F + 1000 * :K, :K, :F, :S, :D)",
                      extra);
        for (int ctrl = 1; ctrl <= 2; ++ctrl) {
            QVariantMap line = key;
            // Both lines sell P1, so CTRL and the code (750101, 750102) are what tell them apart.
            line.insert({{"C", ctrl}, {"CB", QString("75010%1").arg(ctrl)}});
            execCommitted(path,
                          "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, CANTIDAD, NOMBRE,"
                          " TOTALMIVA, CVE_UNIDAD, FACTOR_CONV) VALUES (1, :K, :S, :F, :C, 'P1', :CB, 2, 'LECHE', 25, 1, 1)",
                          line);
        }
    }

    QVariant read(const QString& sql, const QVariantMap& params = {}) const { return readCommitted(path, sql, params); }

    // A route with vehicle 1 and driver 1, created through the screens' actions.
    int newRoute() const
    {
        // The ids must be those SetUp inserted; employee 2 goes along as ID_AYUDANTE.
        TRUTABEAN route;
        route.DESCRIPCION_RUTA = "NORTE";
        route.ID_VEHICULO = 1;
        route.ID_CHOFER = 1;
        route.ID_AYUDANTE = 2;
        return actions().createRoute(route, "ADMIN");
    }
    static TRUTADETBEAN doc(int kind, int folio)
    {
        TRUTADETBEAN d;
        d.TIPO_DOC = kind;
        d.FOLIO = folio;
        d.SERIE = kind == 1 ? "F" : "T";
        return d;
    }
    int docState(int route, int kind, int folio) const
    {
        // toInt() turns a null value into 0, so a result of 0 alone does not prove that the
        // document is on the route.
        return read("SELECT STATUS_RD FROM RUTA_DET WHERE ID_RUTA = :R AND TIPO_DOC = :K AND FOLIO = :F",
                    {{"R", route}, {"K", kind}, {"F", folio}})
                .toInt();
    }
    int routeState(int route) const
    {
        return read("SELECT STATUS_RUTA FROM RUTA WHERE ID_RUTA = :R", {{"R", route}}).toInt();
    }

    QString path;
};
