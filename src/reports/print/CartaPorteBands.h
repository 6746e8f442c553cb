#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "cfdi/rules/TCP_PLANTILLA.h"
#include "platform/report/Report.h"
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

class TCON_DB;

// The Carta Porte section of a printed CFDI on letter paper: the complement's head, one block per
// location with its address, the goods head, one block per good followed by its transported
// quantities (origin, destination, quantity), road transport and the first transport figure.
// A label named "QRL" + attribute shows the attribute's value and one named "QRLDESC" + attribute
// its catalog description. Every text is resolved by fill on the form's catalog connection, so the
// band handlers read no database and a second rendering comes out alike.
class CartaPorteBands {
public:
    // The CFDI 4.0 forms also show the complement's IdCCP and the vehicle's gross weight.
    enum class Labels { Cfdi33, Cfdi40 };
    // Appends the section's bands to the report; the object must outlive the report's renderings.
    void build(rpt::Report& report, Labels labels = Labels::Cfdi33);
    // Gives each band its lines for the complement; without one no band prints.
    void fill(const TCARTA_PORTE* cp, TCON_DB& sat);

    // The good whose transported quantities the loop band prints; -1 none.
    int INDXMERCANCIADET = -1;

private:
    using Captions = QList<std::pair<QString, QString>>;  // label name, caption

    // The template walk: each name's value label, and its description label when asked for.
    Captions walk(const rpt::Band& band, const TCP_CLAVES& names, const TCP_ATRIBUTOS& values, bool described,
                  TCON_DB& sat) const;
    void fillGoods(const TCP_MERCANCIA& goods, const QHash<QString, QString>& addresses, TCON_DB& sat);
    static void apply(rpt::Band& band, const Captions& captions);
    static void lines(rpt::StringsBand& band, qsizetype count);

    rpt::StringsBand* head_ = nullptr;
    rpt::StringsBand* locations_ = nullptr;
    rpt::StringsBand* goodsHead_ = nullptr;
    rpt::StringsBand* goods_ = nullptr;
    rpt::LoopBand* quantities_ = nullptr;
    rpt::StringsBand* transport_ = nullptr;
    rpt::StringsBand* figure_ = nullptr;

    Captions headText_;
    QList<Captions> locationTexts_;
    Captions goodsHeadText_;
    QList<Captions> goodTexts_;
    QList<QList<Captions>> quantityTexts_;  // per good, per transported quantity
    Captions transportText_;
    Captions figureText_;
};
