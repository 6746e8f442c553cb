/*
 * Passes the reads and writes of a sale's extra data to its DAO, and builds a new sale's starting
 * bean and the list of customers it may be invoiced to.
 */
#include "sales/rules/TVENTAEXTRADATAIMP.h"
#include "einvoice_admin/data/tclientesAFacturar.h"
#include "sales/data/TVENTAEXTRADATADAO.h"

void TVENTAEXTRADATAIMP::insertUpdate(const TVENTAEXTRADATABEAN& bean, TCON_DB& conn)
{
    TVENTAEXTRADATADAO::insertUpdate(bean, conn);
}

void TVENTAEXTRADATAIMP::insertUpdateOnlyFac(TCON_DB& conn, const TVENTAEXTRADATABEAN& bean)
{
    TVENTAEXTRADATADAO::insertUpdateonlyFac(bean, conn);
}

std::optional<TVENTAEXTRADATABEAN> TVENTAEXTRADATAIMP::getDataBean(int cia, int folSal, TCON_DB& conn)
{
    return TVENTAEXTRADATADAO::getDataBean(cia, folSal, conn);
}

TVENTAEXTRADATABEAN TVENTAEXTRADATAIMP::newBean(int folSal)
{
    TVENTAEXTRADATABEAN bean;
    bean.cia = 1;
    bean.fol_sal = folSal;
    bean.BAN_FACTURA = "0";
    bean.ID_CLIENTE_FACTURA = -1;
    return bean;
}

TLIST_DATOS_CVE TVENTAEXTRADATAIMP::invoiceCustomers(int saleCustomer, TCON_DB& conn)
{
    TLIST_DATOS_CVE list = tclientesAFacturar::GET_CLI_TO_ALLOW_TO_FAC(saleCustomer, conn);
    bool general = false;
    // Keys are compared trimmed, so a stored "1 " already counts and no second entry is added.
    for (const QString& key : list.LIST_CVE)
        general = general || key.trimmed() == "1";
    if (!general) {
        // The lists run in parallel: the entry goes to the front of each, or keys and names would
        // no longer match.
        list.LIST_CVE.prepend("1");
        list.LIST_DATO.prepend("PUBLICO EN GENERAL");
        list.LISTA_S.prepend("1=PUBLICO EN GENERAL");
    }
    return list;
}
