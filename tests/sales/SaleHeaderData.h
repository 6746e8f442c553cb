/*
 * Fills a company with the rows that sale headers point to by number, so that a test can save
 * sales for customers 1 to 3. Each statement is literal and goes to execCommitted on its own, with
 * the database path in place of an open connection.
 */
#pragma once
#include "support/TestSql.h"

// The header catalogs of a sale: counter and regular customers, series, payment types, currency.
inline void insertSaleHeaderData(const QString& database)
{
    // Customer 3 is the one with CLIENTE_ESP 1, and customer 1 gets no default CFDI use or fiscal
    // regime. These are plain inserts, so run them once per database.
    for (const char* sql : {
             "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED, CLIENTE_ESP) "
             "VALUES (1, 1, 'PUBLICO EN GENERAL', 'XAXX010101000', 0, 0)",
             "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, USO_CFDI_DEFAULT, ID_REG_FISCAL, LIM_CRED, CLIENTE_ESP) "
             "VALUES (1, 2, 'COMERCIALIZADORA DEL NORTE SA DE CV', 'CNO150101AB3', 'G03', '601', 30, 0)",
             "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, USO_CFDI_DEFAULT, ID_REG_FISCAL, LIM_CRED, CLIENTE_ESP) "
             "VALUES (1, 3, 'JUAN PEREZ LOPEZ', 'PELJ800101AB1', 'G01', '612', 15, 1)",
             "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (1, 'A')",
             "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (10, 'P')",
             "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (14, 'NCA')",
             "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, ORDERBY) "
             "VALUES (0, 'EFECTIVO', '01', 'Efectivo', 1)",
             "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR) VALUES (0, 'PESO MEXICANO', 1)",
         })
        execCommitted(database, sql);
}
