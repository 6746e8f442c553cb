/*
 * Settles a consignment: loads its lines, takes the returned quantity and presentation per line,
 * and hands the whole to TCONSIGBUSINESS. Every load goes through loadConsignment, which sets the
 * kind, folio and series that later reads and writes use as their key. Each edit is written and
 * committed at once on the form's connection, then reload() reads the lines and both totals again.
 * GUARDARClick therefore passes only the key, because the typed values are already in the
 * database.
 */
#include "sales/ui/TFDEV_CONSIG.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TCONSIGDAO.h"
#include "sales/rules/TCONSIGBUSINESS.h"
#include "sales/ui/TFCCONSIGNACION.h"
#include "sales/ui/TFPRODUCTOS.h"
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kAmounts = "###,###,###.0";

}  // namespace

TFDEV_CONSIG::TFDEV_CONSIG(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("DEVOLUCION DE PRODUCTOS EN CONSIGNACION");
    conn_ = TDMod::current().newConnection();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    EDFOL_CONSIG = new QLineEdit;
    EDFOL_CONSIG->setMaximumWidth(100);
    BBFIND = new QPushButton("...");
    BBUSCAR = new QPushButton("BUSCAR");
    BBPRODUCTO = new QPushButton("Seleccionar producto devolucion");
    BBGUARDAR = new QPushButton("GUARDAR");
    top->addWidget(new QLabel("FOLIO CONSIGNACION"));
    top->addWidget(EDFOL_CONSIG);
    top->addWidget(BBFIND);
    top->addWidget(BBUSCAR);
    top->addStretch();
    top->addWidget(BBPRODUCTO);
    top->addWidget(BBGUARDAR);
    layout->addLayout(top);

    auto* captions = new QGridLayout;
    LFOLIO = new QLabel("0");
    LSERIE = new QLabel;
    LCLIENTE = new QLabel;
    LVENTA = new QLabel;
    LCONSIGNACION = new QLabel;
    captions->addWidget(new QLabel("FOLIO"), 0, 0);
    captions->addWidget(LFOLIO, 0, 1);
    captions->addWidget(new QLabel("SERIE"), 0, 2);
    captions->addWidget(LSERIE, 0, 3);
    captions->addWidget(new QLabel("CLIENTE"), 0, 4);
    captions->addWidget(LCLIENTE, 0, 5);
    captions->addWidget(new QLabel("VENTA"), 1, 0);
    captions->addWidget(LVENTA, 1, 1);
    captions->addWidget(new QLabel("CONSIGNACION"), 1, 2);
    captions->addWidget(LCONSIGNACION, 1, 3);
    captions->setColumnStretch(5, 1);
    layout->addLayout(captions);

    model_ = new TGridModel(this);
    model_->setColumns({{"CTRL", "RENGLON", 40, {}},
                        {"PRODUCTO", "CLAVE PRODUCTO", 80, {}},
                        {"DESC_PROD", "DESCRIPCION", 200, {}},
                        {"DESC_UNIDAD_CONSIG", "UNIDAD CONSIG", 90, {}},
                        {"IMPORTE", "IMPORTE CONSIGNADO", 80, "###,###,##0.00"},
                        {"P_V_U", "PU", 70, "###,###,##0.00"},
                        {"CANTIDAD", "CANTIDAD CONSIGNADA", 70, {}},
                        {"CANTIDAD_DEV", "DEVOLUCION", 80, {}},
                        {"CANTIDAD_VENDIDA2", "VENDIDOS", 70, {}},
                        {"IMPORTE_D", "IMPORTE", 80, kAmounts},
                        {"DESC_UNIDAD_DEV", "UNIDAD DEV", 80, {}},
                        {"DESC_PROD_DEV", "PRODUCTO DEVUELTO", 160, {}},
                        {"CB_DEV", "CODIGO DE BARRAS DEVUELTO", 110, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, model_, false);
    // The handler's result tells the grid whether the typed text was taken. Only two fields are
    // editable, so whatever is not CB_DEV is a returned quantity.
    model_->setEditable({"CANTIDAD_DEV", "CB_DEV"}, [this](TMapString& row, const QString& field, const QString& text) {
        return field.compare("CB_DEV", Qt::CaseInsensitive) == 0 ? saveReturnBarcode(row, text)
                                                                 : saveReturned(row.value("CTRL").toInt(), text);
    });
    DBG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                         | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(DBG);

    connect(BBFIND, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FINDClick(); }); });
    connect(EDFOL_CONSIG, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [this] { FINDClick(); }); });
    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCARClick(); }); });
    connect(BBPRODUCTO, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SELECCIONAR_PRODUCTOClick(); }); });
    connect(BBGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDARClick(); }); });
}

TFDEV_CONSIG::~TFDEV_CONSIG()
{
    try {
        // After closeEvent has run through, conn_ is null and nothing is left to end. Otherwise
        // the order is the same as there: the model lets go of the query, the query closes, and
        // only then is the transaction committed.
        if (conn_) {
            model_->releaseQuery();
            query_.close();
            TCON_DB::COMMIT(conn_.get(), true);
        }
    } catch (...) {
    }
}

void TFDEV_CONSIG::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        // The query belongs to conn_, so the model and the query must be done with it before the
        // connection is committed and destroyed.
        model_->releaseQuery();
        query_.close();
        TCON_DB::COMMIT(conn_.get(), true);
        conn_.reset();
    });
    Tfwingen2::closeEvent(event);
}

void TFDEV_CONSIG::BUSCARClick()
{
    TFCCONSIGNACION picker(this);
    picker.LISTAR();
    picker.exec();
    // The choice comes back through the run's shared CONSIGNACION, not through the result of
    // exec(). A negative folio there empties the screen.
    const TCONSIGBEAN& c = TDMod::current().CONSIGNACION;
    loadConsignment(c.TIPO_DOC_CON, c.FOLIO_CON, c.SERIE_CON, c.IDCLIENTE);
}

void TFDEV_CONSIG::FINDClick()
{
    const QString typed = EDFOL_CONSIG->text().trimmed();
    bool ok = false;
    const int folio = typed.toInt(&ok);
    // Text that is not a whole number leaves the consignment on screen as it was.
    if (!ok)
        return;
    loadConsignment(8, folio, "0", TCONSIGDAO::GET_CLIENTE(8, folio, "0", *conn_));
    TCON_DB::COMMIT(conn_.get(), false);
}

void TFDEV_CONSIG::loadConsignment(int kind, int folio, const QString& serie, int customer)
{
    // The key is stored before the folio is checked, so an emptied screen also has a negative
    // folio_, which SELECCIONAR_PRODUCTOClick tests before it opens the picker.
    kind_ = kind;
    folio_ = folio;
    serie_ = serie;
    model_->clear();
    if (folio < 0) {
        LFOLIO->setText("0");
        LSERIE->clear();
        LCLIENTE->clear();
        LVENTA->clear();
        LCONSIGNACION->clear();
        return;
    }
    LFOLIO->setText(QString::number(folio));
    LSERIE->setText(serie);
    const TDMod& dm = TDMod::current();
    // A customer of 0 or less has no name to look up, and the caption stays blank.
    LCLIENTE->setText(customer > 0 ? tclientes(*conn_, dm.LOGIN).GET_NOMBRE_CLIENTE(dm.CIA, customer) : QString());
    reload();
}

void TFDEV_CONSIG::reload()
{
    // The position is taken before the rows are replaced, because new rows would lose it.
    const int row = DBG->currentIndex().isValid() ? DBG->currentIndex().row() : 0;
    // query_ is a member used again for each load, so the model has to release it before it is
    // reopened.
    model_->releaseQuery();
    TCONSIGDAO::GET_DET_CONSIG(TDMod::current().CIA, kind_, folio_, query_, *conn_, serie_);
    // The lines of one document are few: all of them are read, so the consigned amount is theirs.
    TListMapString rows = TIBQ_CONV::IBQTOLIST(query_);
    // The rows are now held in memory, so the query can close before the commit further down ends
    // the transaction.
    query_.close();
    double consigned = 0;
    for (const TMapString& r : rows)
        consigned += TCONVERS_::STRTOFLOAT_(r.value("IMPORTE"));
    model_->setRows(rows);
    LVENTA->setText(formatFloat(kAmounts, TCONSIGDAO::GET_TOT_VENTA(kind_, folio_, *conn_, serie_)));
    LCONSIGNACION->setText(formatFloat(kAmounts, consigned));
    TCON_DB::COMMIT(conn_.get(), false);
    // The remembered row is limited to the last one: with row 7 remembered and 5 lines read,
    // min(7, 4) selects row 4. An empty document selects nothing.
    if (model_->rowCount() > 0)
        DBG->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
}

bool TFDEV_CONSIG::saveReturned(int ctrl, const QString& text)
{
    // Becomes true only after the commit, so a failed update reports false to the grid and queues
    // no reload.
    bool written = false;
    ui::guarded(this, [&] {
        TCONSIGDAO::UPDATE_CANTIDAD_DEV(TCONVERS_::unformatfloat(text), serie_, ctrl, folio_, kind_, *conn_);
        TCON_DB::COMMIT(conn_.get(), false);
        written = true;
    });
    // The lines are read again once the grid has taken the change.
    if (written)
        QMetaObject::invokeMethod(
            this, [this] { ui::guarded(this, [this] { reload(); }); }, Qt::QueuedConnection);
    return written;
}

void TFDEV_CONSIG::SELECCIONAR_PRODUCTOClick()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid() || folio_ < 0)
        return;
    // A copy, so the line stays the same while the picker runs its own event loop.
    const TMapString line = model_->row(current.row());
    TFPRODUCTOS picker(returnPresentations(line), this);
    picker.exec();
    if (picker.selected())
        setReturnPresentation(line, *picker.selected());
}

// The offer depends on the line's product and conversion factor. Both the picker and a typed
// barcode use this list, so they accept the same presentations. FACTOR_CONV is not among the
// grid's columns, so the model's rows must keep the query's other fields too.
TListMapString TFDEV_CONSIG::returnPresentations(const TMapString& line)
{
    const TListMapString offered = TCONSIGBUSINESS::returnPresentations(
        line.value("PRODUCTO"), TCONVERS_::STRTOFLOAT_(line.value("FACTOR_CONV")), TDMod::current().CIA, *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    return offered;
}

void TFDEV_CONSIG::setReturnPresentation(const TMapString& line, const TMapString& presentation)
{
    // Barcode, unit and factor are written together from one presentation, so that a line cannot
    // mix the unit of one with the factor of another.
    TCONSIGDAO::UPDATE_DEV_CONSIGNACION(presentation.value("CB"), presentation.value("UNIDAD").toInt(), serie_,
                                        line.value("CTRL").toInt(), folio_, kind_, *conn_,
                                        TCONVERS_::STRTOFLOAT_(presentation.value("FACTOR_CONV")));
    TCON_DB::COMMIT(conn_.get(), false);
    reload();
}

bool TFDEV_CONSIG::saveReturnBarcode(const TMapString& line, const QString& barcode)
{
    // Only a presentation the picker would offer is taken, with its own unit and factor.
    bool taken = false;
    // The return inside leaves only the lambda. A barcode that matches nothing, or an exception on
    // the way, leaves taken false and the edit is refused.
    ui::guarded(this, [&] {
        for (const TMapString& presentation : returnPresentations(line))
            if (presentation.value("CB").trimmed() == barcode) {
                // The list being walked is a temporary that is gone when the queued call runs, so
                // the chosen presentation is copied and captured by value, like the line.
                const TMapString chosen = presentation;
                // Queued because setReturnPresentation ends in reload(), which would replace the
                // model's rows while the grid is still handling this edit.
                QMetaObject::invokeMethod(
                    this, [this, line, chosen] { ui::guarded(this, [&] { setReturnPresentation(line, chosen); }); },
                    Qt::QueuedConnection);
                taken = true;
                return;
            }
    });
    return taken;
}

void TFDEV_CONSIG::GUARDARClick()
{
    TListMapString rows;
    for (int r = 0; r < model_->rowCount(); ++r)
        rows << model_->row(r);
    // The check sees all lines as shown, and an empty text means there is no objection. Nothing
    // has been settled yet when it refuses.
    const QString refused = TCONSIGBUSINESS::refusal(rows);
    if (!refused.isEmpty()) {
        ui::error(refused, this);
        return;
    }
    const TDMod& dm = TDMod::current();
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn_);
    // Ends the transaction that reading the server's time used on this connection before the
    // settlement starts on its own.
    TCON_DB::COMMIT(conn_.get(), false);
    const TRESUL_PROCESO result =
        TCONSIGBUSINESS::SAVE_CONSIGNACION(dm.CIA, dm.ALMACEN.GET_ALM(), {dm.DBZUVA.databaseName, dm.DBZUVA.params},
                                           {kind_, folio_, serie_}, now, dm.PARAMS.value("IDUSER").toInt());
    // Nothing in this class enables these controls again, so one form settles one consignment.
    // After any other status they stay usable and GUARDAR can be tried again.
    if (result.STATUS_ID == TRESUL_PROCESO::FINISHED) {
        BBGUARDAR->setEnabled(false);
        DBG->setEnabled(false);
        BBUSCAR->setEnabled(false);
    }
    ui::show(result.STATUS_ID == TRESUL_PROCESO::FINISHED ? ui::Kind::Information : ui::Kind::Error, result.DESC_RES,
             this);
}
