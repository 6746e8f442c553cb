// Stock and catalog reads on the five-year shop: the stock of one product at a date five years
// back (GET_EXISTENCIA, which goes through all its movements since), the barcode lookup of the
// search with its stock column, and the name search's first page. The first product is the one
// with the most movements, then 19 drawn at random; each read is against a plain indexed SELECT
// of the same rows.
#include "core/data/TprodDao.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "support/ScaleBench.h"
#include <QRandomGenerator>

namespace {

QString barcode(const QString& material) { return QString("75%1").arg(material.toInt() - 1, 9, 10, QChar('0')) + "1"; }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = bench::fiveYearCompany();
        const QString busiest = bench::ScaleCompany::busiestProduct(path);
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT COUNT(*) FROM PRODUCTO_GRAL");
        q.open();
        const int products = q.field(0).asInt();
        q.close();
        q.setSQL("SELECT COUNT(*) FROM MOVALM WHERE CIA = 1 AND MATERIAL = :M");
        q.bind("M", busiest);
        q.open();
        std::printf("existencias y catalogo en la empresa de cinco anios (producto %s: %d movimientos)\n\n",
                    qPrintable(busiest), q.field(0).asInt());
        q.close();
        QVariantList keys{busiest};
        QRandomGenerator rng(44);
        while (keys.size() < 20)
            keys << QString("%1").arg(1 + rng.bounded(products), 6, 10, QChar('0'));
        const QDate since = QDate::currentDate().addDays(-1).addYears(-5).addDays(1);

        bench::ScaleRead stock{"existencia del producto a una fecha de hace cinco anios (GET_EXISTENCIA)",
                               [&](TCON_DB& c, const QVariant& key) {
                                   TEXISTENCIAS::GET_EXISTENCIAS_PARCIAL(1, "ALM1", key.toString(), since, c);
                               },
                               [&](TCON_DB& c, const QVariant& key) {
                                   bench::floorRead(
                                       c,
                                       "SELECT SUM(CANTIDAD) FROM MOVALM WHERE CIA = 1 AND MATERIAL = :VMAT "
                                       "AND ALMACEN = 'ALM1' AND FECHA >= :VFECHA",
                                       {{"VMAT", key}, {"VFECHA", QDateTime(since, QTime(0, 0))}});
                               }};
        bench::measure(conn, stock, keys);

        TprodDao dao;
        dao.PRODUCTO.CIA = 1;
        dao.ALMACEN = "ALM1";
        dao.VALIDAR_PROMO = true;
        dao.FECHA_CONSULTA = QDate::currentDate();
        db::Query search;
        QVariantList codes;
        for (const QVariant& key : keys)
            codes << barcode(key.toString());
        bench::ScaleRead byBarcode{
            "codigo de barras exacto con su existencia (busqueda de productos)",
            [&](TCON_DB& c, const QVariant& key) {
                dao.PRODUCTO.COD_BAR = key.toString();
                dao.GET_PROD_BY_CB(search, c, "", 1, true, false, TprodDao::CB_EXACTO);
                if (search.isEmpty())
                    throw std::runtime_error("codigo no encontrado: " + key.toString().toStdString());
            },
            [](TCON_DB& c, const QVariant& key) {
                bench::floorRead(c, "SELECT M.CB, M.NOMBRE, M.P_V_MOST FROM MATERIA M WHERE M.CB = :VCB",
                                 {{"VCB", key}});
            }};
        bench::measure(conn, byBarcode, codes);

        const QVariantList names{"LECHE",      "QUESO", "ARROZ NORTE", "CAFE",     "HERD",     "SOPA",    "JUGO MON",
                                 "AGUA",       "PAN",   "FRIJOL",      "ACEITE S", "AZUCAR",   "GALLETA", "JABON",
                                 "ATUN PERLA", "SALSA", "CHILE",       "TORTILLA", "HARINA E", "CREMA"};
        bench::ScaleRead byName{
            "busqueda por nombre, primera pagina con existencias",
            [&](TCON_DB& c, const QVariant& key) {
                dao.PRODUCTO.NOMBRE = key.toString();
                dao.GET_PROD_BY_NAME(search, c, true, false, "xmateria", "", 1, true);
                bench::readPage(search);
            },
            [](TCON_DB& c, const QVariant& key) {
                bench::floorRead(c, "SELECT M.CB FROM MATERIA M WHERE M.CIA = 1 AND M.NOMBRE LIKE :VN ORDER BY M.CB",
                                 {{"VN", "%" + key.toString() + "%"}});
            },
            50};
        bench::measure(conn, byName, names);
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
