#pragma once
#include <QString>
#include <functional>
#include <optional>

// One supplier's box barcode layout (a CB_PROV row): the code's length and, for each part, its
// 1-based start and its length in characters.
struct TCB_LAYOUT {
    QString ID_PROV;
    int TAM_CB = 0;        // 0: no layout loaded
    int PIM = 0, PFM = 0;  // product code
    int PIP = 0, PFP = 0;  // weight, in hundredths
    int PIF = 0, PFF = 0;  // date number
    int PIC = 0, PFC = 0;  // box number
};

// A weighed box read from its supplier's barcode, or captured by hand.
class TCAJA {
public:
    double PESO = 0;
    QString CAJA;          // box number, as printed
    QString MATERIAL;      // supplier product code
    int FECHA = 0;         // date number; with MATERIAL and CAJA it names the box
    QString CVE_PRODUCTO;  // product key
    QString NOM_PRODUCTO;
    int STATUS = 0;  // state of the stored box: 1 captured, 2 in stock, 3 out for sale
    QString ALMACEN;
    int COMPLETA = 0;  // boxes the record stands for
    int UNIDAD = 0;
    QString CB;

    // The part that starts at the 1-based start and has length characters: a start below 1
    // counts as 1, one past the end gives "", a length past the end stops at the end.
    static QString part(const QString& code, int start, int length);

    // Every part at its fixed position (box scan and transfers). A weight or date part that is
    // not a number raises.
    void INS_DATA(const QString& code, const TCB_LAYOUT& layout);
    // Weight and box number optional (sale exit): a weight at 0/0 is 0; a box number at 0/0 is
    // made up from the highest date number stored for the product code (lastFecha, empty when
    // none): the next one, or "1".
    using LastFecha = std::function<std::optional<int>(const QString& material)>;
    void INS_DATA_OPCIONAL(const QString& code, const TCB_LAYOUT& layout, const LastFecha& lastFecha);

    // Scan checks: empty text when the box passes, else the message.
    QString VAL_DATOS_SALIDA() const;                     // sale exit: 0 up to 100 passes
    QString VAL_DATOS_ESCANEO(bool alreadyStored) const;  // entry scan: above 0 up to 100, not stored yet
};

// The box being captured by hand, kept by the data module for the run: an empty MATERIAL
// means that nothing was captured.
struct TCAJAG {
    double PESO = 0;
    QString CAJA;
    QString MATERIAL;
    QString ALMACEN;
    int FECHA = 0;
    QString CVE_PRODUCTO;
    QString NOM_PRODUCTO;
    int COMPLETA = 0;
};
