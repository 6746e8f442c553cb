/*
 * Prints QR cards for user logins and for an authorisation code, and stores that code. The
 * constructor loads the users once into rows_, where each row also carries its PASSWD value, so a
 * user card needs no further query. Both kinds of card end in printCard(), which draws the QR
 * image and runs the report in PRINT_MODE. Saving the code uses a separate short-lived connection,
 * not the one the screen reads with.
 */
#include "reports/ui/TFQRUsers.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TPARAMSBUSS.h"
#include "core/data/tusuario.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "platform/report/Barcodes.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char* const kCodeParam = "CODEDELPRODUCTXQR";
const char* const kCodeModule = "TFVENTASGRAL";
// Data under this role is not drawn by the table, so the value travels with the row without having
// a column.
constexpr int kPasswdRole = Qt::UserRole;

}  // namespace

TFQRUsers::TFQRUsers(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("QR PARA USUARIOS");
    conn_ = TDMod::current().newConnection();

    auto* layout = new QVBoxLayout(this);
    rows_ = new QStandardItemModel(0, 3, this);
    rows_->setHorizontalHeaderLabels({"ID", "NOMBRE", "LOGIN"});
    DBG = new QTableView;
    DBG->setModel(rows_);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::SingleSelection);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBG);
    BQR = new QPushButton("QR");
    layout->addWidget(BQR);
    layout->addWidget(new QLabel("CODIGO DE AUTORIZACION"));
    auto* codeRow = new QHBoxLayout;
    EDCODIGO = new QLineEdit;
    EDCODIGO->setEchoMode(QLineEdit::Password);
    EDCODIGO->setStyleSheet("lineedit-password-character: 42");  // shown as "*"
    EDCODIGO->setMaxLength(120);
    codeRow->addWidget(EDCODIGO);
    BGUARDAR = new QPushButton("GUARDAR");
    codeRow->addWidget(BGUARDAR);
    BAUTORIZACION = new QPushButton("QR AUTORIZACION");
    codeRow->addWidget(BAUTORIZACION);
    layout->addLayout(codeRow);

    db::Query q;
    tusuario::GET_DATA_USERwithoutAdmin(*conn_, q);
    for (; !q.eof(); q.next()) {
        auto* id = new QStandardItem(q.field("ID_USER").asString());
        // Stored on the ID item, column 0; QR_USUARIO() must read it from that same column.
        id->setData(q.field("PASSWD").asString().trimmed(), kPasswdRole);
        rows_->appendRow({id, new QStandardItem(q.field("NOMBRE").asString().trimmed()),
                          new QStandardItem(q.field("LOGIN").asString().trimmed())});
    }
    // Selects the first user so the QR button has a row to work on; with no users nothing is
    // selected and QR_USUARIO() returns at once.
    if (rows_->rowCount() > 0)
        DBG->setCurrentIndex(rows_->index(0, 0));
    EDCODIGO->setText(TPARAMSBUSS::getValueDecryp(*conn_, kCodeParam, kCodeModule));

    // Not wrapped in ui::guarded like the others, because GUARDAR_CODIGO() catches std::exception
    // itself to show its own caption.
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { GUARDAR_CODIGO(); });
    connect(BQR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { QR_USUARIO(); }); });
    connect(BAUTORIZACION, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { QR_AUTORIZACION(); }); });
}

// Defined here, where TCON_DB is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
TFQRUsers::~TFQRUsers() = default;

void TFQRUsers::GUARDAR_CODIGO()
{
    try {
        TCON_DB conn(TDMod::current().DBZUVA.databaseName, TDMod::current().DBZUVA.params.value(0),
                     TDMod::current().DBZUVA.params.value(1));
        try {
            TPARAMSBUSS::saveValueEncrypted(conn, kCodeParam, kCodeModule, EDCODIGO->text());
            TCON_DB::COMMIT(&conn, true);
        } catch (...) {
            TCON_DB::COMMIT(&conn, true);
            // Passes the same exception on to the outer catch, which reports it. Without this the
            // success message would follow a failed save.
            throw;
        }
        ui::info("DATO GUARDADO ...", this);
    } catch (const std::exception& e) {
        ui::error(e, this, "Error al guardar:");
    }
}

// datos holds only pointers to picture, values and PARAMS. The two locals must outlive the report
// call, so the report may not keep those pointers after it returns. The parameter key includes its
// equals sign.
void TFQRUsers::printCard(const QString& cardText, const QString& title)
{
    const QImage picture = rpt::qrImage(cardText, 4, 3);
    TMapString values{{"LOGINU=", title}};
    TDATA_GEN datos;
    datos.BITMAP_QR = &picture;
    datos.PARAMS_R = &values;
    datos.PARAMS_S = &TDMod::current().PARAMS;
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRUSERQR", PRINT_MODE, datos);
}

void TFQRUsers::QR_USUARIO()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    // Column 2 is LOGIN in the order the constructor appends the items; a change to the columns
    // must be followed here.
    const QString login = rows_->item(current.row(), 2)->text();
    const QString passwd = rows_->item(current.row(), 0)->data(kPasswdRole).toString();
    printCard(TFFunctions::getCadAccesUserToQR(login, passwd), login);
}

void TFQRUsers::QR_AUTORIZACION()
{
    // Uses the field's present text, so the card carries an edited code even before it is saved.
    printCard(TFFunctions::getCadAllowDelProdToQR(EDCODIGO->text()), "PERMISO ELIMINAR");
}

void TFQRUsers::closeEvent(QCloseEvent* event)
{
    // Commits only while the connection has a database object. conn_ is not released here but with
    // the screen itself.
    ui::guarded(this, [this] {
        if (conn_->DB_)
            TCON_DB::COMMIT(conn_.get(), true);
    });
    Tfwingen2::closeEvent(event);
}
