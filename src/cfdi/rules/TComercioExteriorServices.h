#pragma once
#include "cfdi/records/TCARTAPORTEBEAN.h"
#include "cfdi/records/comercioexterior11.h"
#include "cfdi/records/tComercioExterior.h"
#include "cfdi/rules/TCP_PLANTILLA.h"
#include "core/records/TPROD_SATBEAN.h"
#include <memory>
#include <optional>

class TCON_DB;
class TEditField;

namespace cce {

// The parts of the complement, each with its template and its editor's control prefix.
enum TSelecPlantilla {
    ce_Head,
    ce_Emisor_head,
    ce_Emisor_Domicilio,
    ce_Receptor_head,
    ce_Receptor_Domicilio,
    ce_Mercancia
};

// The attributes the system handles for each part; the others of the schema are neither read nor written.
class TCE_PLANTILLA {
public:
    const TCP_CLAVES PLANTILLA_HEAD{"Version",          "MotivoTraslado", "CertificadoOrigen",
                                    "ClaveDePedimento", "Incoterm",       "Subdivision",
                                    "TipoCambioUSD",    "TipoOperacion",  "TotalUSD"};
    const TCP_CLAVES PLANTILLA_EMISOR_HEAD{"Curp"};
    const TCP_CLAVES PLANTILLA_EMISOR_DOMICILIO{"Calle",     "NumeroExterior", "NumeroInterior", "Colonia",
                                                "Localidad", "Referencia",     "Municipio",      "Estado",
                                                "Pais",      "CodigoPostal"};
    const TCP_CLAVES PLANTILLA_RECPETOR_HEAD{"NumRegIdTrib"};
    const TCP_CLAVES PLANTILLA_RECPETOR_DOMICILIO = PLANTILLA_EMISOR_DOMICILIO;
    const TCP_CLAVES PLANTILLA_MERCANCIA{"NoIdentificacion", "FraccionArancelaria", "CantidadAduana",
                                         "UnidadAduana",     "ValorUnitarioAduana", "ValorDolares"};
};

}  // namespace cce

// The Comercio Exterior 1.1 complement of an export invoice: read from XML into the data object,
// written back and stored as the document's complement of type 2, catalog descriptions and the
// one-line domicile.
class TComercioExteriorServices {
public:
    // The ComercioExterior 1.1 element among the children of a CFDI's Complemento; none when it
    // has none. Raises "Error no se encontro los datos de pago del xml" when Complemento has no
    // children.
    static std::unique_ptr<cce::tComercioExterior> GET_CE_DTO_FROM_NODE_XML(const TXMLNode& NODE1, TCON_DB* CON_DB);
    // None when the text is empty or is no ComercioExterior.
    static std::unique_ptr<cce::tComercioExterior> GET_CE_DTO_FROM_XML(const QByteArray& XML, TCON_DB* CON_DB);
    // The stored row's complement; none when the row is missing or its XML is empty.
    static std::unique_ptr<cce::tComercioExterior> GET_CE_DTO(int vfolio, TCON_DB& CON_DB);
    static void SET_CE_XML_TO_DTO(const ComercioExterior11::TXMLComercioExterior& Icp, cce::tComercioExterior& CE,
                                  cce::TSelecPlantilla tipoPlantilla);
    static bool INSDATA_TO_MAP(const TXMLNode& N_ITEM, TCP_ATRIBUTOS& MAPA, const QString& KEY_);
    // The kind's key set; prefijo the editor's control prefix and MAPADESTINO the kind's map
    // (for goods item INDX; null when there is no such item).
    static TCP_CLAVES GET_PLANTILLA(QString& prefijo, cce::TSelecPlantilla tipoPlantilla, TCP_ATRIBUTOS*& MAPADESTINO,
                                    cce::tComercioExterior& CE_DTO, int INDX);
    static void setData_from_edit_To_map(TCP_ATRIBUTOS& MAPA_Destino, TEditField& EDIT, const QString& key_);

    // Writes the complement (also as "cpresult3.XML" in the working folder) into stored row TRX
    // and commits; returns the element's text. CertificadoOrigen and Subdivision must be whole
    // numbers (the conversion error, nothing stored).
    static QString SAVE_CE_FROM_DTO_TO_XML(int TRX, const cce::tComercioExterior& Ce, TCON_DB& CONDB);
    static QByteArray CE_TO_XML(const cce::tComercioExterior& Ce);
    static void SAVE_EMISOR_FROM_MAPA_TO_XML(const cce::tComercioExterior& CE,
                                             ComercioExterior11::TXMLComercioExterior_Emisor emisor);
    static void SAVE_RECEPTOR_FROM_MAPA_TO_XML(const cce::tComercioExterior& CE,
                                               ComercioExterior11::TXMLComercioExterior_Receptor receptor);
    static void SAVE_CE_MERCANCIAS(const cce::tComercioExterior& CE,
                                   ComercioExterior11::TXMLComercioExterior_Mercancias mercancias);

    // The stored-row operations of the complement store, always of type 2 by exit folio.
    static void find_OR_Create_CartaProteDTO(int folsal, TCON_DB& VCONDB, TCARTAPORTEBEAN& cpbean);
    static std::optional<TCARTAPORTEBEAN> FIND_CARTAPORTE(const TCARTAPORTEBEAN& CPBEAN, TCON_DB& CONDB);
    static void INSERT_AND_GET_CARTAPORTE(TCARTAPORTEBEAN& CPBEAN, TCON_DB& CONDB);
    static void INSERT_UPDATE_CARTAPORTE(TCARTAPORTEBEAN& CPBEAN, TCON_DB& CONDB);

    // The address catalogs of the complement: Pais, Estado, Municipio and Localidad (filtered by
    // Estado), Colonia (filtered by CodigoPostal).
    static TCORRESPONDENCIA_CATALOGO CORRESPONDENCIA();
    static std::optional<TPROD_SATBEAN> GET_VAL_CAT_FROM_ID(const QString& key_, const QString& valorID,
                                                            const TCP_ATRIBUTOS* MAPA_FUENTE, TCON_DB& CON_SAT);
    // "CALLE:" + street, then " NUM. EXT:", " NUM. INT:", " COLONIA:(code) description", ... " CP:".
    static QString GET_DOMICILIO(const TCP_ATRIBUTOS* MAPADATA, TCON_DB& VCONNSAT);
};
