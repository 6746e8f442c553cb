#include "inventory/ui/TFRUTADETALLE.h"
#include "core/base/TCON_DB.h"
#include "core/data/tclientes.h"
#include "core/data/tusuario.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/records/RouteStates.h"
#include "inventory/rules/RouteActions.h"
#include "inventory/ui/RouteUi.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/SaleLoader.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
TFRUTADETALLE::ReturnsScreen& returnsScreen()
{
    static TFRUTADETALLE::ReturnsScreen screen;
    return screen;
}
constexpr int kStates[] = {RouteState::Pending, RouteState::Finished, RouteState::Error};
constexpr int kReadOnlyGrey = 15132902;
}  // namespace

void TFRUTADETALLE::setReturnsScreen(ReturnsScreen screen) { returnsScreen() = std::move(screen); }

TFRUTADETALLE::TFRUTADETALLE(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("DETALLE ENTREGA");
    conn_ = TDMod::current().newConnection();

    auto* head = new QHBoxLayout;
    STFOLIO = new QLabel;
    LCLIENTE = new QLabel;
    LIMPORTE = new QLabel;
    LFECHA = new QLabel;
    LRUTA = new QLabel;
    const std::pair<const char*, QLabel*> labels[] = {{"FACTURA / NOTA", STFOLIO},
                                                      {"CLIENTE", LCLIENTE},
                                                      {"IMPORTE", LIMPORTE},
                                                      {"FECHA VENTA", LFECHA},
                                                      {"RUTA", LRUTA}};
    for (const auto& [caption, label] : labels) {
        head->addWidget(new QLabel(caption));
        label->setStyleSheet("font-weight: bold");
        head->addWidget(label);
    }
    head->addStretch();

    GRID = new TGridModel(this);
    DBG = RouteUi::grid(GRID, {{"PRODUCTO", "CLAVE PRODUCTO", 90, {}},
                               {"DESC_DET_ALL", "DESCRIPCION", 300, {}},
                               {"N_CAJAS", "NUM. CAJAS", 70, {}},
                               {"CANTIDAD", "CANTIDAD VENDIDA", 80, {}},
                               {"PRECIO", "PRECIO U", 90, "###,###,##0.00"},
                               {"TOTAL", "IMPORTE", 100, "###,###,##0.00"}});

    auto* remarks = new QGroupBox("OBSERVACIONES");
    auto* rv = new QVBoxLayout(remarks);
    auto* rb = new QHBoxLayout;
    BMAS = new QPushButton("+");
    BSAVE = new QPushButton("SAVE");
    CBSTAT = new QComboBox;
    CBSTAT->addItems({"PENDIENTE ENTREGA", "FINALIZADO", "ERROR ENTREGA"});
    BDEVOLUCION = new QPushButton("DEVOLUCION");
    rb->addWidget(BMAS);
    rb->addWidget(BSAVE);
    rb->addWidget(CBSTAT);
    rb->addWidget(BDEVOLUCION);
    rb->addStretch();
    rv->addLayout(rb);
    RE_OBSERVACIONES = new QPlainTextEdit;
    RE_OBSERVACIONES->setMaximumHeight(80);
    rv->addWidget(RE_OBSERVACIONES);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(DBG, 1);
    layout->addWidget(remarks);
    resize(900, 520);

    // Returns are for administrators and for users allowed on the returns screen.
    const TDMod& run = TDMod::current();
    const TListMapVariant user = tusuario::GET_DATA_USER_TO_MAP(run.ID_USER, *conn_);
    const bool admin = !user.isEmpty() && user.first().value("TIPO").toString().trimmed() == "1";
    BDEVOLUCION->setEnabled(admin || !tusuario::GET_DATA_USER_PERMISO_TO_MAP(run.ID_USER, "TFDEVOL", *conn_).isEmpty());
    BMAS->setEnabled(false);
    BSAVE->setEnabled(false);
    remarkReadOnly(true);

    connect(DBG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { moveToLine(); }); });
    connect(BMAS, &QPushButton::clicked, this, [this] { editRemark(); });
    connect(BSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SAVE(); }); });
    connect(BDEVOLUCION, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { DEVOLUCION(); }); });
}

TFRUTADETALLE::~TFRUTADETALLE() { GRID->releaseQuery(); }

void TFRUTADETALLE::SET_DATA_INI(TbtnMov1 mode, int idRuta, const QString& serie, int folio, int td)
{
    mode_ = mode;
    IDRUTA = idRuta;
    SERIE = serie;
    FOLIO = folio;
    TD = td;
    const TVENTAGRAL venta = SaleLoader::LOAD_VENTA_GRAL(serie, folio, td, 1, *conn_);
    STFOLIO->setText(QString::number(folio));
    LIMPORTE->setText(QString::number(venta.vtotal, 'f', 2));
    LFECHA->setText(venta.VFEHAMOV.toString("dd/MM/yyyy"));
    LCLIENTE->setText(tclientes(*conn_, TDMod::current().LOGIN).GET_NOMBRE_CLIENTE(1, venta.VCLIENTE));
    LRUTA->setText(QString::number(idRuta));
    GRID->releaseQuery();
    SaleLinesLoader::LOAD_VENTA_DETALLE_ON_QRY(lines_, folio, td, 1, serie, *conn_);
    GRID->setQuery(&lines_);
    if (GRID->rowCount() > 0)
        DBG->setCurrentIndex(GRID->index(0, 0));
}

int TFRUTADETALLE::currentCtrl() const
{
    const int row = DBG->currentIndex().row();
    return row >= 0 && row < GRID->rowCount() ? GRID->value(row, "CTRL").toInt() : -1;
}

void TFRUTADETALLE::remarkReadOnly(bool readOnly)
{
    RE_OBSERVACIONES->setReadOnly(readOnly);
    RE_OBSERVACIONES->setStyleSheet(readOnly ? QString("background: %1").arg(TGridModel::windowsColour(kReadOnlyGrey).name())
                                             : QString("background: white; color: blue"));
}

void TFRUTADETALLE::moveToLine()
{
    RE_OBSERVACIONES->clear();
    remarkReadOnly(true);
    const int ctrl = currentCtrl();
    const bool editable = ctrl >= 0 && mode_ != b_only_read2;
    BMAS->setEnabled(editable);
    BSAVE->setEnabled(editable);
    CBSTAT->setCurrentIndex(-1);
    if (ctrl < 0)
        return;
    db::Query q;
    TRUTADAO::OBTENER_RUTA_DETALLE_BY_CTRL(IDRUTA, FOLIO, TD, ctrl, SERIE, q, *conn_);
    if (q.isEmpty())
        return;
    RE_OBSERVACIONES->setPlainText(q.field("OBSERVA").asString().trimmed());
    const int state = q.field("STATUS_RDD").asInt();
    for (int i = 0; i < 3; ++i)
        if (kStates[i] == state)
            CBSTAT->setCurrentIndex(i);
}

void TFRUTADETALLE::editRemark() { remarkReadOnly(false); }

void TFRUTADETALLE::SAVE()
{
    const int item = CBSTAT->currentIndex();
    if (item < 0 || item > 2)
        throw AppError("Error ESTATUS, SELECCIONAR ESTATUS...");
    RouteActions([] { return TDMod::current().newConnection(); })
            .saveLineResult(IDRUTA, FOLIO, TD, SERIE, currentCtrl(), kStates[item],
                            RE_OBSERVACIONES->toPlainText().left(200));
    remarkReadOnly(true);
    ui::info("DATOS GUARDADOS ...", this);
}

void TFRUTADETALLE::DEVOLUCION()
{
    if (!returnsScreen())
        throw AppError("NO DISPONIBLE TODAVIA: DEVOLUCION");
    returnsScreen()(FOLIO, this);
}

void TFRUTADETALLE::closeEvent(QCloseEvent* event)
{
    GRID->releaseQuery();
    lines_.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
