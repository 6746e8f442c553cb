#pragma once
#include <QString>

class TCON_DB;

// The default warehouse of the run: the company's local warehouse named by EMPRESA.ALMACEN_DEFAULT.
class talmacen {
public:
    QString valm;
    QString vnom;
    int vubi = 0;
    QString vtipo;
    QString vkeyid;

    // Raises "Error EN ALMACEN DEFAULT" unless the company's default warehouse is one of its
    // warehouses with UBICACION = 1.
    void INI_DATA(TCON_DB& CONDBT, int VCIA);

    QString GET_ALM() const;  // the key without trailing blanks, as every caller uses it
    int GET_UBI() const { return vubi; }
    QString GET_TIPO() const { return vtipo; }
    QString GET_KEY_ID() const { return vkeyid; }
};
