/*
 * Edits the list of CFDIs that a document relates to, in a modal dialog with its own connection.
 * RelatedCfdiEditing does the reading and changing, while the grid model shows the query it hands
 * over. Adding, removing and searching follow the same cycle: release the grid's query, let the
 * editing object work, then show the list anew. The caller sets the exit folio before FIND_DATOS.
 */
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/rules/RelatedCfdiEditing.h"
#include "einvoice_admin/ui/TFAC_ELEC_FIND.h"
#include "platform/ui/UiMessages.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFREL_CFDI::TFREL_CFDI(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("RELACION DE CFDI");
    VCONN = TDMod::current().newConnection();
    // The editing object keeps working on this connection, so VCONN has to outlive it; the
    // destructor follows that order.
    editing_ = std::make_unique<RelatedCfdiEditing>(*VCONN);

    EDRELCFDI_ = new QLineEdit;
    EDRELCFDI_->setMaximumWidth(60);
    ST_DESC_REL_CFDI_ = new QLabel;
    auto* type = new QHBoxLayout;
    type->addWidget(new QLabel("TIPO RELACION"));
    type->addWidget(EDRELCFDI_);
    type->addWidget(ST_DESC_REL_CFDI_, 1);

    IBQ = new TGridModel(this);
    // The first text of each entry is the query column and the second its heading. The query also
    // has to supply UUID_REL and FOL_SAL, which are not displayed but are needed to remove a row.
    IBQ->setColumns({{"SERIE", "SERIE RELACION", 50, {}},
                     {"SERIE_CFDI", "SERIE CFDI", 75, {}},
                     {"FOLIO_CFDI", "FOLIO CFDI", 75, {}},
                     {"TOTAL", "TOTAL CFDI", 90, "###,###,###.00"},
                     {"UUID", "FOLIO FISCAL (UUID)", 260, {}},
                     {"CLIENTE", "ID CLIENTE", 70, {}},
                     {"NOMBRE", "NOMBRE", 200, {}}});
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, IBQ, false);

    BitBtn1 = new QPushButton(">>");
    BitBtn2 = new QPushButton("<<");
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(buttons);
    body->addWidget(DBGrid1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(type);
    layout->addLayout(body, 1);
    resize(900, 420);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn2Click(); }); });
    connect(EDRELCFDI_, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [this] { EDRELCFDI_Enter(); }); });
}

TFREL_CFDI::~TFREL_CFDI()
{
    // The grid lets go of the query first, then the editing object goes, and only then is the work
    // committed. The commit needs a connection that nothing is still reading from.
    IBQ->releaseQuery();
    editing_.reset();
    TCON_DB::COMMIT(VCONN.get(), true);
}

void TFREL_CFDI::SET_FOL_SAL(int folSal) { editing_->SET_FOL_SAL(folSal); }

int TFREL_CFDI::GET_FOL_SAL() const { return editing_->GET_FOL_SAL(); }

void TFREL_CFDI::SET_FOL_SALIDA_VENTA(int folSal) { editing_->FOL_SALIDA_VENTA = folSal; }

void TFREL_CFDI::showList()
{
    IBQ->setQuery(editing_->list());
    // Selecting the first row gives "<<" a row to act on at once; an empty list has no current
    // row.
    if (IBQ->rowCount() > 0)
        DBGrid1->setCurrentIndex(IBQ->index(0, 0));
}

void TFREL_CFDI::FIND_DATOS(int cia, int td, int folio, const QString& serie)
{
    IBQ->releaseQuery();
    editing_->FIND_DATOS(cia, td, folio, serie);
    showList();
}

void TFREL_CFDI::BitBtn1Click()
{
    // The document is picked before the query is released, so cancelling leaves the list on screen
    // untouched.
    const QString uuid = TFAC_ELEC_FIND::pick(this, customer_);
    if (uuid.isEmpty())
        return;
    IBQ->releaseQuery();
    editing_->add(uuid);
    // The folio is also published in the shared TDMod, for code that looks up the relations
    // outside this dialog.
    TDMod::current().CFDI_REL.FOL_SAL = editing_->GET_FOL_SAL();
    showList();
}

void TFREL_CFDI::BitBtn2Click()
{
    const int row = DBGrid1->currentIndex().row();
    // With nothing selected the current index is invalid and its row is -1.
    if (row < 0 || row >= IBQ->rowCount()) {
        ui::info(kSIN_FILA, this);
        return;
    }
    // The row is copied before the release, because its values come from the query the grid is
    // about to drop.
    const TMapString relation = IBQ->row(row);
    IBQ->releaseQuery();
    editing_->remove(relation.value("UUID_REL"), relation.value("FOL_SAL").toInt());
    showList();
}

void TFREL_CFDI::EDRELCFDI_Enter()
{
    // A cancelled picker returns nothing, and both the type and its description stay as they were.
    if (const auto choice = TFPARAM_SAT::pick(this, "c_TipoRelacion")) {
        EDRELCFDI_->setText(choice->id);
        ST_DESC_REL_CFDI_->setText(choice->desc);
    }
}
