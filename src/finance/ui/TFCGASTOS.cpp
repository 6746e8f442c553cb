/*
 * Searches journal movements for one kind of movement, chosen by the form name, and shows them in
 * a grid with their total, or sends them to an export or one of three reports. The boxes are read
 * afresh into a JournalQuery::Filter for each search, export or print, and "-1" is the key that
 * stands for all in accounts, subaccounts and subaccount class. A search fills rows_, which the
 * grid then reads directly, so the grid has to let go of rows_ before it is searched again, closed
 * or destroyed. Queries, catalogues and reports share the one connection the screen opens for
 * itself.
 */
#include "finance/ui/TFCGASTOS.h"
#include "core/ui/ScreenParts.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "finance/data/TCTAS.h"
#include "finance/records/JournalRecords.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Same order as the IMPRESION buttons: GLOBAL is 0, DETALLE 1 and ANUAL 2, so reordering either
// one means reordering the other.
const char* const kReports[3] = {"TQRFGASTOSGROUP", "TFQRGASTOS_DET", "TFQRGASTOANUAL"};

// The list with a first entry that stands for all ("-1").
TLIST_DATOS_CVE withAll(TLIST_DATOS_CVE list, const QString& all)
{
    // The three lists run in parallel, so each gets its entry at the front; keys 10, 20 become -1,
    // 10, 20 while the captions shift by the same one place.
    list.LIST_CVE.prepend("-1");
    list.LIST_DATO.prepend(all);
    list.LISTA_S.prepend("-1=" + all);
    return list;
}

void fill(QComboBox* box, const TLIST_DATOS_CVE& list)
{
    // Clearing and refilling would otherwise emit a text change at each step; listeners hear
    // nothing, not even of the final selection of entry 0.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(list.LIST_DATO);
    box->setCurrentIndex(0);
}

// The caller's array needs room for one pointer per caption, and captions can't be empty because
// the first button is checked. Each group box is the parent of its own buttons, so checking one in
// a group leaves the other group alone.
QGroupBox* choices(const QString& title, const QStringList& captions, QRadioButton** buttons)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        buttons[i] = new QRadioButton(captions[i]);
        layout->addWidget(buttons[i]);
    }
    buttons[0]->setChecked(true);
    return box;
}

}  // namespace

TFCGASTOS::TFCGASTOS(QWidget* parent, const QString& formName) : Tfwingen2(parent)
{
    tipoGastos_ = TCONST_POLIZA::GET_ID_TIPO_GASTOS(formName);
    setWindowTitle(tipoGastos_ == GASTOS_EGRESOS ? "CONSULTA EGRESOS" : "CONSULTA INGRESOS");
    // Opened before query_ and the account catalogue, which both dereference it.
    conn_ = TDMod::current().newConnection();
    query_ = std::make_unique<JournalQuery>(tipoGastos_, *conn_);

    CBCTA = new QComboBox;
    CBCTA->setEditable(true);
    CBCTA->setMinimumWidth(260);
    CBSUBCUENTA = new QComboBox;
    CBSUBCUENTA->setEditable(true);
    CBSUBCUENTA->setMinimumWidth(260);
    auto* accounts = new QGridLayout;
    accounts->addWidget(new QLabel("CUENTA"), 0, 0);
    accounts->addWidget(CBCTA, 0, 1);
    accounts->addWidget(new QLabel("SUBCUENTA"), 1, 0);
    accounts->addWidget(CBSUBCUENTA, 1, 1);

    auto* range = new QGroupBox("RANGO DE FECHA");
    auto* rangeLayout = new QGridLayout(range);
    DTP1 = screenparts::datePicker(QDate::currentDate());
    DTP2 = screenparts::datePicker(QDate::currentDate());
    rangeLayout->addWidget(new QLabel("FECHA INICIAL"), 0, 0);
    rangeLayout->addWidget(DTP1, 0, 1);
    rangeLayout->addWidget(new QLabel("FECHA FINAL"), 1, 0);
    rangeLayout->addWidget(DTP2, 1, 1);

    BitBtn1 = new QPushButton("BUSCAR");
    CH_EX = new QCheckBox("EXPO");
    BBPRINT = new QPushButton("IMPRIMIR");
    auto* actions = new QVBoxLayout;
    actions->addWidget(BitBtn1);
    actions->addWidget(CH_EX);
    actions->addWidget(BBPRINT);

    auto* top = new QHBoxLayout;
    top->addLayout(accounts);
    top->addWidget(range);
    top->addWidget(choices("TIPO SUBCUENTA", {"AMBOS", "NO CONTABLE", "FISCAL"}, RGTP));
    top->addWidget(choices("IMPRESION", {"GLOBAL", "DETALLE", "ANUAL"}, RGTIPOIMP));
    top->addLayout(actions);
    top->addStretch();

    GRID = new TGridModel(this);
    GRID->setColumns({{"FECHAMOV", "FECHA", 140, {}},
                      {"ID_POLIZA", "POLIZA", 60, {}},
                      {"CTRL", "RENGLON", 45, {}},
                      {"ID_CTA_MAYOR", "CUENTA DE MAYOR", 90, {}},
                      {"ID_CTA_AUX", "SUBCUENTA", 80, {}},
                      {"DESC_CTA_AUX", "NOMBRE CTA", 220, {}},
                      {"REFERENCIA", "REFERENCIA DEL MOVIMIENTO", 120, {}},
                      {"CARGO", "CARGOS", 100, "###,###,##0.00"}});
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, GRID, false);

    LTOTAL = new QLabel;
    auto* total = new QHBoxLayout;
    total->addStretch();
    total->addWidget(new QLabel("TOTAL:"));
    total->addWidget(LTOTAL);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(total);

    LIST_D_CTAMAYOR =
        withAll(TCATALOGOSDAO(*conn_).GET_CATALOGO("ID_CTA_MAYOR", "DESC_CTA_MAYOR", "MAYOR", "DESC_CTA_MAYOR"),
                "TODAS LAS CUENTAS");
    fill(CBCTA, LIST_D_CTAMAYOR);
    // The opening choice is the "-1" entry, which has no subaccounts to offer; the box is enabled
    // once a single account is picked.
    CBSUBCUENTA->setEnabled(false);

    connect(CBCTA, &QComboBox::currentTextChanged, this, [this] { ui::guarded(this, [this] { CBCTAChange(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBPRINTClick(); }); });
    resize(sizeHint());
}

// The grid model is a child object, deleted only after this class's own members are gone, so it
// must drop rows_ here first.
TFCGASTOS::~TFCGASTOS() { GRID->releaseQuery(); }

void TFCGASTOS::CBCTAChange()
{
    // The box is editable, so this runs on every keystroke. Text that matches no whole entry,
    // ignoring case, empties the subaccounts instead of looking them up.
    if (CBCTA->findText(CBCTA->currentText(), Qt::MatchFixedString) < 0) {
        CBSUBCUENTA->clear();
        CBSUBCUENTA->setEnabled(false);
        return;
    }
    FIND_SUBCTA(accountKey());
}

void TFCGASTOS::FIND_SUBCTA(const QString& VCTA)
{
    // The subaccount box keeps whatever it held; GET_IDSUBCTA doesn't read it while all accounts
    // are chosen.
    if (VCTA == "-1")
        return;
    LIST_D_CTAAUX = withAll(TCTAS_AUX::GET_SUBCTAS(tipoGastos_, VCTA, "ID_CTA_AUX", "DESC_CTA_AUX", *conn_),
                            "TODAS LAS SUBCUENTAS");
    CBSUBCUENTA->setEnabled(true);
    fill(CBSUBCUENTA, LIST_D_CTAAUX);
}

QString TFCGASTOS::accountKey() const
{
    return TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCTA, "CUENTA MAYOR", LIST_D_CTAMAYOR).trimmed();
}

QString TFCGASTOS::GET_IDSUBCTA() const
{
    // Answers before touching the subaccount box, which may be empty or still list another
    // account's entries.
    if (accountKey() == "-1")
        return "-1";
    return TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBSUBCUENTA, "SUBCUENTA", LIST_D_CTAAUX).trimmed();
}

JournalQuery::Filter TFCGASTOS::filter() const
{
    JournalQuery::Filter f;
    f.first = DTP1->date();
    f.last = DTP2->date();
    // NO CONTABLE gives 0, FISCAL gives 1 and AMBOS gives -1.
    f.subClass = RGTP[1]->isChecked() ? 0 : RGTP[2]->isChecked() ? 1 : -1;
    f.account = accountKey();
    f.subAccount = GET_IDSUBCTA();
    return f;
}

void TFCGASTOS::BitBtn1Click()
{
    // A search refused for its filter leaves the list it had, every line of it still readable.
    const JournalQuery::Filter f = filter();
    // The model is detached while search refills rows_, and attached again only once the new
    // result is there.
    GRID->releaseQuery();
    const double total = query_->search(f, rows_);
    GRID->setQuery(&rows_);
    LTOTAL->setText(formatFloat("###,###,###.00", total));
}

void TFCGASTOS::BBPRINTClick()
{
    const JournalQuery::Filter f = filter();
    TDMod& run = TDMod::current();
    if (CH_EX->isChecked()) {
        // Before a search there are no lines to write; lines a lost connection closed make the
        // export say why it wrote nothing.
        if (!rows_.sql().isEmpty())
            query_->exportRows(run.PARAMS, f, rows_);
        return;
    }
    // Printing works from the current filter and needs no earlier search. datos only borrows
    // params, the run's PARAMS and the connection, so all three have to outlive the report call
    // below.
    TMapString params = query_->reportParams(f);
    TDATA_GEN datos;
    datos.CONN = conn_.get();
    datos.VCIA = qint16(run.CIA);
    datos.PARAMS_S = &run.PARAMS;
    datos.PARAMS_R = &params;
    const int chosen = RGTIPOIMP[1]->isChecked() ? 1 : RGTIPOIMP[2]->isChecked() ? 2 : 0;
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(kReports[chosen], 0, datos);
}

void TFCGASTOS::closeEvent(QCloseEvent* event)
{
    // Order matters: the grid lets go of the rows, the rows are closed, and only then is the
    // connection committed.
    GRID->releaseQuery();
    rows_.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
