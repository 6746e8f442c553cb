#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/db/Query.h"
#include <QList>
#include <optional>

class TCON_DB;

// Customers (CLIENTES): the lists of the sale and invoicing screens, one customer's data and
// the per-user customer filters ("ALLOW_CLIENTES_", "BLOCK_CLIENTES_" of module "CLIENTES_DAO").
class tclientes {
public:
    tclientes(TCON_DB& VCONN, const QString& VUSER);

    // The customers of a company the user may see, by name.
    void GET_ALL_CLI(db::Query& VIBQ, int VCIA);
    void GET_ALL_CLI_SIN_FILTER(db::Query& VIBQ, int VCIA);
    TLIST_DATOS_CVE GET_ALL_CLI_TO_LIST_DATOS(int VCIA);
    TListMapString GET_DATOS_CLI(int VCIA, int VCVE);
    // Raises when the customer does not exist.
    QString GET_NOMBRE_CLIENTE(int VCIA, int VCVE);
    // Every column plus "ALIAS" and "DATOS_DIR" (the one-line address); none without the customer.
    std::optional<TMapString> GET_PROD_DATOS_CLI(int VCIA, int VID_CLI);
    // A 12-character RFC (company 1); raises when the customer does not exist.
    bool IS_MORALPERSON(int VCVE);
    // The first customer of that company with the RFC; -1 when none.
    int GET_IDCLIENTE_FROM_RFC(int VCIA, const QString& RFC);
    void APPLY_FILTER(QString& ALLOW_CLI, QString& DENY_CLI);

    // Key, name, telephone and alias of the customers whose name (or RFC) contains text,
    // without regard to letter case, by name.
    static TListMapString FIND_BY_NAME(TCON_DB& VCONN, const QString& text);
    static TListMapString FIND_BY_RFC(TCON_DB& VCONN, const QString& text);
    // The keys of a filter text: whole numbers separated by commas. Anything else raises
    // "LISTA DE CLIENTES NO VALIDA EN " + the parameter + ": " + the text.
    static QList<int> parseFilter(const QString& parameter, const QString& text);

private:
    TCON_DB& conn_;
    QString user_;
    QString allow_, deny_;
};
