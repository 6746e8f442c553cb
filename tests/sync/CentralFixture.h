/*
 * Prepares each synchronization test: a database copy, a connection to it, a central double whose
 * address is written in row 1000, and a folder announced through TRESOLAN_HOME. Data is written by
 * statements committed on connections of their own, so that other connections see it. Tests store
 * their data first, run the synchronization on conn, and then read back what was committed.
 */
#pragma once
#include "CentralDouble.h"
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// A company database whose central-service row 1000 points at the double, and a folder of its
// own as the program's folder, where the synchronization leaves its trace files.
class CentralFixture : public ::testing::Test {
protected:
    static inline const QString service = "TresolanWSService";
    static inline const QString port = "TresolanWSPort";

    void SetUp() override
    {
        path = TestDb::freshCopy("sync");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                      "VALUES (1000,'CENTRAL',:WSDL,:PORT,:SERVICE,0,0)",
                      {{"WSDL", central.wsdlUrl()}, {"PORT", port}, {"SERVICE", service}});
        // A database a.fdb gets the folder a-home/ beside it, so tests on differently named
        // databases keep their trace files apart.
        home = QFileInfo(path).absolutePath() + "/" + QFileInfo(path).baseName() + "-home/";
        QDir().mkpath(home);
        qputenv("TRESOLAN_HOME", home.toUtf8());
    }
    // The variable belongs to the whole process; left set, later tests would inherit this test's
    // folder.
    void TearDown() override { qunsetenv("TRESOLAN_HOME"); }

    void removeCentralRow() { execCommitted(path, "DELETE FROM FAC_ELEC_WS WHERE ID_WS=1000"); }
    // Keyed by ID_PARAM and MODULO, so setting a parameter again replaces its value.
    void param(const QString& id, const QString& modulo, const QString& valor)
    {
        execCommitted(path,
                      "UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:I,:M,:V) MATCHING "
                      "(ID_PARAM,MODULO)",
                      {{"I", id}, {"M", modulo}, {"V", valor}});
    }

    // A stored sale of company 1, warehouse ALM1, origin "N", with no web folio unless given.
    struct Sale {
        int kind = 2;
        QString serie = "A";
        int folio = 1;
        int status = 0;
        QDateTime fecha = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        // Left invalid, it is bound as an empty QVariant rather than as a date.
        QDateTime fechaMod{};
        QVariant webFolio{};
        QString puntoVenta = "CAJA1";
        QString almacen = "ALM1";
    };
    // Commits the header and then its one detail line. The amounts are fixed and agree: a price of
    // 100 plus 16 of IVA gives the 116 of TOTAL and TOTALMIVA.
    void store(const Sale& s)
    {
        execCommitted(path,
                      "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,FECHA,FECHA_MOD,STATUS,FAC_ALM,ORIGEN,TIPO_FAC,"
                      "SUBTOTAL,TOTAL,DESCUENTO,FORMA_PAGO,USUARIO,PUNTO_VENTA,ID_TRANS_WEB) VALUES (1,:K,:S,:F,:D,"
                      ":DM,:ST,:A,'N',0,100,116,0,0,'CAJERO',:PV,:W)",
                      {{"K", s.kind},
                       {"S", s.serie},
                       {"F", s.folio},
                       {"D", s.fecha},
                       {"DM", s.fechaMod.isValid() ? QVariant(s.fechaMod) : QVariant()},
                       {"ST", s.status},
                       {"PV", s.puntoVenta},
                       {"A", s.almacen},
                       {"W", s.webFolio}});
        execCommitted(path,
                      "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,IEPS,"
                      "TOTALMIVA,FACTOR_CONV,CVE_UNIDAD,N_CAJAS,CB,PORC_IVA,PORC_IEPS,IMPORTE_DESC_UNI) VALUES "
                      "(1,:K,:S,:F,1,'PRO001','REFRESCO',1,100,16,0,116,1,1,1,'7501',16,0,0)",
                      {{"K", s.kind}, {"S", s.serie}, {"F", s.folio}});
    }
    // A null answer does not tell a sale without a web folio from a sale that is not stored.
    QVariant webFolio(int kind, const QString& serie, int folio)
    {
        return readCommitted(path,
                             "SELECT ID_TRANS_WEB FROM VENTA WHERE CIA=1 AND TIPO_DOC=:K AND SERIE=:S AND FOLIO=:F",
                             {{"K", kind}, {"S", serie}, {"F", folio}});
    }

    // Built with the fixture, so its address is ready when SetUp writes row 1000.
    CentralDouble central{service, port};
    QString path;
    QString home;
    std::unique_ptr<TCON_DB> conn;
};
