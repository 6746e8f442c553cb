/*
 * Maintains the catalog of brands and the positions at which each brand's bar code holds its data.
 * The grid, the navigator and two bound fields edit ROMANEO_MARCA through rows_. The lower group
 * works apart from them: DERIVAR computes the weight positions from a sample code, and
 * GUARDAR_LAYOUT writes the three numbers, which the user may have corrected, into the current
 * brand. Edits run on the window's own connection and are committed when it closes.
 */
#include "inventory/ui/TFROMANEMARCA.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "inventory/rules/PackingListCapture.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// This one list gives both the fields that rows_ handles and the grid's columns in their order, so
// the names must exist in ROMANEO_MARCA.
const QStringList kColumns = {"ID_MARCA",      "DESC_MARCA",    "CB_SIZE",      "UNIQUE_CB",    "POS_INI_MAT",
                              "POS_FIN_MAT",   "POS_INI_PESO",  "POS_FIN_PESO", "POS_INI_FECHA", "POS_FIN_FECHA",
                              "POS_INI_CAJA",  "POS_FIN_CAJA",  "LIMINF",       "LIMSUP"};
// Looked up by field name when the columns are built; a field added to kColumns without an entry
// here would get an empty heading.
const QHash<QString, QString> kCaptions{
    {"ID_MARCA", "CLAVE"},                 {"DESC_MARCA", "MARCA"},
    {"CB_SIZE", "LARGO DEL CODIGO"},       {"UNIQUE_CB", "CODIGO UNICO"},
    {"POS_INI_MAT", "INICIO PRODUCTO"},    {"POS_FIN_MAT", "FIN PRODUCTO"},
    {"POS_INI_PESO", "INICIO PESO"},       {"POS_FIN_PESO", "FIN PESO"},
    {"POS_INI_FECHA", "INICIO FECHA"},     {"POS_FIN_FECHA", "FIN FECHA"},
    {"POS_INI_CAJA", "INICIO CAJA"},       {"POS_FIN_CAJA", "FIN CAJA"},
    {"LIMINF", "PESO MINIMO"},             {"LIMSUP", "PESO MAXIMO"}};

}  // namespace

TFROMANEMARCA::TFROMANEMARCA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CATALOGO MARCAS");
    setProperty("formClass", "TFROMANEMARCA");
    DBconn = TDMod::current().newConnection();
    rows_ = new EditGridModel(this);
    rows_->setConnection(DBconn.get());
    // ID_MARCA is the key by which a record is identified, and the rows are listed in its order.
    rows_->setSource({"SELECT * FROM ROMANEO_MARCA ORDER BY ID_MARCA", "ROMANEO_MARCA", {"ID_MARCA"}, kColumns});
    QList<EditGridColumn> columns;
    for (const QString& c : kColumns)
        columns.append({c, kCaptions.value(c), {}, {}, {}});
    rows_->setColumns(columns);
    rows_->setFieldLabel("ID_MARCA", "CLAVE");
    rows_->setFieldLabel("DESC_MARCA", "MARCA");

    auto* layout = new QVBoxLayout(this);
    NAV = new DbNavigator(rows_);
    layout->addWidget(NAV);
    DBGrid1 = new QTableView;
    DBGrid1->setModel(rows_);
    DBGrid1->verticalHeader()->hide();
    layout->addWidget(DBGrid1, 1);
    auto* fields = new QGridLayout;
    EDCLAVE = new QLineEdit;
    EDMARCA = new QLineEdit;
    fields->addWidget(new QLabel("CLAVE"), 0, 0);
    fields->addWidget(EDCLAVE, 0, 1);
    fields->addWidget(new QLabel("MARCA"), 0, 2);
    fields->addWidget(EDMARCA, 0, 3);
    layout->addLayout(fields);
    // Just the key and the name are bound to the record. The edits of the sample group below are
    // not, so typing there changes no brand until GUARDAR_LAYOUT runs.
    auto* binder = new FieldBinder(rows_, this);
    binder->bind(EDCLAVE, "ID_MARCA");
    binder->bind(EDMARCA, "DESC_MARCA");

    auto* sample = new QGroupBox("CODIGO DE BARRAS DEL PRODUCTOR");
    auto* form = new QGridLayout(sample);
    EDCB = new QLineEdit;
    EDPESO = new QLineEdit;
    EDTAMANO = new QLineEdit;
    EDINDICE_INI = new QLineEdit;
    EDINDICE_FIN = new QLineEdit;
    BDERIVAR = new QPushButton("OBTENER POSICIONES");
    BGUARDAR = new QPushButton("GUARDAR");
    form->addWidget(new QLabel("CODIGO DE BARRAS"), 0, 0);
    form->addWidget(EDCB, 0, 1);
    form->addWidget(new QLabel("PESO"), 0, 2);
    form->addWidget(EDPESO, 0, 3);
    form->addWidget(BDERIVAR, 0, 4);
    form->addWidget(new QLabel("TAMAÑO CODIGO DE BARRAS"), 1, 0);
    form->addWidget(EDTAMANO, 1, 1);
    form->addWidget(new QLabel("INDICE INICIAL"), 1, 2);
    form->addWidget(EDINDICE_INI, 1, 3);
    form->addWidget(new QLabel("INDICE FINAL"), 2, 2);
    form->addWidget(EDINDICE_FIN, 2, 3);
    form->addWidget(BGUARDAR, 2, 4);
    layout->addWidget(sample);
    connect(BDERIVAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { DERIVAR(); }); });
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR_LAYOUT(); }); });
    connect(rows_, &EditGridModel::errorRaised, this, [this](const QString& message) { ui::error(message, this); });
    rows_->open();
    resize(960, 560);
}

// Defined where TCON_DB is a complete type, as the unique_ptr member requires to delete it.
TFROMANEMARCA::~TFROMANEMARCA() = default;

// Takes a sample bar code and the weight it is known to carry, and lets PackingListCapture work
// out the code's length and the weight's start and end. The results go to the three edits for
// checking; nothing is stored yet.
void TFROMANEMARCA::DERIVAR()
{
    const auto layout = PackingListCapture::deriveLayout(EDCB->text(), EDPESO->text());
    EDTAMANO->setText(QString::number(layout.size));
    EDINDICE_INI->setText(QString::number(layout.first));
    EDINDICE_FIN->setText(QString::number(layout.past));
}

// Stores the length and weight positions in the current brand. The numbers come from the edits and
// not from the last derivation, so they can also be typed by hand. With no brands, or without
// confirmation, nothing changes.
void TFROMANEMARCA::GUARDAR_LAYOUT()
{
    if (rows_->isEmpty() || !ui::confirm("Está seguro de guardar la información?", this))
        return;
    // The three texts are converted before the record is touched, so one that is not a number
    // raises its error without leaving a half-changed record in edit mode.
    const int size = sysfmt::toIntOrRaise(EDTAMANO->text().trimmed());
    const int first = sysfmt::toIntOrRaise(EDINDICE_INI->text().trimmed());
    const int past = sysfmt::toIntOrRaise(EDINDICE_FIN->text().trimmed());
    // A record already being edited or inserted is continued, so a pending change, such as a new
    // MARCA, is posted together with the positions.
    if (!rows_->isEditing())
        rows_->edit();
    rows_->setValue("CB_SIZE", size);
    rows_->setValue("POS_INI_PESO", first);
    rows_->setValue("POS_FIN_PESO", past);
    rows_->post();
}

void TFROMANEMARCA::closeEvent(QCloseEvent* event)
{
    // The commit comes before the base class handles the close, while DBconn is still alive.
    TCON_DB::COMMIT(DBconn.get(), true);
    Tfwingen2::closeEvent(event);
}
