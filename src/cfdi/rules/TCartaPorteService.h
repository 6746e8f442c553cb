#pragma once
#include "cfdi/records/TCARTAPORTEBEAN.h"
#include "cfdi/records/TCARTA_PORTE.h"
#include "cfdi/records/cartaporte30.h"
#include "core/base/RowTypes.h"
#include "core/records/TPROD_SATBEAN.h"
#include <QStringList>
#include <memory>
#include <optional>

class TCON_DB;
class TEditField;

// The stored complements of documents (Carta Porte, Comercio Exterior): every other part of
// the program reaches FAC_ELEC_CARTAPORTE through these operations. A document's complement is
// found by its exit folio and its type (1 Carta Porte, 2 Comercio Exterior), so the two
// complements of one document never stand for each other.
class TCartaPorteService {
public:
    static constexpr qint16 kCARTA_PORTE = 1;
    static constexpr qint16 kCOMERCIO_EXTERIOR = 2;

    // By TRX_CP when it is above 0, else the newest row of FOLIOSALIDA with the row's type
    // (a row without type asks for the Carta Porte) when the folio is above 0; else none.
    static std::optional<TCARTAPORTEBEAN> FIND_CARTAPORTE(const TCARTAPORTEBEAN& row, TCON_DB& conn);
    // The exit folio's complement of the type in row, created empty when there is none.
    static void find_OR_Create_CartaProteDTO(int folioSalida, TCON_DB& conn, qint16 typeComplemento,
                                             TCARTAPORTEBEAN& row);
    // The stored row when there is one; else row becomes a new empty complement of the type
    // (user 1, the server's date-time, TRX_CP from counter "D") and is inserted. Commits.
    static void INSERT_AND_GET_CARTAPORTE(TCARTAPORTEBEAN& row, TCON_DB& conn, qint16 typeComplemento);
    // Saves row's XML into the stored row it finds (row takes that row's TRX_CP). A row known
    // only by its exit folio and type (TRX_CP 0) is inserted when it has none; a row id without
    // a row, or a row without exit folio, raises "Error: NO EXISTE EL COMPLEMENTO " + id and
    // stores nothing. Commits.
    static void INSERT_UPDATE_CARTAPORTE(TCARTAPORTEBEAN& row, TCON_DB& conn);

    // The SAT value of an attribute's code from its catalog (Carta Porte correspondence), the
    // code cut to 12 characters; the filter is the node's value of the filtering attribute when
    // a node is given, else the filter given. None when the attribute has no catalog or the
    // value is not in it.
    static std::optional<TPROD_SATBEAN> LOAD_DESCRIPCION_FROM_CATALOGOS(const QString& key, const QString& code,
                                                                        TCON_DB& satConn, const QString& filter,
                                                                        const TCP_ATRIBUTOS* source = nullptr);
    // The same with the filter taken only from the node.
    static std::optional<TPROD_SATBEAN> GET_VAL_CAT_FROM_ID(const QString& key, const QString& code, TCON_DB& satConn,
                                                            const TCP_ATRIBUTOS* source = nullptr);
    // The one-line address of the location IDUbicacion = id ("CALLE:", " NUM. EXT:", ...), with
    // catalog descriptions (the code when the catalog has none). Opens the SAT catalogs of the
    // setting "DB_SAT" with the main database's parameter lines, and closes them.
    static QString GET_DOMICILIO(const QList<TUBICACION>* ubicaciones, const QString& id, const TMapString& settings,
                                 const QStringList& mainDbParams);
    // The same on an open connection to the SAT catalogs.
    static QString GET_DOMICILIO(const QList<TUBICACION>& ubicaciones, const QString& id, TCON_DB& sat);

    // Fills the DTO from delivery route VID_RUTA: head, locations (the company's address from
    // settings, one destination per document), goods grouped by barcode, vehicle and driver.
    static void FILL_PRODUCTOS_TO_CP_FROM_RUTA(int VID_RUTA, TCON_DB& conn, TCARTA_PORTE& cp,
                                               const TMapString& settings);
    static void FILL_PRODUCTOS_UBICACION_TO_CP_FROM_ITEMS(const TListMapString& ventas, TCARTA_PORTE& cp, TCON_DB& conn,
                                                          const TMapString& settings);
    static void FILL_PRODUCTOS_TO_CP_FROM_ITEMS(const TListMapString& lineas, TCARTA_PORTE& cp, TCON_DB& conn);
    static void FILL_VEHICULO_TO_CP_FROM_RUTA(int VID_VEHICULO, TCON_DB& conn, TCARTA_PORTE& cp);
    static void FILL_AUTOTRANS_TO_CP_FROM_RUTA(int VID_CHOFER, TCON_DB& conn, TCARTA_PORTE& cp);
    // One good per line of document (company 1) VTIPODOC VSERIE-VFOLIO.
    static void LOAD_PRODUCTOS_FROM_TRASLADO_TO_CP(const QString& VSERIE, int VTIPODOC, TCARTA_PORTE& cp, TCON_DB& conn,
                                                   int VFOLIO);
    // PesoBrutoTotal := the goods' PesoEnKg summed, NumTotalMercancias := the number of goods.
    static void VALIDAR_PESO_TOTAL_MERCANCIA(TCARTA_PORTE& cp);
    // TotalDistRec := the destinations' DistanciaRecorrida summed.
    static void VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(TCARTA_PORTE& cp);

    // Writes the DTO as the CartaPorte element (also saved as "cpresult3.XML" in the working
    // folder) into stored row VTRX_CP and commits; returns the element's text.
    static QString SAVE_CP_FROM_DTO_TO_XML(int VTRX_CP, const TCARTA_PORTE& cp, TCON_DB& conn);
    // The CartaPorte element's text of the DTO, in the writer's attribute order.
    static QByteArray CP_TO_XML(const TCARTA_PORTE& cp);
    static void SAVE_CP_MERCANCIAS(const TCARTA_PORTE& cp, CartaPorte30::TXMLCartaPorte_Mercancias mercancias);
    static void SAVE_CP_TRANSPORTE(const TCARTA_PORTE& cp, CartaPorte30::TXMLCartaPorte_FiguraTransporte figuras);

    // The DTO of stored row VTRX_CP; none when the row is missing or its XML is empty.
    static std::unique_ptr<TCARTA_PORTE> GET_CP_DTO(int VTRX_CP, TCON_DB& conn);
    // The DTO of a CartaPorte element's text; none when it is empty or no CartaPorte.
    static std::unique_ptr<TCARTA_PORTE> GET_CP_DTO_FROM_XML(const QByteArray& xml);
    // The DTO of a CartaPorte element by the five readers.
    static std::unique_ptr<TCARTA_PORTE> GET_CP_DTO_FROM_NODE(const CartaPorte30::TXMLCartaPorte& root);
    static void SET_CP_HEAD_TO_DTO(const CartaPorte30::TXMLCartaPorte& node, TCARTA_PORTE& cp);
    static void SET_UBICACIONES_TO_DTO(const CartaPorte30::TXMLCartaPorte& node, TCARTA_PORTE& cp);
    static void SET_MERCANCIAS_TO_DTO(const CartaPorte30::TXMLCartaPorte& node, TCARTA_PORTE& cp);
    static void SET_MERCANCIAS_AUTOTRANSPORTE_TO_DTO(const CartaPorte30::TXMLCartaPorte& node, TCARTA_PORTE& cp);
    static void SET_FIGURASTRANSPORTE_TO_DTO(const CartaPorte30::TXMLCartaPorte& node, TCARTA_PORTE& cp);

    // The stored Carta Porte as it goes to be stamped. A Carta Porte 3.0 without an origin or a
    // destination, or whose Autotransporte lacks the Seguros AseguraRespCivil or PolizaRespCivil,
    // raises naming what is missing, as does one with Autotransporte whose figure of kind 01
    // (the operator) has no NumLicencia; so does one whose TotalDistRec is outside 0.01 to 99999 or
    // whose NumLicencia does not have 6 to 16 characters. One whose IdCCP is empty or "0" gets
    // "CCC" and the last 33 characters of a new UUID, written into its stored row at once
    // (committed on a connection of its own), so that every later attempt sends the same id; a
    // trial (cfditrial) gets one and stores none.
    static QString FOR_STAMPING(const TCARTAPORTEBEAN& row, TCON_DB& conn);
    static inline const QString kMissing = "Error: LA CARTA PORTE NO TIENE ";
    // The refusal of a Carta Porte that lacks what (kMissing + what), with what the user does.
    static QString missing(const QString& what)
    {
        return kMissing + what + ": COMPLETELA CON SU BOTON DE CARTA PORTE ANTES DE GUARDAR (F12)";
    }

    // The attribute's text into the map; an empty or absent one removes the key. True when copied.
    static bool INSDATA_TO_MAP(const TXMLNode& node, TCP_ATRIBUTOS& map, const QString& key);
    // An editor control into the map (see copyEditToMap).
    static void setData_from_edit_To_map(TCP_ATRIBUTOS& map, TEditField& edit, const QString& key);

private:
    static void insertNew(TCARTAPORTEBEAN& row, TCON_DB& conn);
};
