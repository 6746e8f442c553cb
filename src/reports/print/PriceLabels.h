#pragma once
#include "core/records/TDATA_GEN.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"

// Shelf price labels from TDATA_GEN.LISTA_PRECIOS: two letter sheets of two labels a row
// (medium and large), an 8 cm roll of one label a row, and two adhesive labels of one label a
// page. The forms read the list; they neither own nor change it.
class PriceLabelForm : public ReportForm {
public:
    enum class Kind { Medium, Big, Roll, Label201, Label202 };

    void PRINT_RPT(TDATA_GEN& DATOS) override;
    rpt::Report& report() const { return *component(); }

    // "###,###.00": 1234.5 gives 1,234.50 and 0.25 gives .25.
    static QString priceText(double price);

    // The adhesive labels' options as read: name and price sizes, and whether the price shows.
    int lProdSize = 0;
    int lPrecioSize = 0;
    bool MOSTRARPrecio = false;

protected:
    explicit PriceLabelForm(Kind kind);

private:
    void build();
    void fillBand(rpt::Band& band);
    void fillSlot(rpt::Band& band, int slot, const TPRECIOS* entry);
    int slotCount() const { return kind_ == Kind::Medium || kind_ == Kind::Big ? 2 : 1; }
    bool drivenByCompany() const { return kind_ == Kind::Big || kind_ == Kind::Roll; }
    bool adhesive() const { return kind_ == Kind::Label201 || kind_ == Kind::Label202; }

    Kind kind_;
    QList<TPRECIOS> list_;
    int running_ = 0;  // the two-up sheets' next entry
    rpt::StringsBand* band_ = nullptr;
    db::Query company_;
    rpt::QuerySource companySource_{company_};
};

class TQRPRECIOS : public PriceLabelForm {
public:
    TQRPRECIOS() : PriceLabelForm(Kind::Medium) {}
};
class TQRPRECIOS_BIG : public PriceLabelForm {
public:
    TQRPRECIOS_BIG() : PriceLabelForm(Kind::Big) {}
};
class TFQRPRECIOSTICKET8CM : public PriceLabelForm {
public:
    TFQRPRECIOSTICKET8CM() : PriceLabelForm(Kind::Roll) {}
};
class TFQRPRECIO_201 : public PriceLabelForm {
public:
    TFQRPRECIO_201() : PriceLabelForm(Kind::Label201) {}
};
class TFQRPRECIO_202 : public PriceLabelForm {
public:
    TFQRPRECIO_202() : PriceLabelForm(Kind::Label202) {}
};

// "Imprimir" of "IMPRESION DE PRECIOS": format 0 the medium sheet, 1 the large one, 2 the roll,
// each previewed with the whole list; 3 and 4 the small and large adhesive labels, one report per
// product, the first previewed and each other one printed; 3 and 4 do nothing with an empty list.
void printPriceLabels(int format, const QList<TPRECIOS>& list, TMapString options, TCON_DB& conn);
