/*
 * Gives product tests a database copy of their own, with the two units that products refer to by
 * number. Adding a presentation or moving stock opens a connection, commits and closes it, so
 * those rows outlive a rollback made by the test. exec works on the caller's connection and leaves
 * the commit to the caller.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QVariantMap>
#include <memory>
#include <ostream>

// A fresh company database with units and a short way to add presentations and stock.
class ProductDb {
public:
    explicit ProductDb(const QString& name) : path(TestDb::freshCopy(name))
    {
        auto c = connect();
        exec(*c, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')");
        exec(*c, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (2, 'CAJA', 'XBX')");
        TCON_DB::COMMIT(c.get(), true);
    }

    std::unique_ptr<TCON_DB> connect() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    static void exec(TCON_DB& c, const QString& sql, const QVariantMap& params = {}) { execSql(c, sql, params); }

    // Tests fill this by position, so a field inserted in the middle would shift their values. A
    // default promo is written as NULL.
    struct Product {
        QString material;
        QString cb;
        QString nombre;
        double factor = 1;
        double mostrador = 0;
        double credito = 0;
        double especial = 0;
        int status = 1;
        int unidad = 1;
        QVariant promo = {};
        QString iva = "1";
        double porcIva = 16;
        int tipoCatalogo = 1;
    };
    void add(const Product& p) const
    {
        auto c = connect();
        // Presentations of one product share this row, so a second one updates it instead of
        // adding a duplicate, and the row keeps the last name given.
        exec(*c,
             "UPDATE OR INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_PRODSERV_SAT) "
             "VALUES (1, :M, :N, '50181900') MATCHING (CIA, MATERIAL)",
             {{"M", p.material}, {"N", p.nombre}});
        exec(*c,
             "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_COMPRA, P_V_MOST, P_V_CRED, "
             "P_V_ESP, IVA, PORC_IVA, IEPS, PORC_IEPS, GRADOS, STATUS, TIPO_CATALOGO, ID_PROMO) VALUES (1, :M, :CB, "
             ":N, :F, :U, 5, :P1, :P2, :P3, :IVA, :PIVA, '0', 0, 0, :S, :T, :PROMO)",
             {{"M", p.material},
              {"CB", p.cb},
              {"N", p.nombre},
              {"F", p.factor},
              {"U", p.unidad},
              {"P1", p.mostrador},
              {"P2", p.credito},
              {"P3", p.especial},
              {"IVA", p.iva},
              {"PIVA", p.porcIva},
              {"S", p.status},
              {"T", p.tipoCatalogo},
              {"PROMO", p.promo}});
        TCON_DB::COMMIT(c.get(), true);
    }

    // A direct entry (positive) or exit (negative) of base units, at a given time.
    void move(const QString& almacen, const QString& material, double quantity,
              const QDateTime& when = QDateTime::currentDateTime()) const
    {
        auto c = connect();
        // The direction is in the status and the quantity is stored without a sign: -4 becomes
        // status 22 with 4. Zero counts as an entry.
        exec(*c, "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD) VALUES (1, :A, :M, :F, :S, :C)",
             {{"A", almacen}, {"M", material}, {"F", when}, {"S", quantity >= 0 ? 2 : 22}, {"C", qAbs(quantity)}});
        TCON_DB::COMMIT(c.get(), true);
    }

    QString path;
};
