#include "einvoice_admin/ui/TFAC_ELEC_ADM_CANCELAR.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFOBSERVACIONES.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TVENTAD.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kMascaraImporte = "###,###,###.0";
const int kKinds[] = {1, 3, 10, 4, 7, 6};
const char* const kCaptions[] = {"FACTURAS", "NOTAS DE CREDITO", "PAGOS", "ANTICIPOS", "NOTA DE CARGO", "TRASLADO"};
const QDateTime kCorteColores(QDate(2018, 9, 1), QTime(0, 0));

QList<TGridModel::Column> columnsOf(int tab)
{
    QList<TGridModel::Column> c{{"SERIE", "SERIE"},
                                {"FOLIO", tab == TFAC_ELEC_ADM_CANCELAR::PAGOS ? "FOLIO" : "NOTA REM"}};
    if (tab == TFAC_ELEC_ADM_CANCELAR::FACTURAS)
        c << TGridModel::Column{"TIPOVENTA", "TIPOVENTA"};
    c << TGridModel::Column{"STAT_NOT_REM", "STAT_NOT_REM"} << TGridModel::Column{"FECHA", "FECHA"}
      << TGridModel::Column{"CLIENTE", "CVE"} << TGridModel::Column{"NOMBRE", "NOMBRE"}
      << TGridModel::Column{"ALIAS_CLIENTE", "ALIAS_CLIENTE"};
    const QString money = TCOMPROBANTE::kMASCARA_TOTAL;
    c << TGridModel::Column{"TOTAL", "TOTAL", 0, money}
      << TGridModel::Column{tab == TFAC_ELEC_ADM_CANCELAR::FACTURAS ? "PAGOSCFDI" : "PAGADO", "ABONO", 0, money}
      << TGridModel::Column{"TOTAL", "SALDO", 0, money} << TGridModel::Column{"SERIE_CFDI", "SERIE_CFDI"}
      << TGridModel::Column{"FOLIO_CFDI", "CFDI"} << TGridModel::Column{"UUID", "UUID", 260}
      << TGridModel::Column{"STAT_CFDI", "STAT_CFDI"} << TGridModel::Column{"MAIL_FACTURAS", "MAIL_FACTURAS"};
    return c;
}

int bgr(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace

// The progress bar as the builders move it.
class TFAC_ELEC_ADM_CANCELAR::Progress : public TCFDIProgress {
public:
    explicit Progress(QProgressBar* bar) : bar_(bar) {}
    int Max() const override { return bar_->maximum(); }
    void SetPosition(int position) override
    {
        bar_->setValue(position);
        bar_->repaint();
    }

private:
    QProgressBar* bar_;
};

int TFAC_ELEC_ADM_CANCELAR::kindOf(int tab) { return tab >= 0 && tab < 6 ? kKinds[tab] : -1; }

TFAC_ELEC_ADM_CANCELAR::TFAC_ELEC_ADM_CANCELAR(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FAC_ELEC_ADM_CANCELAR");
    TDMod& run = TDMod::current();
    conn_ = run.newConnection();
    comprobantes_ = std::make_unique<TCOMPROBANTE>(*conn_);

    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    CBCLI = new QComboBox;
    CBCLI->setEditable(true);
    CBCLI->setMinimumWidth(260);
    DTP1 = new QDateEdit(QDate::currentDate());
    DTP2 = new QDateEdit(QDate::currentDate());
    for (QDateEdit* d : {DTP1, DTP2}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    BBFIND_CLI = new QPushButton("BUSCAR FACTURAS");
    filters->addWidget(new QLabel("CLIENTE"));
    filters->addWidget(CBCLI, 1);
    filters->addWidget(new QLabel("FECHA INICIAL"));
    filters->addWidget(DTP1);
    filters->addWidget(new QLabel("FECHA FINAL"));
    filters->addWidget(DTP2);
    filters->addWidget(BBFIND_CLI);
    layout->addLayout(filters);

    PC = new QTabWidget;
    for (int tab = 0; tab < 6; ++tab)
        PC->addTab(buildList(tab), kCaptions[tab]);
    layout->addWidget(PC, 1);

    auto* bottom = new QGridLayout;
    LNOTREM = new QLabel;
    LIMPORTE = new QLabel;
    LRESULT = new QLabel;
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(90);
    PB = new QProgressBar;
    PB->setRange(0, 10);
    PB->setValue(0);
    BBCANCELAR = new QPushButton("CANCELAR");
    bbacuse = new QPushButton("Acuse de cancelacion");
    REACUSE_CAN = new QTextEdit;
    REACUSE_CAN->setAcceptRichText(false);
    REACUSE_CAN->setMaximumHeight(90);
    bottom->addWidget(new QLabel("NOTA REM"), 0, 0);
    bottom->addWidget(LNOTREM, 0, 1);
    bottom->addWidget(new QLabel("IMPORTE"), 0, 2);
    bottom->addWidget(LIMPORTE, 0, 3);
    bottom->addWidget(BBCANCELAR, 0, 4);
    bottom->addWidget(bbacuse, 0, 5);
    bottom->addWidget(LRESULT, 1, 0, 1, 4);
    bottom->addWidget(PB, 1, 4, 1, 2);
    bottom->addWidget(Memo1, 2, 0, 1, 3);
    bottom->addWidget(REACUSE_CAN, 2, 3, 1, 3);
    layout->addLayout(bottom);
    progress_ = std::make_unique<Progress>(PB);

    tclientes customers(*conn_, run.LOGIN);
    clientes_ = customers.GET_ALL_CLI_TO_LIST_DATOS(run.CIA);
    // In front: "NOTAS SIN TIMBRAR ...", then "TODAS LAS NOTAS ...".
    for (const auto& [id, text] : {std::pair{TCOMPROBANTE::kTODAS, "TODAS LAS NOTAS ..."},
                                   std::pair{TCOMPROBANTE::kSIN_TIMBRAR, "NOTAS SIN TIMBRAR ..."}}) {
        clientes_.LIST_CVE.prepend(QString::number(id));
        clientes_.LIST_DATO.prepend(text);
        clientes_.LISTA_S.prepend(QString::number(id) + "=" + text);
    }
    CBCLI->addItems(clientes_.LIST_DATO);

    connect(BBFIND_CLI, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR_DATOS(); }); });
    connect(BBCANCELAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBCANCELARClick(); }); });
    connect(bbacuse, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { show_acuse(); }); });
    connect(PC, &QTabWidget::currentChanged, this, [this] { showSelected(); });
    resize(sizeHint());
}

TFAC_ELEC_ADM_CANCELAR::~TFAC_ELEC_ADM_CANCELAR()
{
    for (TGridModel* m : models_)
        m->releaseQuery();
    comprobantes_.reset();
    try {
        TCON_DB::CLOSE_CONN(conn_.get());
    } catch (...) {
        // What this screen saved was committed when saved.
    }
}

QWidget* TFAC_ELEC_ADM_CANCELAR::buildList(int tab)
{
    models_[tab] = new TGridModel(this);
    models_[tab]->setColumns(columnsOf(tab));
    grids_[tab] = new QTableView;
    TGridModel::setUp(grids_[tab], models_[tab], false);
    grids_[tab]->verticalHeader()->hide();
    if (tab == FACTURAS) {
        models_[tab]->setColourRule([](const TMapString& row, const QString&) {
            const QColor c = invoiceRowColour(row);
            return TGridModel::Colours{-1, bgr(c.red(), c.green(), c.blue())};
        });
        connect(grids_[tab], &QTableView::doubleClicked, this,
                [this] { ui::guarded(this, [this] { DBGrid5DblClick(); }); });
    } else if (tab == PAGOS) {
        connect(grids_[tab], &QTableView::doubleClicked, this,
                [this] { ui::guarded(this, [this] { DBGrid1DblClick(); }); });
    }
    connect(grids_[tab]->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showSelected(); });
    return grids_[tab];
}

QColor TFAC_ELEC_ADM_CANCELAR::invoiceRowColour(const TMapString& row)
{
    const QString stat = row.value("STAT_CFDI_NUM");
    const std::optional<QDateTime> fecha = sysfmt::toDateTime(row.value("FECHA"));
    if (row.value("FORMA_PAGO") == "1" && row.value("TOTAL").toDouble() > row.value("PAGOSCFDI").toDouble() && fecha
        && *fecha > kCorteColores && stat == "0")
        return {255, 0, 0};
    if (stat == "1")
        return {247, 91, 53};
    if (stat == "5" || row.value("UUID").isEmpty())
        return {128, 128, 128};
    return {243, 247, 179};
}

int TFAC_ELEC_ADM_CANCELAR::GET_TIPO_DOC() const { return kindOf(PC->currentIndex()); }

std::optional<TMapString> TFAC_ELEC_ADM_CANCELAR::currentRow() const
{
    const int tab = PC->currentIndex();
    const int row = grids_[tab]->currentIndex().row();
    if (row < 0 || row >= models_[tab]->rowCount())
        return std::nullopt;
    return models_[tab]->row(row);
}

void TFAC_ELEC_ADM_CANCELAR::showSelected()
{
    const std::optional<TMapString> row = currentRow();
    LNOTREM->setText(row ? row->value("FOLIO") : QString());
    LIMPORTE->setText(row ? formatFloat(kMascaraImporte, row->value("TOTAL").toDouble()) : QString());
}

TCOMPROBANTE::Filtro TFAC_ELEC_ADM_CANCELAR::filtro(int cliente) const
{
    TCOMPROBANTE::Filtro f;
    f.tipoDoc = searchedKind_;
    f.cliente = cliente;
    f.desde = DTP1->date();
    f.hasta = DTP2->date();
    f.inicioCfdi = TCOMPROBANTE::inicioCfdi(TDMod::current().PARAMS.value("FECHA_INICIO_CFDI"));
    return f;
}

void TFAC_ELEC_ADM_CANCELAR::runList(int cliente)
{
    for (TGridModel* m : models_)
        m->clear();
    models_[searchedTab_]->setQuery(&comprobantes_->CONSULTA_NOTASREMXCLI(filtro(cliente)));
    if (models_[searchedTab_]->rowCount() > 0)
        grids_[searchedTab_]->selectRow(0);
    showSelected();
}

void TFAC_ELEC_ADM_CANCELAR::BUSCAR_DATOS()
{
    if (CBCLI->currentText().trimmed().isEmpty()) {
        ui::info("NO SE HA ELEGIDO UN CLIENTE ", this);
        return;
    }
    const int cliente = TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCLI, "CLIENTE", clientes_).toInt();
    if (GET_TIPO_DOC() < 0)
        throw AppError("Error : SELECCIONA UNA OPCION FACTURAS,PAGOS O NC ");
    searchedKind_ = GET_TIPO_DOC();
    searchedTab_ = PC->currentIndex();
    runList(cliente);
}

void TFAC_ELEC_ADM_CANCELAR::FIND_CLIClick()
{
    const int tab = PC->currentIndex();
    if ((tab != FACTURAS && tab != PAGOS) || searchedTab_ < 0)
        return;
    searchedTab_ = tab;
    runList(TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCLI, "CLIENTE", clientes_).toInt());
}

void TFAC_ELEC_ADM_CANCELAR::showResult(const CfdiCancellation::Resultado& r)
{
    if (!r.mostrar)
        return;
    Memo1->setPlainText(r.memo);
    Memo1->moveCursor(QTextCursor::Start);
    LRESULT->setText(r.etiqueta);
}

void TFAC_ELEC_ADM_CANCELAR::BBCANCELARClick()
{
    TraceFile trace("logcancel.txt");
    trace.add("Inicia Proc  canceln");
    const std::optional<TMapString> row = currentRow();
    if (!row)
        throw AppError("'' no es un numero de folio valido");
    TMANAGER_LIST::FIND_IN_LIST(TDMod::current().PARAMS, "RFC_CIA", true);

    CfdiCancellation::Documento doc;
    doc.cia = 1;
    doc.tipoDoc = row->value("TIPO_DOC").toInt();
    doc.folio = row->value("FOLIO").toInt();
    doc.serie = row->value("SERIE").trimmed();
    doc.uuid = row->value("UUID").trimmed();
    doc.statCfdi = row->value("STAT_CFDI_NUM").toInt();

    const QString refused = CfdiCancellation::refusal(doc);
    if (!refused.isEmpty())
        throw AppError(refused);
    const QString again = CfdiCancellation::reCancelQuestion(doc);
    if (!again.isEmpty() && !ui::confirm(again, this))
        return;
    if (!ui::confirm(CfdiCancellation::question(doc), this))
        return;

    TFOBSERVACIONES reason(QString(), this);
    reason.exec();
    trace.add("TEmina Observaciones y continuaproc");
    if (!reason.accepted())
        return;

    CfdiCancellation cancellation(*conn_, TDMod::current().PARAMS, *progress_);
    const CfdiCancellation::Resultado r = cancellation.cancelar(doc, reason.solicitud(), trace);
    showResult(r);
    if (!r.refrescar)
        return;
    FIND_CLIClick();
    if (doc.tipoDoc == kindOf(FACTURAS) && PC->currentIndex() == FACTURAS)
        for (int i = 0; i < models_[FACTURAS]->rowCount(); ++i)
            if (models_[FACTURAS]->value(i, "FOLIO").toInt() == doc.folio) {
                grids_[FACTURAS]->selectRow(i);
                break;
            }
}

void TFAC_ELEC_ADM_CANCELAR::show_acuse()
{
    int folio = 0;
    QString serie;
    const std::optional<TMapString> row = currentRow();
    if (PC->currentIndex() == FACTURAS && row) {
        folio = row->value("FOLIO").toInt();
        serie = row->value("SERIE").trimmed();
    }
    REACUSE_CAN->setPlainText(TCFDI_DAO::GET_ACUSE_CANCELACION(folio, 50, serie, *conn_));
    if (REACUSE_CAN->toPlainText().isEmpty())
        return;
    QFile file("Cancelacion_" + serie + QString::number(folio) + ".xml");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(REACUSE_CAN->toPlainText().toUtf8()) < 0)
        throw AppError("No se pudo escribir " + file.fileName());
}

void TFAC_ELEC_ADM_CANCELAR::DBGrid5DblClick()
{
    const std::optional<TMapString> row = currentRow();
    TFOBSERVACIONES log(row ? row->value("LOG_CANCELACION").trimmed() : QString(), this);
    log.exec();
}

void TFAC_ELEC_ADM_CANCELAR::DBGrid1DblClick()
{
    const std::optional<TMapString> row = currentRow();
    if (!row)
        return;
    const TVENTAGRAL sale = TVENTAD::LOAD_VENTA_GRAL(row->value("SERIE").trimmed(), row->value("FOLIO").toInt(),
                                                     row->value("TIPO_DOC").toInt(), 1, *conn_);
    TFADMCOMPLEPAGOS editor(this);
    editor.SET_CONN(*conn_);
    editor.FIND_PAGOS(sale.VFOL_SAL);
    editor.set_cliente(row->value("CLIENTE").toInt());
    editor.setReadOnly();
    editor.exec();
}
