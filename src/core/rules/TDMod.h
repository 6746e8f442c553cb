#pragma once
#include "cfdi/records/TCFDI_RELBEAN.h"
#include "cfdi/records/TCOMPLEMENTOS.h"
#include "core/base/RowTypes.h"
#include "core/data/talmacen.h"
#include "core/records/TCAMBIO.h"
#include "core/records/TMATERIA.h"
#include "einvoice_admin/records/GlobalInvoiceValues.h"
#include "finance/records/TPAGOS.h"
#include "inventory/records/TRUTADETBEAN.h"
#include "inventory/records/TCAJA.h"
#include "platform/base/AppError.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "sales/records/TCONSIGBEAN.h"
#include "sales/records/TPREVENTABEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <QDateTime>
#include <QTime>
#include <exception>
#include <functional>
#include <memory>

class TCON_DB;

// A start-up failure: kPrefix + the reason, shown before the reason alone; the program then
// ends. Raised while the failure is handled, it keeps that failure (cause) for the screens,
// which tell it in their own words.
class StartupError : public AppError {
public:
    static inline const QString kPrefix = "Error al crear los datos de dmod:";
    explicit StartupError(const QString& reason, std::exception_ptr cause = std::current_exception())
            : AppError(kPrefix + reason), reason_(reason), cause_(std::move(cause))
    {
    }
    const QString& reason() const { return reason_; }
    const std::exception_ptr& cause() const { return cause_; }

private:
    QString reason_;
    std::exception_ptr cause_;
};

// The data module: the state of the run that every subsystem shares (settings, company,
// user, default warehouse, the main database and its transaction, shared records) and the
// start-up that fills it.
class TDMod {
public:
    // PATH_APP: the folder that holds conf.ini, with its trailing separator.
    explicit TDMod(const QString& pathApp);
    // Asks for the access code of a locked point of sale at start-up and returns only when
    // it was given. The program installs its dialog here; with none installed a locked point
    // of sale stays closed.
    using Unlock = std::function<void(TCON_DB& conn, int seed)>;
    static void setPointOfSaleUnlock(Unlock unlock);
    // Shows the lines of one sale document (series, folio, document kind, line kind 0 or 2 goods,
    // any other services). The program installs its viewer here.
    using DetailViewer = std::function<void(const QString& serie, int folio, int doc, int lineKind)>;
    static void setDetailViewer(DetailViewer viewer);
    // Opens the viewer of a document unless the user's view block is set; raises when no
    // viewer is installed.
    void INI_FORM_DET(const QString& VSERIE, int VFOL, int DOC, int TF) const;
    ~TDMod();
    TDMod(const TDMod&) = delete;
    TDMod& operator=(const TDMod&) = delete;

    // The data module of the run (the program creates one; tests may create their own).
    static TDMod* instance();
    // The same, for screens that cannot work without one: raises "No hay modulo de datos".
    static TDMod& current();

    // The start-up; any failure raises StartupError.
    void DataModuleCreate();
    std::unique_ptr<TCON_DB> INI(const QString& Vfile);
    std::unique_ptr<TCON_DB> INI_CONNECTION(const QString& VPATH, int VYEAR, const QString& VPASSDB);
    // The per-year name: "_" and the year before the extension of the file part. Without a
    // year any name is taken as it is; with one, a file name without extension raises
    // "Error CONEXION:SIN FORMATO CONOCIDO".
    static QString yearDatabaseName(const QString& base, int year);

    // The company database as the settings file names it (before the per-year rule).
    const QString& BASE_DATABASE() const { return baseDatabase_; }

    // A new connection to the main database of the run (name and its two parameter lines).
    std::unique_ptr<TCON_DB> newConnection() const;

    void set_fecha_from_datetime(const QDateTime& fechahora);
    QString FECHAHORA(const QString& FECHA);
    void udpate_db();

    // Inserts in the data module's transaction; the caller commits (udpate_db). The receivable
    // rows of manual documents are written without a series, so they carry "A".
    void INS_CARTERA(int VCIA, int VTIPO_DOC, int VFOLIO, int VCLIENTE, int VHABILI, int VTIPO_PAGO,
                     const QDate& VFECHA, const QDate& VFECHA_VCTO, const QString& VORIGEN, double VIMPORTE,
                     double VPAGADO, const QVariant& VALM);
    void INS_PAGO(int VCIA, int VTIPO_DOC, int VFOLIO, int VTIPO_PAGO, int VID_BANCO, const QDateTime& VFECHA,
                  const QDate& VFECHA_COB, const QString& VNO_CHEQUE, double VIMPORTE, int VTIPO_MOV,
                  const QVariant& VNC, const QVariant& VALM);
    void INS_PAGO_PROV(int VCIA, int VTIPO_DOC, const QString& VFOLIO, int VTIPO_PAGO, int VID_BANCO,
                       const QDateTime& VFECHA, const QDate& VFECHA_COB, const QString& VNO_CHEQUE, double VIMPORTE,
                       int VTIPO_MOV, int VNO_DOC, const QVariant& VNC, const QString& VID_PROV,
                       const QVariant& VCONCEP);
    // The movements of a supplier invoice, for a grid.
    db::Query& FIND_DET_FAC(const QString& VFAC, const QString& VID_PROV);
    // "" when the warehouse holds canti of the product, else the reason.
    QString existencia(const QString& valm, const QString& vprod, double canti);
    // "(" + words + "  PESOS " + cents + "/100 M.N.)", upper case.
    static QString cantidad_letra(double cantidad);
    // The number of a text with thousands separators ("1,234,567.5"); raises when not a number.
    static double unformatfloat(const QString& cad);

    // State of the run.
    QString PATH_APP;
    TMapString PARAMS;  // the settings dictionary
    int CIA = 1;
    QString NOM_SYS;
    QString LOGIN;
    int ID_USER = 0;
    QString NOMBRE_USUARIO;
    int TIPO_USUARIO = 0;  // the logged-in user's type, 1 the administrator
    // The current type: the user's type at login, then the document-kind index of the last sale
    // screen. It grants nothing; permissions follow TIPO_USUARIO and the menu.
    int TIPO_ACTUAL = 0;
    int INACTIVE_TIME = 0;
    bool BLOCK_VIEW = false;
    bool LOGUEADO = false;
    QString PCFC;
    int YEAR = 0;
    int NUM_PROD = 0;
    QString DB_NAME;      // the database name of the run
    QString DB_PASSWORD;  // plain, for the password line
    bool BLOQUEO_PV = false;
    int IDLE_TICKS = 0;
    QTime RELOJ;  // the software clock
    talmacen ALMACEN;
    int FOLIO_SAL_PREVENTA = 0;  // exit folio of the pre-sale open on the sale-entry screen
    QStringList SCHEDULE_CAT, SCHEDULE_INV, SCHEDULE_VEN, SCHEDULE_COM;
    TCON_DB* CONN_BUSQ = nullptr;
    // The value picked in the SAT catalog picker; an empty SEL_ID_SAT means nothing was picked.
    QString SEL_ID_SAT, SEL_DESC_SAT, SEL_DESC2_SAT;
    // The currency picker's further values: the system currency id and its SAT datum.
    QString SEL_ID_MONEDA, SEL_DATO_SAT;
    TMATERIA MATERIA_SEL;               // the product search's single pick (empty CVE_ALM: none)
    QList<TMATERIA> LISTA_MATERIA_SEL;  // its multiple pick

    // The product lines a suggested order is limited to: line ids joined by ","; empty, all.
    QString SEL_IDS_LINEA;
    // Packing lists: the producer suggestion chosen on the list screen (a brand-product row,
    // empty: none) and the lists chosen ("," between numbers, empty: none).
    TMapString ROMANEO_SUGERENCIA;
    QString ROMANEOS_SELECCIONADOS;

    TPAGOS PAGOS;
    QList<TPAGOS> LISTA_PAGOS;
    TCAMBIO CAMBIO;
    TPREVENTABEAN PREVENTA;
    QList<TVENTAGRAL> LISTA_VENTAS;
    TCONSIGBEAN CONSIGNACION;
    TCFDI_RELBEAN CFDI_REL;

    // Invoices to the general public: the global-information values saved in the invoicing
    // parameters dialog, taken by the next invoices; empty at start-up.
    GlobalInvoiceValues FAC_GLOBAL;

    // The complements every stamp of the run hands to its build (the INE editor's under "COMP_INE").
    TCOMPLEMENTOS COMPLEMENTOS;
    // The document kind of the e-invoicing administration's last search, which its later listings
    // and the batch stamp use.
    int TIPO_DOC_ADM = 0;
    // Delivery routes: the documents the sale picker chose for a route, and the route number the
    // route manager picked in picking mode (0: none).
    QList<TRUTADETBEAN> LISTA_RUTA_DET;
    int ID_RUTA_SEL = 0;

    // Weighed boxes: the box captured by hand (TFCAP_CAJA) and the product key of the last one.
    TCAJAG CAJAG;
    QString CAJAG_ULTIMO_PRODUCTO;

    // The main database (its name and two parameter lines are what each operation's own
    // connection is made from) and the data module's own transaction.
    db::Database DBZUVA;
    db::Transaction IBTZUVA;

private:
    void startUp();
    db::Database* mainDatabase();  // connected
    db::Query& moduleQuery(std::unique_ptr<db::Query>& query);

    std::unique_ptr<db::Query> IBQ;
    std::unique_ptr<db::Query> IBQGEN;
    QString baseDatabase_;  // the deciphered "SERVERDB"
};
