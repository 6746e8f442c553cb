#include "einvoice_admin/rules/PaymentDocumentCheck.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/PaymentRefusals.h"
#include "core/base/TCON_DB.h"

namespace PaymentDocumentCheck {

void refuseUnstampable(int folSal, const QString& version, TCON_DB& conn)
{
    QList<tcomplemento_pago> pagos = TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(folSal, conn);
    TCON_DB::COMMIT(&conn, false);
    cfdibuild::writtenRates(pagos,
                            version == "4.0" ? cfditext::kEquivalenciaDRDecimals : cfditext::kTipoCambioDecimals);
    paymentrefusal::refuse(pagos, version);
}

}  // namespace PaymentDocumentCheck
