#include "inventory/print/TQRSAL_PROD.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "inventory/print/BoxRowBands.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TCAJASDAO.h"
#include "platform/report/ReportOutput.h"

namespace {

constexpr double kRow = 16;
constexpr double kBoxWidth = 52;

rpt::Label* label(rpt::Band* band, const QString& name, double x, double y, double w, const QString& caption = {})
{
    return band->addLabel(name, QRectF(x, y, w, kRow), caption);
}

}  // namespace

TQRSAL_PROD::TQRSAL_PROD()
{
    report_.title = "SALIDA DEL ALMACEN";
    report_.page = rpt::PageSetup::letter();
    report_.page.setMargins(10);
    report_.font = QFont("Liberation Sans", 8);
    const double width = report_.contentWidth();
    rpt::Band* header = report_.addPageHeader("ENCABEZADO", 80);
    label(header, "QRLCIA", 0, 0, width)->alignment = Qt::AlignHCenter;
    rpt::Label* title = label(header, "QRLTIT", 0, 18, width);
    title->alignment = Qt::AlignHCenter;
    title->font = QFont("Liberation Sans", 11, QFont::Bold);
    label(header, "QRLFOL", 0, 40, width / 3);
    label(header, "QRLFECHA", width / 3, 40, width / 3);
    label(header, "QRLFECHA_IM", 2 * width / 3, 40, width / 3)->alignment = Qt::AlignRight;
    header->addShape("LINEA", QRectF(0, 70, width, 1), rpt::Shape::Kind::HorizontalLine);

    // One band serves the three kinds of rows: product heading, boxes, product total.
    rpt::DetailBand* detail = report_.addDetail("DETALLE", kRow + 2, &rows_);
    detail->addDataField("QRLTEXTO", QRectF(0, 0, width - 170, kRow), &rows_, "TEXTO");
    detail->addDataField("QRLMED", QRectF(width - 170, 0, 60, kRow), &rows_, "MEDIDA");
    detail->addDataField("QRLTOTCAJAS", QRectF(width - 110, 0, 40, kRow), &rows_, "TOTCAJAS")->alignment =
        Qt::AlignRight;
    detail->addDataField("QRLTOTKGS", QRectF(width - 70, 0, 70, kRow), &rows_, "TOTKGS")->alignment = Qt::AlignRight;
    addBoxRowBands(detail, &rows_, BOXES_PER_ROW, kBoxWidth, kRow);
}

void TQRSAL_PROD::load(TCON_DB& conn, int vfol, const QString& companyName)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("Select first 1 s.FECHA_VENTA,A.DESCRIPCION from (sal_prod S LEFT JOIN ALMACEN A ON  S.ALMACEN=A.CLAVE "
             "AND S.CIA=A.CIA) where s.folio=:vfol ");
    q.bind("VFOL", vfol);
    q.open();
    report_.find<rpt::Label>("QRLCIA")->caption = companyName;
    report_.find<rpt::Label>("QRLTIT")->caption = "SALIDA DEL ALMACEN " + q.field("DESCRIPCION").asString().trimmed();
    report_.find<rpt::Label>("QRLFOL")->caption = "FOLIO: " + QString::number(vfol);
    report_.find<rpt::Label>("QRLFECHA")->caption = "FECHA: " + q.field("FECHA_VENTA").asDate().toString("dd/MM/yyyy");
    report_.find<rpt::Label>("QRLFECHA_IM")->caption = TUTILS_DB::SERVER_DATETIME(conn).toString("dd/MM/yyyy hh:mm:ss");
    q.close();

    q.setSQL("SELECT S.PRODUCTO,S.ALMACEN,M.NOMBRE,U.DESCRIPCION MEDIDA,S.KGS,S.NCAJA FROM SAL_PROD S"
             + TCAJASDAO::LINE_PRESENTATION + "WHERE S.FOLIO=:VFOL ORDER BY S.ALMACEN,S.PRODUCTO,S.ID_SAL_PROD");
    q.bind("VFOL", vfol);
    q.open();
    QList<QMap<QString, QVariant>> rows;
    QMap<QString, QVariant> boxes;
    int inRow = 0, groupBoxes = 0;
    double groupUnits = 0;
    QString key, product, name, warehouse, unit;
    const auto flushBoxes = [&] {
        if (inRow > 0)
            rows << boxes;
        boxes.clear();
        inRow = 0;
    };
    const auto closeGroup = [&] {
        flushBoxes();
        rows << QMap<QString, QVariant>{{"TEXTO", "TOTAL PRODUCTO: " + product + " " + name + " " + warehouse},
                                        {"MEDIDA", unit},
                                        {"TOTCAJAS", QString::number(groupBoxes)},
                                        {"TOTKGS", formatFloat("###,###.00", groupUnits)}};
    };
    for (; !q.eof(); q.next()) {
        const QString rowKey = q.field("ALMACEN").asString().trimmed() + q.field("PRODUCTO").asString().trimmed();
        if (rowKey != key) {
            if (!key.isEmpty())
                closeGroup();
            key = rowKey;
            product = q.field("PRODUCTO").asString().trimmed();
            name = q.field("NOMBRE").asString().trimmed();
            warehouse = q.field("ALMACEN").asString().trimmed();
            unit = q.field("MEDIDA").asString().trimmed();
            groupBoxes = 0;
            groupUnits = 0;
            rows << QMap<QString, QVariant>{{"TEXTO", product + " " + name}};
        }
        if (inRow == BOXES_PER_ROW)
            flushBoxes();
        ++inRow;
        boxes.insert(QString("N%1").arg(inRow), QString::number(q.field("NCAJA").asInt()));
        boxes.insert(QString("K%1").arg(inRow), formatFloat("###.0", q.field("KGS").asDouble()));
        groupBoxes += q.field("NCAJA").asInt();
        groupUnits += q.field("KGS").asDouble();
    }
    if (!key.isEmpty())
        closeGroup();
    rows_.setRows(rows);
}

void TQRSAL_PROD::print_sal(TCON_DB& conn, int vfol, const QString& companyName)
{
    TQRSAL_PROD form;
    form.load(conn, vfol, companyName);
    rpt::preview(form.report());
}
