#include "cfdi/rules/PaymentRefusals.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "platform/base/AppError.h"
#include <algorithm>
#include <cmath>

namespace paymentrefusal {

namespace {

// The decimals a number is written with: 0 without a point.
int writtenDecimals(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    return point < 0 ? 0 : int(trimmed.size() - point - 1);
}

std::optional<double> amount(const QString& text)
{
    return text.trimmed().isEmpty() ? std::nullopt : sysfmt::toFloat(text.trimmed());
}

QString documentName(const tpago_docto_rel& docto)
{
    if (docto.Folio.trimmed().isEmpty())
        return docto.IdDocumento;
    return docto.Serie.trimmed().isEmpty() ? docto.Folio : docto.Serie + "-" + docto.Folio;
}

bool inPaymentCurrency(const tpago_docto_rel& docto, const tcomplemento_pago& pago)
{
    return docto.MonedaDR.isEmpty() || docto.MonedaDR == pago.MonedaP;
}

// The least Monto the SAT takes for one paid document, in the payment's currency: ImpPagado less
// half its last written decimal, over the rate plus half of its own (the SAT's lower limit). A
// document in the payment's currency beside others in another is taken at rate 1 with 10
// decimals (CRP20277).
std::optional<double> lowerLimit(const tpago_docto_rel& docto, const tcomplemento_pago& pago)
{
    const double pagado = amount(docto.ImpPagado).value_or(0);
    const bool sameCurrency = inPaymentCurrency(docto, pago);
    const std::optional<double> rate = sameCurrency ? 1.0 : amount(docto.TipoCambioDR);
    if (!rate || *rate <= 0)
        return std::nullopt;
    const int rateDecimals = sameCurrency ? 10 : writtenDecimals(docto.TipoCambioDR);
    const long double low = pagado - std::pow(10.0L, -writtenDecimals(docto.ImpPagado)) / 2;
    const long double high = *rate + std::pow(10.0L, -rateDecimals) / 2 - 1e-16L;
    return double(low / high);
}

// The least Monto the SAT takes for the payment; none when a rate is no number above 0.
std::optional<double> leastMonto(const tcomplemento_pago& pago, int decimals)
{
    bool oneCurrency = true;
    double paid = 0;
    for (const tpago_docto_rel& docto : pago.DoctosRelacionados) {
        oneCurrency = oneCurrency && inPaymentCurrency(docto, pago);
        paid += amount(docto.ImpPagado).value_or(0);
    }
    if (oneCurrency)
        return paid;
    double least = 0;
    for (const tpago_docto_rel& docto : pago.DoctosRelacionados) {
        const std::optional<double> limit = lowerLimit(docto, pago);
        if (!limit)
            return std::nullopt;
        least += *limit;
    }
    const double scale = std::pow(10.0, decimals);
    return std::floor(least * scale + 1e-6) / scale;
}

QString missingDocuments(const QList<tcomplemento_pago>& pagos)
{
    if (pagos.isEmpty())
        return "Error: EL DOCUMENTO DE PAGO NO TIENE PAGOS: CAPTURELOS EN ADMINISTRAR COMPLEMENTOS PAGOS";
    for (const tcomplemento_pago& pago : pagos) {
        if (pago.DoctosRelacionados.isEmpty())
            return "Error: EL PAGO " + QString::number(pago.CTRL)
                   + " NO TIENE DOCUMENTOS RELACIONADOS: ELIJA EN ADMINISTRAR COMPLEMENTOS PAGOS LOS PAGOS QUE CUBRE";
    }
    return {};
}

// The figure missing of one payment (missingFigure): the schemas require the Monto and every figure
// of Pagos 2.0; Pagos 1.0 requires its figures as its schema's annotations say (CRP234, CRP235).
QString missingFigures(const tcomplemento_pago& pago, const QString& version)
{
    const QString ofPayment = " DEL PAGO " + QString::number(pago.CTRL);
    const QString toMend = ": CAPTURELO EN ADMINISTRAR COMPLEMENTOS PAGOS";
    if (pago.Monto.trimmed().isEmpty())
        return "Error: FALTA EL MONTO" + ofPayment + toMend;
    const bool pagos20 = version == "4.0";
    for (const tpago_docto_rel& docto : pago.DoctosRelacionados) {
        // Pagos 1.0 states the payment method its document was issued with; none can be guessed.
        if (!pagos20 && docto.MetodoDePagoDR.trimmed().isEmpty())
            return "Error: FALTA EL METODO DE PAGO DEL DOCUMENTO " + documentName(docto) + ofPayment
                   + ": CAPTURE EN ADMINISTRAR COMPLEMENTOS PAGOS EL QUE TIENE SU CFDI (PUE O PPD)";
        const bool balancesRequired = pagos20 || docto.MetodoDePagoDR.trimmed() == "PPD";
        const bool paidRequired =
            pagos20 || pago.DoctosRelacionados.size() > 1 || !docto.TipoCambioDR.trimmed().isEmpty();
        const struct {
            bool required;
            const QString& written;
            const char* name;
        } figures[] = {{balancesRequired, docto.ImpSaldoAnt, "SALDO ANTERIOR"},
                       {paidRequired, docto.ImpPagado, "IMPORTE PAGADO"},
                       {balancesRequired, docto.ImpSaldoInsoluto, "SALDO INSOLUTO"}};
        for (const auto& figure : figures) {
            if (figure.required && figure.written.trimmed().isEmpty())
                return QString("Error: FALTA EL ") + figure.name + " DEL DOCUMENTO " + documentName(docto) + ofPayment
                       + toMend;
        }
    }
    return {};
}

// A payment's Monto is above 0 (CRP20218 in Pagos 2.0, CRP207 in 1.0).
QString montoAboveZero(const tcomplemento_pago& pago)
{
    const std::optional<double> monto = amount(pago.Monto);
    if (!monto || *monto > 0)
        return {};
    return "Error: EL MONTO " + pago.Monto.trimmed() + " DEL PAGO " + QString::number(pago.CTRL)
           + " DEBE SER MAYOR QUE 0";
}

// A document in another currency than its payment's goes with its rate, a number above 0: its
// EquivalenciaDR (CRP20237) or Pagos 1.0 TipoCambioDR (CRP218), whose schema minimum is above 0.
QString rateOfOtherCurrency(const tpago_docto_rel& docto, const tcomplemento_pago& pago)
{
    if (inPaymentCurrency(docto, pago))
        return {};
    const std::optional<double> rate = amount(docto.TipoCambioDR);
    if (rate && *rate > 0)
        return {};
    const QString written = docto.TipoCambioDR.trimmed();
    return "Error: EL DOCUMENTO " + documentName(docto) + " DEL PAGO " + QString::number(pago.CTRL) + " ESTA EN "
           + docto.MonedaDR + " Y EL PAGO EN " + pago.MonedaP + ": "
           + (written.isEmpty() ? "FALTA SU EQUIVALENCIA (TIPO DE CAMBIO)"
                                : "SU EQUIVALENCIA (TIPO DE CAMBIO) " + written + " DEBE SER MAYOR QUE 0");
}

// A document is paid more than 0 (CRP20241, CRP223), no more than its balance, and its balance
// left is at least 0 and, at the decimals written, its balance before less what was paid
// (CRP20244, CRP226).
QString balances(const tpago_docto_rel& docto, const tcomplemento_pago& pago)
{
    const QString named = "DEL DOCUMENTO " + documentName(docto);
    const QString ofPayment = named + " DEL PAGO " + QString::number(pago.CTRL);
    const std::optional<double> anterior = amount(docto.ImpSaldoAnt), pagado = amount(docto.ImpPagado),
                                insoluto = amount(docto.ImpSaldoInsoluto);
    if (pagado && *pagado <= 0)
        return "Error: EL IMPORTE PAGADO " + docto.ImpPagado.trimmed() + " " + ofPayment + " DEBE SER MAYOR QUE 0";
    if (anterior && pagado && *pagado > *anterior + 1e-7)
        return "Error: EL IMPORTE PAGADO " + docto.ImpPagado.trimmed() + " " + named
               + " ES MAYOR QUE SU SALDO ANTERIOR " + docto.ImpSaldoAnt.trimmed();
    if (insoluto && *insoluto < 0)
        return "Error: EL SALDO INSOLUTO " + docto.ImpSaldoInsoluto.trimmed() + " " + named + " ES MENOR QUE 0";
    if (!anterior || !pagado || !insoluto)
        return {};
    const int decimals = std::max({writtenDecimals(docto.ImpSaldoAnt), writtenDecimals(docto.ImpPagado),
                                   writtenDecimals(docto.ImpSaldoInsoluto)});
    const double left = roundHalfAwayFromZero(*anterior - *pagado, decimals);
    if (left == roundHalfAwayFromZero(*insoluto, decimals))
        return {};
    return "Error: EL SALDO INSOLUTO " + docto.ImpSaldoInsoluto.trimmed() + " " + ofPayment
           + " NO ES SU SALDO ANTERIOR " + docto.ImpSaldoAnt.trimmed() + " MENOS LO PAGADO " + docto.ImpPagado.trimmed()
           + ": DEBE SER " + QString::number(left, 'f', decimals);
}

// Each payment's Monto, then each of its documents' rate and balances.
QString amounts(const QList<tcomplemento_pago>& pagos)
{
    for (const tcomplemento_pago& pago : pagos) {
        if (const QString refused = montoAboveZero(pago); !refused.isEmpty())
            return refused;
        for (const tpago_docto_rel& docto : pago.DoctosRelacionados) {
            for (const QString& refused : {rateOfOtherCurrency(docto, pago), balances(docto, pago)}) {
                if (!refused.isEmpty())
                    return refused;
            }
        }
    }
    return {};
}

QString montos(const QList<tcomplemento_pago>& pagos)
{
    for (const tcomplemento_pago& pago : pagos) {
        const std::optional<double> monto = amount(pago.Monto);
        const int decimals = writtenDecimals(pago.Monto);
        const std::optional<double> least = leastMonto(pago, decimals);
        if (monto && least && *monto < *least - 1e-7)
            return "Error: EL MONTO " + pago.Monto.trimmed() + " DEL PAGO " + QString::number(pago.CTRL)
                   + " ES MENOR QUE LO PAGADO DE SUS DOCUMENTOS EN " + pago.MonedaP + ": DEBE SER AL MENOS "
                   + QString::number(*least, 'f', std::max(decimals, 2));
    }
    return {};
}

}  // namespace

QString missingFigure(const QList<tcomplemento_pago>& pagos, const QString& version)
{
    for (const tcomplemento_pago& pago : pagos) {
        if (const QString missing = missingFigures(pago, version); !missing.isEmpty())
            return missing;
    }
    return {};
}

QString refusal(const QList<tcomplemento_pago>& pagos, const QString& version)
{
    for (const QString& refused :
         {missingDocuments(pagos), missingFigure(pagos, version), amounts(pagos), montos(pagos)}) {
        if (!refused.isEmpty())
            return refused;
    }
    return {};
}

void refuse(const QList<tcomplemento_pago>& pagos, const QString& version)
{
    if (const QString refused = refusal(pagos, version); !refused.isEmpty())
        throw AppError(refused);
}

}  // namespace paymentrefusal
