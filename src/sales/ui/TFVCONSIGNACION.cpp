#include "sales/ui/TFVCONSIGNACION.h"
#include "platform/base/AppError.h"
#include "sales/data/TCONSIGDAO.h"
#include "sales/rules/SaleHeaderRules.h"
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

TFVCONSIGNACION::TFVCONSIGNACION(QWidget* parent) : TFVENTADIR_MOD_PRE("TFVCONSIGNACION", parent)
{
    setWindowTitle("CONSIGNACION");
    FormCreate();
}

void TFVCONSIGNACION::FormCreate()
{
    TFVENTADIR_MOD_PRE::FormCreate();
    RGTIPO_IMP->hide();
    RB_CONTADO->setChecked(true);
    update_preventa_cliente(false);
    set_tipo_doc();
    UPDATE_CONDICIONES_PAGO();
}

void TFVCONSIGNACION::BBSAVEClick()
{
    if (RB_CONTADO->isChecked())
        throw AppError(kCashRefused);
    if (selectedCustomer() == SaleHeaderRules::kCounterCustomer) {
        RB_CONTADO->setChecked(true);
        UPDATE_CONDICIONES_PAGO();
        throw AppError(kCreditRefused + CBCLI->currentText());
    }
    const int credit = int(paymentTypes().LIST_CVE.indexOf(SaleHeaderRules::kCreditPaymentType));
    if (credit >= 0)
        CBTIPO_PAGO->setCurrentIndex(credit);
    GET_VAL_CAT_SAT();
    TFVENTADIR_MOD_PRE::BBSAVEClick();
}

SaleSave::BeforeCommit TFVCONSIGNACION::documentRows() const
{
    return [](const TVENTAGRAL& v, const QList<TVENTADETAILBEAN>& lines, TCON_DB& conn) {
        TCONSIGDAO::INSERTAR_CONSIG(v.vtipo_doc, v.vfolio, conn, v.VCLIENTE, v.VFEHAMOV, v.VSERIE);
        TCONSIGDAO::INS_DET_CONSIG(v, lines, conn);
    };
}
