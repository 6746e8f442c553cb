#pragma once
#include "core/base/TIBQ_CONV.h"

class TCON_DB;
namespace db {
class Query;
}

// The customers to whom a customer's tickets may be invoiced (CLIENTESAFACTURAR), with their
// names from the customers of company 1; on the caller's connection, nothing committed.
class tclientesAFacturar {
public:
    // Opens on VIBQ ID_CLIENTE, ID_CLIENTEAFACTURAR and NOMBRECLIENTEAFAC of the customer's pairs.
    static void GET_CLIENTES_A_FACTURAR_BY_IDCLIENTE(int VID_CLIENTE, db::Query& VIBQ, TCON_DB& VCONN);
    // The same rows as a key/text list: ID_CLIENTEAFACTURAR and NOMBRECLIENTEAFAC.
    static TLIST_DATOS_CVE GET_CLI_TO_ALLOW_TO_FAC(int VID_CLIENTE, TCON_DB& VCONN);
    // Inserts the pair; a pair already listed raises "EL CLIENTE YA ESTA ASIGNADO".
    static void ADD_IDCLIENTETOFAC(int VID_CLIENTE, int VID_CLIENTEAFACTURAR, TCON_DB& VCONN);
    static void DEL_IDCLIENTETOFAC(int VID_CLIENTE, int VID_CLIENTEAFACTURAR, TCON_DB& VCONN);
};
