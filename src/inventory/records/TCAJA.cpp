/*
 * Cuts a supplier's barcode into the fields of a box by fixed positions and checks the resulting
 * weight. Both fill methods take their pieces from part(); the checks read PESO, so they belong
 * after a fill.
 */
#include "inventory/records/TCAJA.h"
#include "core/base/SystemFormat.h"

namespace {

const char* const PESO_FUERA = "ERROR EN CB, PESO FUERA DEL RANGO. VERIFICARLO";
constexpr double PESO_MAXIMO = 100;

double hundredths(double weight) { return weight != 0 ? weight / 100 : 0; }

}  // namespace

QString TCAJA::part(const QString& code, int start, int length)
{
    const int from = std::max(start, 1) - 1;
    if (from >= code.size() || length <= 0)
        return {};
    return code.mid(from, length);
}

void TCAJA::INS_DATA(const QString& code, const TCB_LAYOUT& l)
{
    MATERIAL = part(code, l.PIM, l.PFM);
    // The barcode carries the weight without a decimal point: "01250" becomes 12.5.
    PESO = hundredths(sysfmt::toFloatOrRaise(part(code, l.PIP, l.PFP)));
    CAJA = part(code, l.PIC, l.PFC);
    FECHA = sysfmt::toIntOrRaise(part(code, l.PIF, l.PFF));
}

void TCAJA::INS_DATA_OPCIONAL(const QString& code, const TCB_LAYOUT& l, const LastFecha& lastFecha)
{
    MATERIAL = part(code, l.PIM, l.PFM);
    PESO = (l.PIP == 0 && l.PFP == 0) ? 0 : hundredths(sysfmt::toFloatOrRaise(part(code, l.PIP, l.PFP)));
    const bool datePositions = !(l.PIF == 0 && l.PFF == 0);
    if (!(l.PIC == 0 && l.PFC == 0)) {
        CAJA = part(code, l.PIC, l.PFC);
        FECHA = sysfmt::toIntOrRaise(part(code, l.PIF, l.PFF));
    } else if (const std::optional<int> last = lastFecha(MATERIAL)) {
        // With 41 as the highest stored number the box becomes "42", and its date number is 42 too
        // unless the layout has date positions.
        CAJA = QString::number(*last + 1);
        FECHA = datePositions ? sysfmt::toIntOrRaise(part(code, l.PIF, l.PFF)) : *last + 1;
    } else {
        CAJA = "1";
        FECHA = 1;
    }
    COMPLETA = 1;
}

QString TCAJA::VAL_DATOS_SALIDA() const { return PESO > PESO_MAXIMO ? PESO_FUERA : QString(); }

QString TCAJA::VAL_DATOS_ESCANEO(bool alreadyStored) const
{
    if (alreadyStored)
        return "ERROR: ESTA CAJA YA EXISTE EN EL INVENTARIO";
    // Zero is refused here but passes the exit check, because the optional fill leaves 0 when the
    // layout has no weight.
    return (PESO == 0 || PESO > PESO_MAXIMO) ? PESO_FUERA : QString();
}
