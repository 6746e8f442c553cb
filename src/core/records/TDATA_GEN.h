#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>

class TCON_DB;
namespace pugi {
class xml_document;
}

// One price label to print.
struct TPRECIOS {
    QString PRODUCTO;
    double PRECIO = 0;
    QString CB;
    QString UNIDAD;
};

// What a screen hands to a printout: keys of the document, filters and titles, the
// connection to read with and the settings of the run. Connection, dictionaries and
// picture stay owned by the caller.
struct TDATA_GEN {
    qint16 VCIA = 0;
    QString SERIE;
    int NUM_CC = 0;
    QString NUMEROS_CORTE;
    int FOL = 0;
    QString VERSION;
    QString FAC_COMPRA;
    QString ALM;
    QString ALM_DESCRIPCION;
    qint16 TIPO_DOC = 0;
    QString NOM_RPT;
    QDate FEC_INI;
    QDate FEC_FIN;
    QString TIPO_VENTA;
    QString NOM_CLI;
    QString ALIAS_CLI;
    int ID_CLI = 0;
    QString ID_PROV;
    QString DIR;
    QString CIUDAD;
    QString RFC;
    QString NOM_CIA;
    QString IMP_LETRA;
    qint16 STATUS_TICKET_ACTIVO = 0;
    QString SQL_CAD;
    QList<TPRECIOS> LISTA_PRECIOS;
    QList<TListMapString> OBJETOS_VARIOS;
    QString CAN_REC;
    QString CAN_CAM;
    TCON_DB* CONN = nullptr;
    QString FECHA = "SIN FECHA";
    QString PRINT2;
    qint16 STATUS = 0;
    QString DESC_STATUS;
    int INDICE_MARCA = 0;
    QString DESC_MARCA;
    int INDICE_CALI = 0;
    QString DESC_CALI;
    int INDICE_CLAS = 0;
    QString DESC_CLAS;
    QString INDICES_LINEAS;
    QString FORMA_PAGO;
    QString OBSERVACIONES;
    QString ALMACENES;
    int VARGEN = 0;
    QString PRODUCTO;
    QString USUARIO;
    qint16 CTRL = 0;
    QString USO_CFDI;
    TMapString* PARAMS_S = nullptr;
    TMapString* PARAMS_R = nullptr;
    const pugi::xml_document* fDocumentoXML = nullptr;
    bool LEYENDA_PAGARE = true;
    bool B_BOOLEAN = false;
    int FOLIO_DEV = 0;
    int FOLIO_RUTA = 0;
    QString PATH_CODBAR;
    const QImage* BITMAP_QR = nullptr;
};

// Report options: the number of entries of a best-selling report.
struct TTIPO_REPORTE {
    qint16 MASVENDIDO = 10;
};
