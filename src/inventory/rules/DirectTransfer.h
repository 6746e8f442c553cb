#pragma once
#include "core/records/TMATERIA.h"
#include <QList>
#include <QString>
#include <memory>

class TCON_DB;
class TDMod;

// A transfer between two warehouses built from products: lines gathered as pending box rows of a
// capture number (typed, copied from a quotation or from packing lists), resumable until saved;
// saving turns the capture into a box folio whose movement pair, packing-list marks and layer
// work commit together, posts the layers, and uploads the transfer when that process is set up.
class DirectTransfer {
public:
    enum class Mode { mod_manual, mod_romaneo };
    struct Warehouse {
        QString CLAVE, DESCRIPCION;
        int UBICACION = 0;
    };
    struct Line {
        QString ID_MATERIAL, NOMBRE, DESC_UNIDAD, ID_CAJA;
        int N_CAJAS = 0, FECHA = 0;
        double KGS = 0;
    };

    explicit DirectTransfer(TDMod& dmod);
    ~DirectTransfer();
    DirectTransfer(const DirectTransfer&) = delete;
    DirectTransfer& operator=(const DirectTransfer&) = delete;

    // "VALIDAR_ALMACEN_ES_": the movement type restricts the warehouses; "VALIDAR_ONLY_EXIT_PROD_":
    // only exits.
    bool validarAlmacenes() const { return validarAlmacenes_; }
    bool onlyExit() const { return onlyExit_; }
    // The warehouses of movement type item (0 "SALIDA", 1 "ENTRADA").
    void VALIDAR_ALMACENES(int item);
    // Leaving the origin: without warehouse validation its location gives the mode.
    void setOrigin(const QString& clave);
    const QList<Warehouse>& origins() const { return origins_; }
    const QList<Warehouse>& destinations() const { return destinations_; }
    bool exitMode() const { return exit_; }
    QString modeCaption() const;
    QString windowCaption() const;

    // Starts a new capture: a new number, manual mode, nothing chosen.
    void start();
    int TRX_GEN() const { return trx_; }
    int TRX_INICIAL() const { return trxInicial_; }
    // "Ultima captura": checked gives the newest pending capture (0 when none), unchecked the
    // number this capture started with.
    int lastCapture(bool checked);

    // "Aceptar" for capture number trx with the warehouses chosen. Raises "NO EXISTE ESA TRX:" or
    // "Error: DEBES SELECCIONAR EL ALMACEN ORIGEN Y DESTINO..."; returns the message of a capture
    // already saved ("LA TRX YA FUE GUARDADA CON EL FOLIO:"), else empty text.
    QString accept(int trx, const QString& origin, const QString& destination);
    // The folio shown: a preview of the next one until saved.
    int folio() const { return folio_; }
    bool accepted() const { return accepted_; }
    bool saved() const { return saved_; }
    Mode mode() const { return mode_; }
    bool canAdd() const { return accepted_ && !saved_ && mode_ == Mode::mod_manual; }
    bool canSave() const { return accepted_ && !saved_ && !saveFailed_; }
    bool canPrint() const { return saved_; }
    bool canQuote() const { return accepted_ && !saved_; }

    // The product of the next line by its barcode; false (and none) when no product has it.
    bool selectProduct(const QString& cb);
    void setProduct(const TMATERIA& product) { product_ = product; }
    const TMATERIA& product() const { return product_; }
    // "Agregar": one line of the selected product with the boxes typed in "CAJAS" (a whole number,
    // 0 included); raises the Spanish message of a refusal.
    void add(const QString& quantityText, const QString& boxesText);
    // "Eliminar".
    void remove(const Line& line);
    QList<Line> lines();

    // The lines of quotation idCot, at the origin.
    void addQuotation(int idCot);
    // "ROMANEO": the refusal of a capture that has lines, else empty.
    QString romaneoRefusal();
    // The packing lists ids (numbers separated by ",") as the capture's lines, at the origin.
    // Returns "SIN SELECCION..." for no selection, "CODIGOS SIN PRODUCTO: " + the barcodes of list
    // lines that match no product, else empty text.
    QString loadPackingLists(const QString& ids);

    // "GUARDAR" with the remark typed. Raises "Error inesperado:" + the cause when nothing was
    // saved. Returns a warning when the transfer was saved but its layers stay pending
    // ("Error inesperado AL INSERTAR PEPS:") or its upload failed ("Error inesperado:"), else empty.
    QString save(const QString& observaciones);

    static inline const QString NO_EXISTE = "NO EXISTE ESA TRX:";
    static inline const QString YA_GUARDADA = "LA TRX YA FUE GUARDADA CON EL FOLIO:";
    static inline const QString SIN_ALMACENES = "Error: DEBES SELECCIONAR EL ALMACEN ORIGEN Y DESTINO...";
    static inline const QString SIN_MATERIAL = "Validacion no existe material seleccionado ...";
    static inline const QString CANTIDAD_NO_VALIDA = "Cantidad no válida, favor de verificar ...";
    static QString cajasNoValidas(const QString& text) { return "CAJAS: '" + text + "' no es un valor entero válido"; }
    static inline const QString ROMANEO_NO_VACIO = "Debe estar vacio el traspaso, para poder usar el romaneo";
    static inline const QString SIN_SELECCION = "SIN SELECCION...";
    static inline const QString SIN_PRODUCTO = "CODIGOS SIN PRODUCTO: ";
    static inline const QString ERROR_INESPERADO = "Error inesperado:";
    static inline const QString ERROR_PEPS = "Error inesperado AL INSERTAR PEPS:";
    static constexpr int PROC_TRASPASOS = 5;

private:
    QList<Warehouse> warehouses(const QString& sql, const QString& clave);
    int storeCommit(int folio);
    void upload(TCON_DB& conn);

    TDMod& dmod_;
    std::unique_ptr<TCON_DB> conn_;      // lists, counters and capture numbers
    std::unique_ptr<TCON_DB> capture_;   // the capture's pending rows
    bool validarAlmacenes_ = false, onlyExit_ = false;
    QList<Warehouse> origins_, destinations_;
    bool exit_ = true;
    int trx_ = 0, trxInicial_ = 0, folio_ = 0;
    QString origin_, destination_;
    bool accepted_ = false, saved_ = false, saveFailed_ = false;
    Mode mode_ = Mode::mod_manual;
    QString romaneos_;
    TMATERIA product_;
};
