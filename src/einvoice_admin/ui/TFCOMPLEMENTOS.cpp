/*
 * Edits the INE complement of one exit folio as a flat map of texts. INI_SET_DATA lays the kept
 * values over the defaults set in the constructor, and the button passes values() to
 * IneComplementEditing, which keeps them in the COMPLEMENTOS of TDMod. Reading and writing share
 * the same key spellings, so a key such as CveEnditad must change in both places or its value will
 * not come back.
 */
#include "einvoice_admin/ui/TFCOMPLEMENTOS.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/rules/IneComplementEditing.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The first item is selected at the start, so a list that begins with an empty text starts without
// a choice. The box is not editable, so setting a text that is not in the list leaves the
// selection alone.
QComboBox* choices(const QStringList& items)
{
    auto* box = new QComboBox;
    box->addItems(items);
    return box;
}

}  // namespace

TFCOMPLEMENTOS::TFCOMPLEMENTOS(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("FCOMPLEMENTOS");
    LE_INE_VERSION = new QLineEdit("1.1");
    CB_INE_TIPOPROCESO = choices({"Ordinario", "Precampaña", "Campaña"});
    CB_INE_TIPOCOMITE = choices({"", "Ejecutivo Nacional", "Ejecutivo Estatal", "Directivo Estatal"});
    LE_INE_IDCONTA = new QLineEdit;
    LE_ENTIDAD_CVEENTIDAD = new QLineEdit("MEX");
    CBAMBITO = choices({"", "LOCAL", "FEDERAL"});
    LE_ENTI_ID_CONTA = new QLineEdit("446");
    Button2 = new QPushButton("GUARDAR");

    auto* ine = new QGroupBox("INE");
    auto* ineForm = new QFormLayout(ine);
    ineForm->addRow("VERSION", LE_INE_VERSION);
    ineForm->addRow("TIPO PROCESO", CB_INE_TIPOPROCESO);
    ineForm->addRow("TIPO COMITE", CB_INE_TIPOCOMITE);
    ineForm->addRow("ID CONTABILIDAD", LE_INE_IDCONTA);
    auto* entidad = new QGroupBox("ENTIDAD");
    auto* entidadForm = new QFormLayout(entidad);
    entidadForm->addRow("CVE ENTIDAD", LE_ENTIDAD_CVEENTIDAD);
    entidadForm->addRow("AMBITO", CBAMBITO);
    auto* contabilidad = new QGroupBox("CONTABILIDAD");
    (new QFormLayout(contabilidad))->addRow("ID CONTABILIDAD", LE_ENTI_ID_CONTA);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ine);
    layout->addWidget(entidad);
    layout->addWidget(contabilidad);
    layout->addWidget(Button2, 0, Qt::AlignRight);
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { Button2Click(); }); });
}

void TFCOMPLEMENTOS::INI_SET_DATA(int folSal)
{
    const TMapString kept = IneComplementEditing::load(TDMod::current().COMPLEMENTOS, folSal);
    // Nothing kept for this folio: the constructor's defaults stay.
    if (kept.isEmpty())
        return;
    // These two are set without testing for the key. A missing TipoComite selects the blank item,
    // while a missing TipoProceso matches no item and leaves the selection as it is.
    CB_INE_TIPOPROCESO->setCurrentText(kept.value("TipoProceso"));
    CB_INE_TIPOCOMITE->setCurrentText(kept.value("TipoComite"));
    if (kept.contains("IdContabilidadINE"))
        LE_INE_IDCONTA->setText(kept.value("IdContabilidadINE"));
    if (kept.contains("CveEnditad")) {
        // Ambito is restored only together with the entity it belongs to.
        LE_ENTIDAD_CVEENTIDAD->setText(kept.value("CveEnditad"));
        CBAMBITO->setCurrentText(kept.value("Ambito"));
    }
    if (kept.contains("IdContabilidad"))
        LE_ENTI_ID_CONTA->setText(kept.value("IdContabilidad"));
}

// Every key is present even when its field is blank, so an emptied field is passed on as an empty
// text and not left out. IdContabilidadINE comes from the INE group, IdContabilidad from the
// CONTABILIDAD group.
TMapString TFCOMPLEMENTOS::values() const
{
    return {{"Version", LE_INE_VERSION->text().trimmed()},
            {"TipoComite", CB_INE_TIPOCOMITE->currentText().trimmed()},
            {"TipoProceso", CB_INE_TIPOPROCESO->currentText().trimmed()},
            {"CveEnditad", LE_ENTIDAD_CVEENTIDAD->text().trimmed()},
            {"IdContabilidadINE", LE_INE_IDCONTA->text().trimmed()},
            {"IdContabilidad", LE_ENTI_ID_CONTA->text().trimmed()},
            {"Ambito", CBAMBITO->currentText().trimmed()}};
}

void TFCOMPLEMENTOS::Button2Click() { IneComplementEditing::save(TDMod::current().COMPLEMENTOS, FOL_SAL, values()); }
