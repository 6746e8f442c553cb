#include "inventory/print/TQRromaneo.h"
#include "core/base/TCON_DB.h"
#include "inventory/print/BoxRowBands.h"
#include "platform/db/Query.h"
#include <QDate>
#include <optional>

namespace {

constexpr double kRow = 16;
constexpr double kBoxWidth = 64;

using Row = QMap<QString, QVariant>;

rpt::Label* label(rpt::Band* band, const QString& name, double x, double y, double w, const QString& caption = {})
{
    return band->addLabel(name, QRectF(x, y, w, kRow), caption);
}

// A product's boxes: its heading, its rows of boxes and its footer.
struct ProductRows {
    QString code, name, key;
    int boxes = 0;
    double kgs = 0;
    Row pending;

    void add(QList<Row>& rows, const QString& kgsText, double weight)
    {
        if (pending.size() == 2 * TQRromaneo::BOXES_PER_ROW)
            flush(rows);
        ++boxes;
        kgs += weight;
        const int slot = pending.size() / 2 + 1;
        pending.insert(QString("N%1").arg(slot), QString::number(boxes));
        pending.insert(QString("K%1").arg(slot), kgsText);
    }
    void flush(QList<Row>& rows)
    {
        if (!pending.isEmpty())
            rows << pending;
        pending.clear();
    }
};

}  // namespace

TQRromaneo::TQRromaneo()
{
    report_.title = "ROMANEO";
    report_.page = rpt::PageSetup::letter();
    report_.page.setMargins(10);
    report_.font = QFont("Liberation Sans", 8);
    const double width = report_.contentWidth();
    rpt::Band* header = report_.addPageHeader("ENCABEZADO", 74);
    rpt::Label* title = label(header, "QRLTITULO", 0, 0, width, "ROMANEO");
    title->alignment = Qt::AlignHCenter;
    title->font = QFont("Liberation Sans", 12, QFont::Bold);
    label(header, "QRLFOLIO", 0, 22, width / 3);
    label(header, "QRLPROV", width / 3, 22, width / 3);
    label(header, "QRLFECHA", 2 * width / 3, 22, width / 3)->alignment = Qt::AlignRight;
    label(header, "QRLUBICACION", 0, 40, 2 * width / 3);
    label(header, "QRLFECHAIMP", 2 * width / 3, 40, width / 3)->alignment = Qt::AlignRight;
    header->addShape("LINEA", QRectF(0, 66, width, 1), rpt::Shape::Kind::HorizontalLine);

    // One band serves the three kinds of rows: product heading, boxes, product footer.
    rpt::DetailBand* detail = report_.addDetail("DETALLE", kRow + 2, &rows_);
    detail->addDataField("QRLTEXTO", QRectF(0, 0, width, kRow), &rows_, "TEXTO");
    addBoxRowBands(detail, &rows_, BOXES_PER_ROW, kBoxWidth, kRow);

    rpt::Band* summary = report_.addSummary("RESUMEN", 2 * kRow + 8);
    summary->addShape("LINEA_FIN", QRectF(0, 2, width, 1), rpt::Shape::Kind::HorizontalLine);
    label(summary, "QRLTOTCAJAS", 0, 6, width / 2);
    label(summary, "QRLTOTKGS", 0, 6 + kRow, width / 2);
}

void TQRromaneo::loadHeader(TCON_DB& conn, int folio)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT E.*,P.NOMBRE FROM (ENT_CAJAS E LEFT JOIN PROVEEDOR P ON E.PROV=P.CVE_PROV)  WHERE E.FOLIO=:VFOL ");
    q.bind("VFOL", folio);
    q.open();
    report_.find<rpt::Label>("QRLFOLIO")->caption = "FOLIO: " + QString::number(folio);
    report_.find<rpt::Label>("QRLPROV")->caption = "PROVEEDOR: " + q.field("NOMBRE").asString().trimmed();
    report_.find<rpt::Label>("QRLFECHA")->caption = "FECHA: " + q.field("FECHA").asDate().toString("dd/MM/yyyy");
    report_.find<rpt::Label>("QRLUBICACION")->caption = "UBICACION: " + q.field("OBSERVA").asString().trimmed();
    report_.find<rpt::Label>("QRLFECHAIMP")->caption = QDate::currentDate().toString("dd/MM/yyyy");
}

void TQRromaneo::IMPRIMIR(TCON_DB& conn, int VFOL)
{
    loadHeader(conn, VFOL);
    // The name comes from one presentation of the product, so a product with several
    // barcodes does not repeat its boxes.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT I.ID_MATERIAL,I.KGS,M.MATERIA AS PROD,(SELECT FIRST 1 MA.NOMBRE FROM MATERIA MA WHERE "
             "MA.MATERIAL=M.MATERIA ORDER BY MA.FACTOR_CONV,MA.CB) NOMBRE FROM (INV_CAJAS I LEFT JOIN MAT_PROD M ON "
             "I.ID_PROD=M.PRODUCTOR AND I.ID_MATERIAL=M.CVE_PRODUCTO) WHERE I.FOLIO_ENT=:VFOL ORDER BY "
             "I.ID_MATERIAL,I.FECHA,I.ID_CAJA");
    q.bind("VFOL", VFOL);
    q.open();
    QList<Row> rows;
    int totalBoxes = 0;
    double totalKgs = 0;
    std::optional<ProductRows> product;
    const auto close = [&] {
        if (!product)
            return;
        product->flush(rows);
        rows << Row{{"TEXTO", "TOTAL PRODUCTO: " + product->name + "    CAJAS: " + QString::number(product->boxes)
                                  + "    KGS: " + QString::number(product->kgs)}};
        totalBoxes += product->boxes;
        totalKgs += product->kgs;
    };
    for (; !q.eof(); q.next()) {
        const QString code = q.field("ID_MATERIAL").asString().trimmed();
        if (!product || product->code != code) {
            close();
            product = ProductRows{code, q.field("NOMBRE").asString().trimmed(), q.field("PROD").asString().trimmed(), 0, 0, {}};
            rows << Row{{"TEXTO", "PRODUCTO: " + product->name + "    CVE: " + product->key
                                      + "    CVE PRODUCTOR: " + code}};
        }
        const double kgs = q.field("KGS").asDouble();
        product->add(rows, QString::number(kgs), kgs);
    }
    close();
    rows_.setRows(rows);
    report_.find<rpt::Label>("QRLTOTCAJAS")->caption = "TOTAL CAJAS: " + QString::number(totalBoxes);
    report_.find<rpt::Label>("QRLTOTKGS")->caption = "TOTAL KGS: " + QString::number(totalKgs);
}
