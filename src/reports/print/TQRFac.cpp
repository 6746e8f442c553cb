#include "reports/print/TQRFac.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/PrintItems.h"

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";

// The invoice's lines; those of an invoice made from tickets are the lines of its tickets. The
// product's name comes from the presentation sold, so a product with several presentations
// prints each line once.
const QString kTicketLines =
    "SELECT F.PRODUCTO,F.CANTIDAD,F.PRECIO,F.CANTIDAD*F.PRECIO AS TOT_PRO,COALESCE(M.NOMBRE,F.NOMBRE) NOMBRE "
    "FROM VENTA V1 JOIN FAC_DET F ON V1.CIA=F.CIA AND V1.TIPO_DOC=F.TIPO_DOC AND V1.SERIE=F.SERIE "
    "AND V1.FOLIO=F.FOLIO LEFT JOIN MATERIA M ON F.PRODUCTO=M.MATERIAL AND F.CB=M.CB AND M.CIA=:VCIA "
    "WHERE V1.CIA=:VCIA AND V1.TIPO_DOC=2 AND V1.FACTURA=:VFOL AND V1.FAC_ALM=:VALM ORDER BY V1.FOLIO,F.CTRL";
const QString kInvoiceLines =
    "SELECT F.PRODUCTO,F.CANTIDAD,F.PRECIO,F.CANTIDAD*F.PRECIO AS TOT_PRO,COALESCE(M.NOMBRE,F.NOMBRE) NOMBRE "
    "FROM VENTA V JOIN FAC_DET F ON V.CIA=F.CIA AND V.TIPO_DOC=F.TIPO_DOC AND V.SERIE=F.SERIE AND V.FOLIO=F.FOLIO "
    "LEFT JOIN MATERIA M ON F.PRODUCTO=M.MATERIAL AND F.CB=M.CB AND M.CIA=:VCIA "
    "WHERE V.FOLIO=:VFOL AND V.TIPO_DOC=1 AND V.FAC_ALM=:VALM AND V.CIA=:VCIA ORDER BY F.CTRL";

}  // namespace

TQRFac::TQRFac()
{
    rpt::Report& r = addReport("QRFac");
    r.page = rpt::PageSetup::legal();
    r.page.setMargins(10);
    r.page.topMm = 7;
    r.font = arial(9);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITULO", 190);
    put(*title, "QRLEMISOR", {0, 0, 420, 16});
    put(*title, "QRLFOLIO", {w - 140, 24, 140, 16}, {}, Qt::AlignRight)->font = arial(11, true);
    put(*title, "QRLDIA", {w - 150, 60, 36, 16}, {}, Qt::AlignHCenter);
    put(*title, "QRLMES", {w - 110, 60, 36, 16}, {}, Qt::AlignHCenter);
    put(*title, "QRLANIO", {w - 70, 60, 70, 16}, {}, Qt::AlignHCenter);
    put(*title, "QRLPAGO", {w - 150, 96, 150, 16}, {}, Qt::AlignHCenter);
    put(*title, "QRLCLIENTE", {60, 96, 460, 16});
    put(*title, "QRLDIRECCION", {60, 114, 460, 16});
    put(*title, "QRLCIUDAD", {60, 132, 300, 16});
    put(*title, "QRLRFC", {380, 132, 180, 16});

    rpt::DetailBand* detail = r.addDetail("QRBDETALLE", 17, &source_);
    const std::tuple<const char*, const char*, double, double, const QString*> fields[] = {
        {"QRDBPRODUCTO", "PRODUCTO", 0, 70, nullptr},
        {"QRDBCANTIDAD", "CANTIDAD", 74, 56, nullptr},
        {"QRDBNOMBRE", "NOMBRE", 136, 360, nullptr},
        {"QRDBPRECIO", "PRECIO", 500, 100, &kMoney},
        {"QRDBTOT_PRO", "TOT_PRO", 604, w - 604, &kMoney}};
    for (const auto& [name, field, x, width, mask] : fields) {
        rpt::DataField* f = detail->addDataField(name, {x, 0, width, 15}, &source_, field, mask ? *mask : QString());
        if (mask || QString(field) == "CANTIDAD")
            f->alignment = Qt::AlignRight;
    }

    rpt::Band* footer = r.addPageFooter("QRBPIE", 80);
    put(*footer, "QRLIMPLETRA", {0, 4, 480, 44})->wordWrap = true;
    put(*footer, "QRLSUBTOTAL", {w - 140, 4, 140, 16}, {}, Qt::AlignRight);
    put(*footer, "QRLIVA", {w - 140, 24, 140, 16}, {}, Qt::AlignRight);
    put(*footer, "QRLTOTAL", {w - 140, 44, 140, 16}, {}, Qt::AlignRight)->font = arial(10, true);
}

TQRFac::~TQRFac()
{
    lines_.close();
    if (conn_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

void TQRFac::setText(const QString& name, const QString& text) const { layoutparts::setCaption(report(), name, text); }

void TQRFac::PRINT_RPT(TDATA_GEN&) { throw AppError("La factura preimpresa se llena por folio y almacen"); }

void TQRFac::SET_FECHA(const QDateTime& fecha)
{
    const QString text = fecha.toString("dd,MM,yyyy");
    setText("QRLDIA", text.mid(0, 2));
    setText("QRLMES", text.mid(3, 2));
    setText("QRLANIO", text.mid(6, 4));
}

void TQRFac::PRINT_FAC(int VFOL, const QString& VPALM)
{
    const TDMod& run = TDMod::current();
    const int cia = run.CIA;
    conn_ = run.newConnection();

    db::Query header;
    conn_->SET_PROPERTIES(header);
    header.setSQL("SELECT V.ORIGEN,V.CLIENTE,V.FECHA,V.SUBTOTAL,V.IVA,V.TOTAL FROM  VENTA V WHERE V.FOLIO=:VFOL "
                  "AND FAC_ALM=:VALM AND V.TIPO_DOC=1 AND V.CIA=:VCIA");
    header.bind("VFOL", VFOL).bind("VALM", VPALM).bind("VCIA", cia);
    header.open();
    if (header.eof())
        throw AppError("Error ventag sin datos");
    const bool fromTickets = header.field("ORIGEN").asString().trimmed() == "T";

    conn_->SET_PROPERTIES(lines_);
    lines_.setSQL(fromTickets ? kTicketLines : kInvoiceLines);
    lines_.bind("VCIA", cia).bind("VFOL", VFOL).bind("VALM", VPALM);
    lines_.open();

    bool credit = false;
    if (!fromTickets) {
        db::Query payment;
        conn_->SET_PROPERTIES(payment);
        payment.setSQL("select tipo_pago   from cartera where cia=:vcia and tipo_doc=:vdoc and folio=:vfol AND "
                       "FAC_ALM=:VALM");
        payment.bind("vcia", cia).bind("vdoc", 1).bind("vfol", VFOL).bind("VALM", VPALM);
        payment.open();
        credit = !payment.eof() && payment.field("TIPO_PAGO").asInt() != 0;
    }
    setText("QRLPAGO", credit ? "CREDITO" : "CONTADO");

    db::Query customer;
    conn_->SET_PROPERTIES(customer);
    customer.setSQL("SELECT * FROM CLIENTES WHERE CLAVE=:VCLI AND CIA=:VCIA");
    customer.bind("VCLI", header.field("CLIENTE").asInt()).bind("VCIA", cia);
    customer.open();
    auto text = [&customer](const char* column) {
        return customer.eof() ? QString() : customer.field(column).asString().trimmed();
    };
    setText("QRLCLIENTE", text("NOMBRE"));
    setText("QRLDIRECCION", text("DIRECCION") + text("COLONIA"));
    setText("QRLCIUDAD", text("CIUDAD"));
    setText("QRLRFC", text("RFC"));
    setText("QRLEMISOR", run.NOM_SYS);
    setText("QRLFOLIO", QString::number(VFOL));
    SET_FECHA(header.field("FECHA").asDateTime());

    const double total = header.field("TOTAL").asDouble();
    setText("QRLSUBTOTAL", formatFloat(kMoney, header.field("SUBTOTAL").asDouble()));
    setText("QRLIVA", formatFloat("###,###.00", header.field("IVA").asDouble()));
    setText("QRLTOTAL", formatFloat(kMoney, total));
    setText("QRLIMPLETRA", TDMod::cantidad_letra(roundHalfAwayFromZero(total, 2)));
}
