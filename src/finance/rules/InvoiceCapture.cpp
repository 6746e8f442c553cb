/*
 * Captures a supplier's invoice: opens or resumes it, edits and prices its lines, and saves it
 * partially (status 10) or for good (status 0). Lines are written to DET_COMPRA at once, inside a
 * transaction on purchase_ that stays open until a save commits it or a cancel undoes it, while
 * short lookups use catalog_. open_ holds the invoice being captured, and most steps depend on
 * continuar having set it. Methods that touch the lines call takeUp first, to restore them from
 * the screen if that transaction was lost. The final save writes payable, charge and stock
 * together, then updates prices and posts layers after the commit.
 */
#include "finance/rules/InvoiceCapture.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TprodDao.h"
#include "finance/data/NullableDates.h"
#include "finance/data/TCOMPRA_DAO.h"
#include "finance/data/TCTAXPAG.h"
#include "finance/data/TPROVEEDOR_DAO.h"
#include "finance/data/TSOCIODAO.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/base/HostName.h"
#include "platform/db/EngineErrors.h"

namespace {

const QString COSTS_WARNING = "La entrada de factura se realizo con exito pero existio un problema en los costos";
const QString NOT_SAVED = "ERROR INESPERADO, NO SE GUARDARON LOS DATOS. ";
const QString NO_SIMULATION = "Error NO SE ENCONTRO PRODUCTO FAVOR DE EJECUTAR SIMULACION DE PRECIOS VENTA";

// The tax and discount columns are per unit, hence the product with CANTIDAD. One row comes back
// for each IVA and IEPS pair, and recalculate adds the rows up.
const QString TOTALS_QUERY =
    "SELECT D.IVA, D.IEPS, SUM(D.PRECIO*D.CANTIDAD) AS VTOT, SUM(D.CANTIDAD*D.TOTAL_IEPS) TOTIEPS, "
    "SUM(D.CANTIDAD*D.TOTAL_IVA) TOTIVA, SUM(D.CANTIDAD*D.PRECIOSINIVA) PSINIVA, SUM(D.CANTIDAD*D.PRECIO_SD) PSINIMP, "
    "SUM(D.CANTIDAD*D.IMPORTE_DESC_UNI) DESCUENTO FROM DET_COMPRA D WHERE D.CIA=:VCIA AND D.PROV=:VPROV AND "
    "D.FACTURA=:VFAC GROUP BY D.IVA, D.IEPS";

// A grid value as a number: ok is false for a null or a text that is not one.
double numberOf(const QVariant& value, bool* ok = nullptr)
{
    bool converted = false;
    double number = 0;
    if (!value.isNull()) {
        if (value.typeId() == QMetaType::QString) {
            const auto parsed = sysfmt::toFloat(value.toString().trimmed());
            converted = parsed.has_value();
            number = parsed.value_or(0);
        } else {
            number = value.toDouble(&converted);
        }
    }
    if (ok)
        *ok = converted;
    // A value that cannot be read counts as 0; callers that must tell it from a typed 0 pass ok.
    return converted ? number : 0;
}

QString textOf(const QVariantMap& row, const char* field) { return row.value(field).toString().trimmed(); }

// Keeps leading spaces, unlike trimmed(); postStock uses it for the layer's product and bar code.
QString trimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

}  // namespace

// The left joins keep a line whose product or unit is missing. The aliased product columns
// (IVAMAT, PORCIVAMAT, IEPSMAT, PORC_IEPSMAT) are read by priceLine, so renaming one here silently
// turns that tax into 0 there.
const QString InvoiceCapture::LINE_QUERY =
    "SELECT D.*, D.PRECIO*D.CANTIDAD AS VTOT, M.IVA IVAMAT, M.PORC_IVA PORCIVAMAT, M.IEPS IEPSMAT, "
    "M.PORC_IEPS PORC_IEPSMAT, U.DESCRIPCION DESC_UNIDAD FROM DET_COMPRA D LEFT JOIN MATERIA M ON D.CB=M.CB "
    "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=D.UNIDAD WHERE D.CIA=:VCIA AND D.PROV=:VPROV AND D.FACTURA=:VFAC "
    "ORDER BY D.CTRL ASC";

// Each name serves insertLine as table column, parameter name and key in the screen row, so it
// must be the same in all three. A DET_COMPRA column left out of this list is not restored by
// takeUp.
const QStringList InvoiceCapture::LINE_COLUMNS{"CIA",
                                               "PROV",
                                               "FACTURA",
                                               "CTRL",
                                               "PROD",
                                               "CB",
                                               "NOMBRE",
                                               "UNIDAD",
                                               "CAJAS",
                                               "CANTIDAD",
                                               "FACTOR_CONV",
                                               "CANTIDAD_TOTAL",
                                               "SALIDAS",
                                               "PRECIO",
                                               "TOTAL",
                                               "PRECIO_SD",
                                               "IMPORTE_DESC_UNI",
                                               "PORC_DESC_UNI",
                                               "PRECIOSINIVA",
                                               "PRECIO_COMPRA_NETO",
                                               "IVA",
                                               "IEPS",
                                               "PORC_IEPS",
                                               "GRADOS",
                                               "TOTAL_IVA",
                                               "TOTAL_IEPS",
                                               "IMPORTE_GANANCIA1",
                                               "IMPORTE_GANANCIA2"};

// Opens two connections because their transactions live differently: purchase_ keeps uncommitted
// lines for as long as the capture lasts, while catalog_ ends its transaction after each read. A
// failure in any step here leaves no capture object behind.
InvoiceCapture::InvoiceCapture(Connect connect, Session session, Ask ask)
        : connect_(std::move(connect)), session_(std::move(session)), ask_(std::move(ask))
{
    catalog_ = connect_();
    purchase_ = connect_();
    kept_ = std::make_unique<KeptWork>(*purchase_);
    kept_->begin();
    suppliers_ = TCATALOGOSDAO(*catalog_).GET_CATALOGO("CVE_PROV", "NOMBRE", "PROVEEDOR", "NOMBRE");
    inventoryChoice_ = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*catalog_, "HAB_MOD_INV_CAP_FAC_",
                                                                                 "TFCAP_FAC", session_.login);
    // A margin over 0 makes save check the profit percentage of the lines; 0 or less turns that
    // check off.
    margin_ = TPARAMS_DAO::GET_PARAM_TO_REAL(*catalog_, "VALIDAR_PORCENTAJE_UTILIDAD", "TFMATERIA");
    // Ends the transaction in which the supplier list and the two settings were read.
    TCON_DB::COMMIT(catalog_.get(), false);
}

// The return type is deduced from the body, so this definition has to stay above the methods that
// call it.
template <typename Read>
auto InvoiceCapture::fromCatalog(Read&& read)
{
    // Each read ends its transaction: the screen may stay open all day.
    return inTransaction(*catalog_, false, std::forward<Read>(read));
}

InvoiceCapture::~InvoiceCapture() = default;

// The rows are copied into a list inside the lambda, because the query belongs to a transaction
// that ends when the lambda returns.
TListMapString InvoiceCapture::warehouses()
{
    return fromCatalog([&] {
        db::Query q;
        catalog_->SET_PROPERTIES(q);
        q.setSQL("SELECT CLAVE, DESCRIPCION FROM ALMACEN WHERE CIA=:VCIA ORDER BY DESCRIPCION");
        q.bind("VCIA", session_.cia);
        q.open();
        return TIBQ_CONV::IBQTOLIST(q);
    });
}

TListMapString InvoiceCapture::currencies()
{
    return fromCatalog([&] {
        db::Query q;
        catalog_->SET_PROPERTIES(q);
        q.setSQL("SELECT ID_MONEDA, DESCRIPCION FROM MONEDA ORDER BY ID_MONEDA");
        q.open();
        return TIBQ_CONV::IBQTOLIST(q);
    });
}

QDateTime InvoiceCapture::serverNow()
{
    return fromCatalog([&] { return TUTILS_DB::SERVER_DATETIME(*catalog_); });
}

// Searches the list loaded by the constructor and does not go to the database.
QString InvoiceCapture::supplierKey(const QString& name) const
{
    return TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_STRING(name, " PROVEEDOR", suppliers_).trimmed();
}

// An unknown supplier gets currency 0, the one rateFor and checkRate treat as having a rate of 1.
int InvoiceCapture::supplierCurrency(const QString& supplier)
{
    const auto row = fromCatalog([&] { return TPROVEEDOR_DAO(*catalog_).GET_DATA_PROV(supplier); });
    return row ? row->value("MONEDA").toInt() : 0;
}

double InvoiceCapture::rateFor(int currency, const QDate& day)
{
    if (currency == 0)
        return 1;
    const double rate = fromCatalog([&] { return TCTAXPAG(*catalog_).GET_TC(day, currency); });
    // GET_TC answers -1 when it has no rate to give. The 1 put in its place is not accepted
    // silently: checkRate asks the user to confirm a rate of 1 in a currency other than 0.
    return rate == -1 ? 1 : rate;
}

// Finds the invoice by entry folio and series or by supplier and invoice number, and fills the
// caller's header with what is stored. The work is done on a local Open that replaces open_ only
// after the last check, so an exception from those checks leaves the earlier capture as it was.
InvoiceCapture::Opened InvoiceCapture::continuar(Header& header)
{
    takeUp();
    header.serie = header.serie.trimmed();
    if (header.porFolio) {
        const QString folio = header.folio.trimmed();
        if (folio.isEmpty())
            throw AppError("Error NO EXISTE EL FOLIO DE ENTRADA ");
        if (header.serie.isEmpty())
            throw AppError("Error NO EXISTE LA SERIE ");
        const auto rows = TCTAXPAG(*purchase_).FIND_FAC_BY_FOLIOIN_(sysfmt::toIntOrRaise(folio), header.serie);
        if (!rows)
            throw AppError("Error NO EXISTEN REGISTROS DEL FOLIO DE ENTRADA " + folio);
        // The folio search only supplies the key; from here on both ways of searching follow the
        // same path.
        header.proveedor = rows->first().value("ID_PROV");
        header.factura = rows->first().value("FACTURA");
        header.almacen = rows->first().value("ALMACEN");
    } else if (header.factura.trimmed().isEmpty()) {
        throw AppError("NO EXISTE NUMERO DE FACTURA ");
    }
    header.factura = header.factura.trimmed();
    // Only a proposal for the screen: with 41 as the last folio it shows 42. takeFolio decides the
    // real number at the save, and a stored purchase overwrites the proposal just below.
    if (!header.serie.isEmpty())
        header.folio = QString::number(TCTAXPAG::FIND_LAST_ID(*purchase_, header.serie) + 1);

    Open open{header.proveedor, header.factura, header.serie};
    // Must come after the proposal, so that the stored folio and series win over it.
    readStored(open, &header);

    Opened opened{open.status, QString()};
    // The save needs both; refusing here keeps the header open to type them, before any line.
    if (open.editable && header.serie.isEmpty())
        throw AppError("Error NO EXISTE LA SERIE ");
    if (open.editable && header.folio.trimmed().isEmpty())
        throw AppError("Error NO EXISTE EL FOLIO DE ENTRADA ");
    // Told as a message and not thrown, so that the invoice still opens and its lines can be
    // looked at; editable is false for these statuses and stops changes.
    if (open.status == 0 || open.status == 5)
        opened.message = "FACTURA YA CAPTURADA FAVOR DE VERIFICAR ";
    open_ = open;
    // Needs open_ already set, or the totals would stay at zero.
    recalculate();
    return opened;
}

// Loads the DEUDAS row into open and, when a header is given, into the header too. takeUp passes
// no header, so what the user has typed since is not overwritten. Without a row, open keeps the
// values it came with, and only editable is worked out again.
void InvoiceCapture::readStored(Open& open, Header* header)
{
    db::Query q;
    purchase_->SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM DEUDAS WHERE CIA=:VCIA AND ID_PROV=:VPROV AND FACTURA=:VFAC");
    q.bind("VCIA", session_.cia).bind("VPROV", open.proveedor).bind("VFAC", open.factura);
    q.open();
    if (!q.eof()) {
        open.status = q.field("STATUS").asInt();
        open.folio = q.field("FOLIO_ENTRADA").asInt();
        // This folio comes from a stored purchase, so takeFolio must keep it and not look for
        // another holder.
        open.folioUnsaved = false;
        open.trxWeb = q.field("TRX_WEB").asInt();
        open.fechaTrxWeb = q.field("FECHA_UPDATE_TRXWEB").asDate();
        open.serie = q.field("SERIE").asString().trimmed();
    }
    if (!q.eof() && header) {
        header->serie = open.serie;
        header->folio = QString::number(open.folio);
        header->almacen = q.field("ALMACEN").asString().trimmed();
        header->fechaFactura = q.field("FECHA_FAC").asDate();
        header->vencimiento = q.field("FECHA_VEN").asDate();
        header->recepcion = q.field("FECHA").asDateTime();
        header->moneda = q.field("MONEDA").asInt();
        // Fifteen significant digits keep the rate as stored; the default of six would turn
        // 17.123456 into 17.1235.
        header->tipoCambio = QString::number(q.field("TIPO_CAMBIO").asDouble(), 'g', 15);
    }
    q.close();
    // Status 10 is a partial save and may go on; save ends with status 0, after which the lines
    // are closed to editing.
    open.editable = open.status == -1 || open.status == 10;
}

// Does nothing while the kept transaction is alive. Once it is lost, the uncommitted lines are
// gone from the database, and the copy on the screen is used to write them again. Callers run it
// before they read or write lines, since otherwise they would work on a partial or empty detail.
void InvoiceCapture::takeUp()
{
    if (!kept_->lost())
        return;
    TCON_DB::ROLLBACK(purchase_.get());  // when no one ended it yet
    if (!open_ || !screenLines_) {
        // Nothing on a screen holds the lines the server undid: the capture ends, as CANCELAR ends it.
        open_.reset();
        totals_ = {};
        kept_->begin();
        return;
    }
    // Taken before the database is touched, because the screen now holds the only full copy of the
    // lines.
    const QList<QVariantMap> lines = screenLines_();
    try {
        // The status is read again because the invoice may have been saved elsewhere in the
        // meantime; if it is no longer editable, its stored lines are left alone.
        readStored(*open_, nullptr);
        if (open_->editable) {
            db::Query q;
            purchase_->SET_PROPERTIES(q);
            // Lines committed by an earlier partial save are still there. Without this delete,
            // three stored lines and five on the screen would try to make eight.
            q.setSQL("DELETE FROM DET_COMPRA WHERE CIA=:VCIA AND PROV=:VPROV AND FACTURA=:VFAC");
            q.bind("VCIA", session_.cia).bind("VPROV", open_->proveedor).bind("VFAC", open_->factura);
            q.exec();
            for (const QVariantMap& line : lines)
                insertLine(line);
        }
    } catch (...) {
        // A half restored detail is undone as a whole, and begin() below is not reached.
        TCON_DB::ROLLBACK(purchase_.get());
        throw;
    }
    // Starts keeping the transaction again only once the full detail is back in it.
    kept_->begin();
}

void InvoiceCapture::insertLine(const QVariantMap& line)
{
    // Builds the parameter list from the same names as the column list, so the two cannot fall out
    // of step.
    QStringList marks;
    for (const QString& column : LINE_COLUMNS)
        marks << ":" + column;
    db::Query q;
    purchase_->SET_PROPERTIES(q);
    q.setSQL("INSERT INTO DET_COMPRA (" + LINE_COLUMNS.join(',') + ") VALUES (" + marks.join(',') + ")");
    for (const QString& column : LINE_COLUMNS)
        q.bind(column, line.value(column));
    // The line belongs to the open invoice whatever the row says.
    q.bind("CIA", session_.cia).bind("PROV", open_->proveedor).bind("FACTURA", open_->factura);
    q.exec();
}

// For steps that make no sense without an invoice: it throws where lineParams binds empty values.
// The reference points into open_, so it must not be used after open_ is reset.
const InvoiceCapture::Open& InvoiceCapture::current() const
{
    if (!open_)
        throw AppError("NO EXISTE NUMERO DE FACTURA ");
    return *open_;
}

QVariantMap InvoiceCapture::lineParams() const
{
    return {{"VCIA", session_.cia},
            {"VPROV", open_ ? open_->proveedor : QString()},
            {"VFAC", open_ ? open_->factura : QString()}};
}

// Runs on purchase_, because the lines are uncommitted and belong to its transaction. It also
// closes and reopens the caller's query, so it serves as a refresh.
void InvoiceCapture::openLines(db::Query& query)
{
    takeUp();
    query.close();
    purchase_->SET_PROPERTIES(query);
    query.setSQL(LINE_QUERY);
    const QVariantMap params = lineParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bind(it.key(), it.value());
    query.open();
}

// Only a duplicated bar code returns a text. An unknown code and an invoice closed to editing both
// return empty, so an empty result does not prove that a line was added.
QString InvoiceCapture::addByBarcode(const QString& code)
{
    takeUp();
    if (!editable())
        return {};
    TprodDao dao;
    dao.PRODUCTO.CIA = session_.cia;
    dao.PRODUCTO.COD_BAR = code.trimmed().toUpper();
    const TListMapString rows = dao.GET_PROD_BY_CB_(*purchase_, QString(), -1);
    if (rows.size() > 1)
        return "ERROR: EXISTEN MAS DE UN PRODUCTO CON EL MISMO COD BAR";
    if (rows.isEmpty())
        return {};
    TMATERIA line = TCOMPRA_DAO::INS_MAPA_TO_BEANPROD(rows.first());
    // Quantity and price start at 0, to be typed on the new line.
    line.CANTIDAD = 0;
    line.PRECIO_COMPRA = 0;
    addLine(line);
    return {};
}

void InvoiceCapture::addProducts(const QList<TMATERIA>& products)
{
    takeUp();
    if (!editable())
        return;
    // Checked in a loop of its own, before the first insert, so that one product with factor 0
    // leaves none of the selection added.
    for (const TMATERIA& product : products)
        if (product.FAC_CONV == 0)
            throw AppError("Error no puede ser el factor de conversion 0, verificar en modulo de productos");
    for (const TMATERIA& product : products)
        addLine(product);
}

void InvoiceCapture::addLine(TMATERIA line)
{
    const Open& open = current();
    line.CIA = session_.cia;
    line.PROV = open.proveedor;
    line.FACTURA = open.factura;
    // Asked through purchase_, whose transaction holds the lines added before this one; callers
    // therefore insert one product at a time. The number is narrowed to 16 bits.
    line.CTRL = static_cast<qint16>(TCOMPRA_DAO::GET_CTRL(open.factura, open.proveedor, *purchase_));
    TCOMPRA_DAO::INS_PROD_COMPRA(line, *purchase_);
}

// Recomputes a line after an edit and returns only the columns to change; the row itself is left
// as it is. The flag says which price the user typed, PRECIO_SD without taxes or PRECIO with them,
// and the other one is derived.
QVariantMap InvoiceCapture::priceLine(const QVariantMap& row, bool pricesWithoutTaxes)
{
    takeUp();
    QVariantMap out;
    const QString priceField = pricesWithoutTaxes ? "PRECIO_SD" : "PRECIO";
    bool ok = false;
    const double typed = numberOf(row.value(priceField), &ok);
    // A blank or unreadable cell is written back as 0, so the screen shows the number the amounts
    // were computed with.
    if (!ok)
        out[priceField] = 0.0;
    const double cantidad = numberOf(row.value("CANTIDAD"), &ok);
    if (!ok)
        out["CANTIDAD"] = 0.0;
    const double descuento = numberOf(row.value("IMPORTE_DESC_UNI"));
    // The product's percentage counts only while its IVA flag is "1"; otherwise the rate is 0 even
    // if a percentage is stored.
    const double porcIva = textOf(row, "IVAMAT") == "1" ? numberOf(row.value("PORCIVAMAT")) : 0;
    // Typed with taxes, the line keeps its own IEPS percentage; typed without them, it takes the
    // product's current one.
    double porcIeps = numberOf(row.value("PORC_IEPS"));
    if (pricesWithoutTaxes)
        porcIeps = textOf(row, "IEPSMAT") == "1" ? numberOf(row.value("PORC_IEPSMAT")) : 0;
    const QString iva = textOf(row, "IVA"), ieps = textOf(row, "IEPS");
    const double grados = numberOf(row.value("GRADOS"));

    // Typed with taxes, the price is split exactly as typed, so its parts add up to it.
    TprodDao dao;
    // One of the two last amounts is 0 and tells GET_TAXES which way to work. The discount comes
    // off before taxes: 100 typed with a discount of 10 is taxed on 90.
    const TTAXES taxes = pricesWithoutTaxes
                             ? dao.GET_TAXES(iva, ieps, porcIva, porcIeps, grados, typed - descuento, 0, *purchase_)
                             : dao.GET_TAXES(iva, ieps, porcIva, porcIeps, grados, 0, typed, *purchase_);
    const double precio = pricesWithoutTaxes ? taxes.P_TOTAL : typed;
    out["PRECIO"] = precio;
    out["PRECIOSINIVA"] = taxes.P_SIN_IVA;
    out["TOTAL_IVA"] = taxes.IVA;
    out["TOTAL_IEPS"] = taxes.IEPS;
    out["PORC_IEPS"] = porcIeps;
    // Uses the price with taxes: 3 pieces at 116 give 348.
    out["TOTAL"] = precio * cantidad;
    out["PRECIO_COMPRA_NETO"] = taxes.P_SIN_IMPUESTOS;
    // Adds back the discount taken off above, so PRECIO_SD remains the price before discount and a
    // later pass does not discount it twice.
    out["PRECIO_SD"] = descuento + taxes.P_SIN_IMPUESTOS;
    return out;
}

// Reads the totals from the stored lines, not from the screen, so an edit must reach DET_COMPRA
// first. With no invoice open they are all zero. The returned reference follows later
// recalculations.
const InvoiceCapture::Totals& InvoiceCapture::recalculate()
{
    takeUp();
    totals_ = {};
    if (!open_)
        return totals_;
    db::Query q;
    purchase_->SET_PROPERTIES(q);
    q.setSQL(TOTALS_QUERY);
    q.bind("VCIA", session_.cia).bind("VPROV", open_->proveedor).bind("VFAC", open_->factura);
    q.open();
    double subtotal = 0, descuento = 0, iva = 0, ieps = 0, total = 0;
    for (; !q.eof(); q.next()) {
        subtotal += q.field("PSINIMP").asDouble();
        descuento += q.field("DESCUENTO").asDouble();
        iva += q.field("TOTIVA").asDouble();
        ieps += q.field("TOTIEPS").asDouble();
        total += q.field("VTOT").asDouble();
    }
    // Rounded as the labels show them; the save writes these very values.
    totals_.subtotal = roundHalfAwayFromZero(subtotal, 2);
    totals_.descuento = roundHalfAwayFromZero(descuento, 2);
    // Subtracts the rounded figures so that the three labels agree: 100.004 less 10.006 shows
    // 100.00, 10.01 and 89.99, where rounding the raw difference would show 90.00. The outer
    // rounding clears the residue of the floating point subtraction.
    totals_.subtotal2 = roundHalfAwayFromZero(totals_.subtotal - totals_.descuento, 2);
    totals_.iva = roundHalfAwayFromZero(iva, 2);
    totals_.ieps = roundHalfAwayFromZero(ieps, 2);
    totals_.total = roundHalfAwayFromZero(total, 2);
    return totals_;
}

// Leaves in rate the number to save with. Currency 0 gives 1 whatever was typed; any other
// currency needs a positive number. Only the final save passes store, so a partial save does not
// change the rate kept for that day.
void InvoiceCapture::checkRate(const Header& header, bool store, double& rate)
{
    rate = 1;
    if (header.moneda == 0)
        return;
    // Thousands separators are dropped first, so "1,017.5" is read as 1017.5.
    const auto typed = sysfmt::toFloat(header.tipoCambio.trimmed().remove(','));
    if (!typed || *typed <= 0)
        throw AppError("Error en el tipo de cambio, favor de verificar ... ");
    rate = *typed;
    if (rate == 1) {
        // A rate of 1 in another currency is what rateFor proposes when it finds none, so it needs
        // a confirmation; even when confirmed, it is not stored as the day's rate.
        if (!ask_("¿Estas seguro del tipo de cambio?"))
            throw AppError("Se cancela proceso de salvar captura");
    } else if (store) {
        TCTAXPAG(*purchase_).SET_TC(header.fechaFactura, header.moneda, rate);
    }
}

int InvoiceCapture::partnerId()
{
    return TSOCIODAO::GET_IDSOCIOFROMRFC(*purchase_, TMANAGER_LIST::FIND_IN_LIST(session_.settings, "RFC_CIA", true));
}

int InvoiceCapture::takeFolio()
{
    // A purchase keeps the folio it was first saved with; a new one takes the next of its
    // series from the counter, so two workstations never store one folio. A folio whose save
    // rolled back is stored by no purchase of this capture, but a downloaded purchase (numbered
    // by the highest folio stored) may have stored it meanwhile: then the capture takes another.
    if (open_->folioUnsaved && TCTAXPAG(*purchase_).FIND_FAC_BY_FOLIOIN_(open_->folio, open_->serie))
        open_->folio = 0;
    if (open_->folio == 0) {
        open_->folio = TCTAXPAG::NEXT_FOLIO_ENTRADA(*purchase_, open_->serie);
        // Stays set until a commit, so the next try after a failed save checks this folio again
        // before using it.
        open_->folioUnsaved = true;
    }
    return open_->folio;
}

void InvoiceCapture::storeHeader(TCUENTABEAN& record, const std::function<void(const TCUENTABEAN&)>& write)
{
    // A folio the counter gave that a purchase numbered some other way holds is given up for the next.
    TCTAXPAG::STORE_UNDER_ENTRY_FOLIO(record, *purchase_, [&](const TCUENTABEAN& b) {
        // The record may carry a different folio from the one takeFolio gave. open_ follows it
        // here because the header and the messages shown after the save take the folio from open_.
        open_->folio = b.VFOLIO_IN;
        write(b);
    });
}

// Builds the part shared by the DEUDAS and CARTERA records of both kinds of save. Amounts,
// exchange rate and partner are left to the caller, since a partial save has no amounts to store.
TCUENTABEAN InvoiceCapture::headerRecord(const Header& header, int status, int folio)
{
    const Open& open = current();
    TCUENTABEAN b;
    b.VCIA = session_.cia;
    b.VTIPO_DOC = 1;
    b.VFOLIO = open.factura;
    b.VFACTURA = open.factura;
    b.VFAC_ALM = header.almacen;
    b.VCVE_PROV = open.proveedor;
    b.VFECHA_RECEP = header.recepcion;
    b.VFECHAWEB = header.recepcion;
    b.VFECHA_DOC = QDateTime(header.fechaFactura, QTime(0, 0));
    b.VFECHA_VCTO = QDateTime(header.vencimiento, QTime(0, 0));
    b.VFECHA_CAP = TUTILS_DB::SERVER_DATETIME(*purchase_);
    b.VTIPO_PAGO = header.tipoPago;
    b.VMONEDA = header.moneda;
    b.VSTATUS = status;
    b.VFOLIO_IN = folio;
    b.VSERIE = open.serie;
    b.VIDUSER = session_.idUser;
    // A purchase imported from the central service keeps its transaction, which tells the
    // import where it stands, through every save that replaces its header.
    if (open.trxWeb > 0) {
        b.VTRX_WEB = open.trxWeb;
        // Without a stored date the field is emptied and does not keep the reception date set
        // above.
        b.VFECHAWEB = open.fechaTrxWeb.isValid() ? QDateTime(open.fechaTrxWeb, QTime(0, 0)) : QDateTime();
    }
    return b;
}

// Holds the checks common to both saves and leaves lines open on its first row. save needs the
// rows for the margin check and partialSave does not, so each closes the query itself.
const InvoiceCapture::Open& InvoiceCapture::savable(const Header& header, db::Query& lines)
{
    const Open& open = current();
    if (!open.editable)
        throw AppError("FACTURA YA CAPTURADA FAVOR DE VERIFICAR ");
    openLines(lines);
    if (lines.eof())
        throw AppError("Error detalle de factura vacia ");
    if (open.factura.isEmpty())
        throw AppError("Error: No existe num. de Factura ");
    if (header.folio.trimmed().isEmpty())
        throw AppError("Error NO EXISTE EL FOLIO DE ENTRADA ");
    return open;
}

// Stores the header with status 10 and commits it with the lines, leaving out payable, charge and
// stock. The invoice stays open and editable, and can be resumed later through continuar.
QString InvoiceCapture::partialSave(Header& header)
{
    takeUp();
    db::Query lines;
    const Open& open = savable(header, lines);
    lines.close();
    if (open.serie.isEmpty())
        throw AppError("Error NO EXISTE LA SERIE ");
    double rate = 1;
    checkRate(header, false, rate);
    const int socio = partnerId();
    recalculate();
    try {
        TCUENTABEAN b = headerRecord(header, 10, takeFolio());
        b.VTIPOCAMBIO = rate;
        b.VIDSOCIO = socio;
        storeHeader(b, [&](const TCUENTABEAN& record) { TCTAXPAG::INSERTAR_DEUDA(record, *purchase_); });
        // Commits the header and the lines written so far, since both are on this connection.
        TCON_DB::COMMIT(purchase_.get(), false);
        open_->folioUnsaved = false;
    } catch (const EntryFolioTaken&) {
        // Goes past the rollback below on purpose: the captured lines stay in the transaction for
        // another try.
        throw;
    } catch (...) {
        TCON_DB::ROLLBACK(purchase_.get());
        throw;
    }
    // Changed only after the commit, so a failed save does not make the capture look partially
    // saved.
    open_->status = 10;
    header.folio = QString::number(open_->folio);
    return "Guardado parcial exitoso ";
}

// Asks and checks first, then writes header, payable, charge, stock and pending layers in one
// transaction, and does the price and layer work after the commit. On success the capture is
// closed; on an exception open_ remains, so the user can correct and save again.
InvoiceCapture::Saved InvoiceCapture::save(Header& header)
{
    takeUp();
    db::Query lines;
    const Open& open = savable(header, lines);
    double rate = 1;
    checkRate(header, true, rate);
    if (margin_ > 0) {
        QString bad;
        // Walks the query that savable left open, which is why it is closed only afterwards.
        if (!TCOMPRA_DAO::validarPorcentajeUtilidadXcompra(lines, margin_, *purchase_, bad))
            throw AppError("Cambiar precio de venta al prodcuto:" + bad);
    }
    lines.close();
    const int socio = partnerId();
    if (open.serie.isEmpty())
        throw AppError("Error NO EXISTE LA SERIE ");
    // Declining returns a default Saved and leaves the invoice open.
    if (!ask_("Estas seguro de gurdar los datos, y la configuracion del inventario?"))
        return {};

    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    try {
        // Taken again right before writing, so the amounts stored match the lines in the
        // transaction and not an earlier screen.
        recalculate();
        if (totals_.total == 0)
            throw AppError("El Total es 0 ");
        TCUENTABEAN deuda = headerRecord(header, 0, takeFolio());
        deuda.VIMPORTE_ORIGINAL = totals_.total;
        deuda.VIVA = totals_.iva;
        deuda.VIEPS = totals_.ieps;
        deuda.VDESC = totals_.descuento;
        deuda.VTIPOCAMBIO = rate;
        deuda.VIDSOCIO = socio;
        storeHeader(deuda, [&](const TCUENTABEAN& record) {
            TCTAXPAG::EXEC_INS_DEUDA(
                record, {open.factura, totals_.subtotal2, dateOrNull(record.VFECHAWEB), session_.idUser}, *purchase_);
        });

        // A purchase imported with its payable keeps that payable and charge, now with this total.
        TCUENTABEAN cartera = headerRecord(header, 0, deuda.VFOLIO_IN);
        cartera.VIMPORTE_ORIGINAL = cartera.VIMPORTE = totals_.total;
        TCTAXPAG payables(*purchase_);
        // Zero updated rows means there is no payable yet, and only then is one inserted; the
        // charge below follows the same pattern, so neither is doubled.
        if (payables.ACTUALIZAR_CARTERA(cartera) == 0)
            payables.INSERTAR_CARTERA(cartera);
        if (TCOMPRA_DAO::UPDATE_CARGO_PROV(session_.cia, open.factura, open.proveedor, totals_.total, *purchase_) == 0)
            TCOMPRA_DAO::INS_PAGO_PROV(session_.cia, 1, open.factura, 20, 0, header.recepcion, QDate(), QString(),
                                       totals_.total, 0, 1, 0, open.proveedor, "NUEVA FACTURA", *purchase_);
        // Without this choice the layers stay empty, and afterCommit skips the posting.
        if (header.afectarInventario)
            layers = postStock(header, rate);
        // The pending work commits together with the purchase, so layers that fail to post
        // afterwards remain on record.
        if (!layers.isEmpty())
            lote = PendingLayers().record(*purchase_, layers);
        TCON_DB::COMMIT(purchase_.get(), false);
        open_->folioUnsaved = false;
    } catch (const EntryFolioTaken& e) {
        // The header is the save's first write: the capture keeps its lines for the next try.
        throw AppError(NOT_SAVED + e.message(), e.detail());
    } catch (const std::exception& e) {
        // This also undoes the lines added since the last commit; takeUp writes them again from
        // the screen once it finds the transaction lost.
        TCON_DB::ROLLBACK(purchase_.get());
        throw db::retold(e, NOT_SAVED);
    }

    // open refers to open_, so this is the folio that was really written.
    header.folio = QString::number(open.folio);
    Saved saved{true, afterCommit(header, layers, lote)};
    saved.messages << "Datos Guardados correctamente";
    // Must follow afterCommit, which still reads the series, folio and supplier from open_.
    open_.reset();
    totals_ = {};
    simulation_.clear();
    return saved;
}

// Writes one stock movement per line within the save's transaction and returns the layers to be
// posted after the commit. An exception here ends the save, movements included.
TLIST_INV_PEPS InvoiceCapture::postStock(const Header& header, double rate)
{
    const Open& open = current();
    TINV_PEPS prices(purchase_.get());
    TMOV_DIRECTOS mov;
    TLIST_INV_PEPS layers;
    db::Query q;
    openLines(q);
    for (; !q.eof(); q.next()) {
        const int ctrl = q.field("CTRL").asInt();
        // A line an imported purchase already brought into stock is not entered twice.
        if (TCOMPRA_DAO::EXISTE_ENTRADA_FACTURA(session_.cia, open.factura, open.proveedor, ctrl, *purchase_))
            continue;
        TOBJ_INV_PEPS layer;
        layer.VCIA = session_.cia;
        layer.PK_MATERIAL = trimRight(q.field("PROD").asString());
        layer.VPROV_IN = open.proveedor;
        layer.PK_VALE = open.factura;
        // The layer's company, product, supplier and invoice must be set before this call, because
        // the layer is all it receives.
        const double unitPrice = prices.GET_SET_PRECIOS_COMPRA(layer);
        const double cantidad = q.field("CANTIDAD").asDouble();
        const double storedFactor = q.field("FACTOR_CONV").asDouble();
        // The value of the whole line in local currency: a price of 10, a rate of 17.5, 3 units
        // and a factor of 12 give 6300. A factor of 0 counts as 1 here so as not to wipe out the
        // amount, though the movement and the layer still receive the stored 0.
        const double amount = unitPrice * rate * cantidad * (storedFactor == 0 ? 1 : storedFactor);

        mov.VALMACEN = header.almacen;
        mov.VALM_MOV = header.almacen;
        mov.VCIA = static_cast<qint16>(session_.cia);
        mov.VMAT = q.field("PROD").asString().trimmed();
        mov.VFECHA = header.recepcion;
        mov.VSTATUS = MovCode::ENTRADA_FACTURA;
        mov.VCANTIDAD = cantidad;
        mov.VFAC_CONV = storedFactor;
        mov.VORDEN = 0;
        mov.VOBSERV = "ENTRADA X FACTURA";
        mov.VVALE = open.factura;
        mov.VCAM_OR = "0";
        mov.VCAM_DEST = "0";
        mov.VUNI = q.field("CAJAS").asInt();
        mov.VP_COMPRA = amount;
        mov.VP_VENTA = 0;
        mov.VPROVEEDOR = open.proveedor;
        mov.VCVE_UNIDAD = static_cast<qint16>(q.field("UNIDAD").asInt());
        mov.VCTRL = static_cast<qint16>(ctrl);
        mov.VFACTURA = open.factura;
        mov.INS_ALMACEN(purchase_->DB_.get(), purchase_->DBT_.get());

        layer.FECHA = header.recepcion;
        layer.PK_ALMACEN = header.almacen;
        layer.PK_ALM_MOV = session_.warehouse;
        layer.C_CAN = cantidad;
        layer.FAC_CONV = storedFactor;
        layer.C_VCO = "0";
        layer.C_VCD = "0";
        layer.C_TIPO_MOV = MovCode::ENTRADA_FACTURA;
        layer.UNIDAD = q.field("UNIDAD").asInt();
        layer.CB = trimRight(q.field("CB").asString());
        layer.P_COMPRA = amount;
        layer.USUARIO = session_.idUser;
        layer.VCTRL_IN = ctrl;
        // Sale prices are looked up only when the user chose to update them. A single line missing
        // from the simulation then stops the save, so prices are not updated for part of the
        // purchase.
        if (header.actualizarPrecioVenta && !GET_PRECIOS_MOST(layer))
            throw AppError(NO_SIMULATION);
        layers << layer;
    }
    return layers;
}

// Loads the lines that simulate works on and replaces any earlier simulation. It has to run again
// after lines change, because GET_PRECIOS_MOST matches them by line number and product.
void InvoiceCapture::fillSimulation()
{
    takeUp();
    db::Query q;
    openLines(q);
    simulation_ = TCTAXPAG::FILL_LIST_BEAN_DETAIL(q).value_or(QList<TDETALLE_COMPRA>());
}

void InvoiceCapture::simulate(const QStringList& margins, const QString& subtotal, const QString& discount)
{
    // Accepts thousands separators, "1,250.50" being 1250.5, and raises on a text that is not a
    // number.
    const auto number = [](const QString& text) { return sysfmt::toFloatOrRaise(QString(text).remove(',').trimmed()); };
    QList<double> m;
    for (const QString& margin : margins)
        m << number(margin);
    // Checked before the six are indexed below; the simulated lines have not been touched yet.
    if (m.size() != 6)
        throw AppError("Error: SE ESPERAN SEIS PORCENTAJES DE GANANCIA");
    TCOMPRA_DAO::GET_SIM_PRECIO_MOST(simulation_, m[0], m[1], m[2], m[3], m[4], m[5], number(subtotal),
                                     number(discount));
}

bool InvoiceCapture::GET_PRECIOS_MOST(TOBJ_INV_PEPS& MAT_PEPS) const
{
    bool found = false;
    for (const TDETALLE_COMPRA& d : simulation_) {
        // Both line number and product must match, so a product entered on two lines gets the
        // prices of each. Trimming both sides matters because the layer's key keeps its leading
        // spaces.
        if (d.VCTRL != MAT_PEPS.VCTRL_IN || d.VPROD.trimmed() != MAT_PEPS.PK_MATERIAL.trimmed())
            continue;
        MAT_PEPS.P_VENTA1 = d.VIMPORTE_GANANCIA1_2;
        MAT_PEPS.P_VENTA2 = d.VIMPORTE_GANANCIA2_2;
        MAT_PEPS.P_VENTA3 = d.VIMPORTE_GANANCIA3_2;
        // The loop goes on after a match, so if two simulated lines matched, the later one would
        // win.
        found = true;
    }
    return found;
}

// Works on a purchase that is already committed, so its failures are gathered as messages and do
// not turn the save into an error. Sale prices come first, in a transaction of their own on
// purchase_, then the layers are posted and the purchase prices updated.
QStringList InvoiceCapture::afterCommit(const Header& header, const TLIST_INV_PEPS& layers, qint64 lote)
{
    QStringList messages;
    if (header.actualizarPrecioVenta) {
        // A failed update is undone at once, so no later save can commit part of it.
        QString failure;
        try {
            failure = TprodDao::UPDATE_PRECIOS_VENTA(*purchase_, layers, header.precioVenta1, header.precioVenta2,
                                                     header.precioVenta3, session_.idUser);
        } catch (const std::exception& e) {
            failure = db::toldAndLogged(e, "InvoiceCapture");
        }
        if (failure.isEmpty()) {
            TCON_DB::COMMIT(purchase_.get(), false);
        } else {
            TCON_DB::ROLLBACK(purchase_.get());
            messages << failure;
        }
    }
    // No stock was entered, so there is neither a lot to post nor a purchase price to update.
    if (layers.isEmpty())
        return messages;

    const QString name = purchase_->DB_->databaseName;
    const QStringList& params = purchase_->DB_->params;
    // The purchase is committed: the user reads that it is stored, never to capture it again.
    const QString entry = QString("DE ENTRADA SERIE %1 FOLIO %2").arg(current().serie.trimmed()).arg(current().folio);
    // The user reads a warning that names the stored entry, while the log gets its own text, which
    // may carry more detail.
    const auto warn = [&](const QString& failure, const QString& logged) {
        messages << TINV_PEPS::storedWarning(entry, failure);
        logCosts(COSTS_WARNING + ": " + logged);
    };
    try {
        // Built from the database name and the first two connection parameters, not from
        // purchase_. QStringList::value gives an empty text when a parameter is missing, where
        // indexing would not be valid.
        TINV_PEPS peps(name, params.value(0), params.value(1));
        const QString failure = peps.EXEC_PENDIENTE(lote, layers);
        if (!failure.isEmpty())
            warn(failure, failure);
        // Tried even when the posting reported a failure, since that only adds a warning; an
        // exception from the posting does skip it.
        if (!peps.UPDATE_PRECIOS_COMPRA(layers, session_.settings).isEmpty())
            messages << "No se guardo en el historico de precios: Avisar al administrador";
        peps.FREE_OBJ();
    } catch (const std::exception& e) {
        warn(db::describeError(e), TERRORSDAO::textOf(e));
    }
    return messages;
}

// Identifies the workstation by its "CN" setting or, when that is empty, by the computer's name.
// Supplier and invoice are added only while open_ is set, one more reason for save to reset it
// last.
void InvoiceCapture::logCosts(const QString& text)
{
    TERROR_BEAN bean;
    bean.FECHA = QDateTime::currentDateTime();
    bean.PVENTA = TMANAGER_LIST::FIND_IN_LIST(session_.settings, "CN");
    if (bean.PVENTA.isEmpty())
        bean.PVENTA = hostname::computerName();
    bean.MODULO = "COMPRAS";
    bean.ERROR = text + (open_ ? " |PROV:" + open_->proveedor + " |FAC:" + open_->factura : QString());
    const QStringList& params = purchase_->DB_->params;
    TERRORSDAO::INSERT_ERROR(bean, purchase_->DB_->databaseName, params.value(0), params.value(1));
}

// Undoes the lines added since the last commit, so an invoice saved partially goes back to that
// state and is not deleted. begin() follows because the same connection serves the next capture.
void InvoiceCapture::cancel()
{
    TCON_DB::ROLLBACK(purchase_.get());
    kept_->begin();
    open_.reset();
    totals_ = {};
}

// Ends both connections, dropping uncommitted lines. Unlike cancel, it does not begin the kept
// work again, so no capture should follow it.
void InvoiceCapture::close()
{
    if (purchase_) {
        TCON_DB::ROLLBACK(purchase_.get());
        TCON_DB::CLOSE_CONN(purchase_.get());
    }
    if (catalog_)
        TCON_DB::COMMIT(catalog_.get(), true);
    open_.reset();
}
