/*
 * Checks the texts and extra data kept beside a sale: the split of an over-long product name, the
 * one row of extra data per exit folio, and the line descriptions of exit folios and of documents.
 * The database tests reuse one bean through several writes, changing a few fields between them, so
 * the fields set earlier still count in later steps and the order of the steps matters.
 */
#include "SalesFixture.h"
#include "sales/data/TITEM_DET_DAO.h"
#include "sales/data/TVENTAEXTRADATADAO.h"
#include "sales/rules/TDETALLE_DESCRIPCION_SERVICE.h"

namespace {

// Adds nothing to the base; it gives these tests a suite name of their own.
class SaleDetailsTest : public SalesFixture {};

// The letters run from A to Z and start over, so a cut made one place off gives a different text.
QString name(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar('A' + i % 26);
    return text;
}

}  // namespace

TEST(SplitDescripcion, AnOverLongNameEndsInTheDescription)
{
    // A name is cut only when both the size and the name's length are above 80: 81 with 100
    // letters is cut, 80 with 100 is not, nor is 120 with 80.
    const struct {
        int size;
        int nameLength;
        int keptLength;  // -1: nothing moves
    } cases[] = {{120, 100, 79}, {120, 81, 79}, {81, 100, 79}, {80, 100, -1}, {120, 80, -1}, {0, 100, -1}};
    for (const auto& c : cases) {
        const QString full = name(c.nameLength);
        // The marks show that both results are written even when nothing moves.
        QString newName = "x";
        QString newDetail = "x";
        TDETALLE_DESCRIPCION_SERVICE::SPLIT_DESCRIPCION(c.size, full, "COLOR ROJO", newName, newDetail);
        if (c.keptLength < 0) {
            EXPECT_EQ(newName, full) << c.size << " " << c.nameLength;
            EXPECT_EQ(newDetail, "COLOR ROJO") << c.size << " " << c.nameLength;
        } else {
            EXPECT_EQ(newName, full.left(79)) << c.size << " " << c.nameLength;
            EXPECT_EQ(newDetail, full.mid(79) + " COLOR ROJO") << c.size << " " << c.nameLength;
            // The 11 is the blank plus the ten letters of COLOR ROJO: a name of 100 leaves 21, so
            // the description has 32.
            EXPECT_EQ(newDetail.size(), c.nameLength - 79 + 11);
        }
    }
}

TEST_F(SaleDetailsTest, ExtraDataIsOneRowPerExitFolio)
{
    TVENTAEXTRADATABEAN bean;
    bean.cia = 1;
    bean.fol_sal = 700;
    bean.ID_CLIENTE_FACTURA = 5;
    bean.BAN_FACTURA = "1";
    bean.ID_SEGMENTO = 2;
    bean.OBS_INT = "ENTREGAR EN BODEGA";
    bean.TIPO_ENTREGA = 1;
    bean.modeVenta = 3;
    TVENTAEXTRADATADAO::insertUpdate(bean, *conn);

    // The sale stores the document's keys on the same row.
    bean.tipoDoc = 1;
    bean.serie = "F";
    bean.folio = 15;
    bean.ID_CLIENTE_FACTURA = 6;
    // Company and exit folio are the same as before, so this updates the first row; the document's
    // keys then find it as well.
    TVENTAEXTRADATADAO::insertUpdate(bean, *conn);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA_EXTRADATA"), 1);

    const auto byFolio = TVENTAEXTRADATADAO::getDataBean(1, 700, *conn);
    ASSERT_TRUE(byFolio);
    EXPECT_EQ(byFolio->ID_CLIENTE_FACTURA, 6);
    EXPECT_EQ(byFolio->serie, "F");
    EXPECT_EQ(byFolio->OBS_INT, "ENTREGAR EN BODEGA");
    EXPECT_EQ(byFolio->modeVenta, 3);
    const auto byKey = TVENTAEXTRADATADAO::getDataBeanByKey(1, 1, 15, "F", *conn);
    ASSERT_TRUE(byKey);
    EXPECT_EQ(byKey->fol_sal, 700);
    EXPECT_EQ(byKey->BAN_FACTURA, "1");
    EXPECT_FALSE(TVENTAEXTRADATADAO::getDataBean(1, 701, *conn));
    EXPECT_FALSE(TVENTAEXTRADATADAO::getDataBeanByKey(1, 1, 16, "F", *conn));

    // The invoicing write leaves the segment, the remarks and the delivery alone.
    TVENTAEXTRADATABEAN invoicing;
    invoicing.cia = 1;
    invoicing.fol_sal = 700;
    invoicing.tipoDoc = 1;
    invoicing.serie = "F";
    invoicing.folio = 15;
    invoicing.BAN_FACTURA = "0";
    TVENTAEXTRADATADAO::insertUpdateonlyFac(invoicing, *conn);
    const auto after = TVENTAEXTRADATADAO::getDataBean(1, 700, *conn);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->BAN_FACTURA, "0");
    // The invoicing bean sets no customer, and this write does cover that field, so the 6 stored
    // before becomes 0.
    EXPECT_EQ(after->ID_CLIENTE_FACTURA, 0);
    EXPECT_EQ(after->OBS_INT, "ENTREGAR EN BODEGA");
    EXPECT_EQ(after->ID_SEGMENTO, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA_EXTRADATA"), 1);
}

TEST_F(SaleDetailsTest, LineDescriptionsOfExitFoliosAndDocuments)
{
    TITEM_DET_BEAN item;
    item.VCIA = 1;
    item.VFOL_SAL_ALM = 700;
    item.VID_CAJA = 2;
    item.VDESC_ITEM = "TALLA M";
    TITEM_DET_DAO::INSERT(item, *conn);
    item.VDESC_ITEM = "TALLA G";
    TITEM_DET_DAO::UPDATE_SAL_ALM(item, *conn);
    const TListMapString exitLine = TITEM_DET_DAO::SELECT_ITEM_DET_FROM_SAL_ALM(item, *conn);
    ASSERT_EQ(exitLine.size(), 1);
    EXPECT_EQ(exitLine[0].value("DESC_DET"), "TALLA G");
    // Exit folio lines are found by company, folio and line number, all unchanged in the bean
    // since the insert.
    TITEM_DET_DAO::DELETE_SAL_ALM(item, *conn);
    EXPECT_TRUE(TITEM_DET_DAO::SELECT_ITEM_DET_FROM_SAL_ALM(item, *conn).isEmpty());

    item.VTIPO_DOC = 1;
    item.VSERIE = "F";
    item.VFOLIO = 15;
    item.VCTRL = 1;
    // The blanks at both ends are dropped when the document's line is stored.
    item.VDESC_ITEM = "  TALLA G  ";
    TITEM_DET_FAC_DAO::INSERT(item, *conn);
    item.VCTRL = 2;
    item.VDESC_ITEM = "";
    TITEM_DET_FAC_DAO::INSERT_DET_FROM_COPY_TICKET(item, *conn);
    EXPECT_TRUE(TITEM_DET_FAC_DAO::SELECT_ITEM_DET_(item, *conn).isEmpty());
    item.VCTRL = 1;
    const TListMapString documentLine = TITEM_DET_FAC_DAO::SELECT_ITEM_DET_(item, *conn);
    ASSERT_EQ(documentLine.size(), 1);
    EXPECT_EQ(value("SELECT DESC_DET FROM FAC_DET_DESC WHERE CTRL=1").toString(), "TALLA G");
    // The bean still carries exit folio 700 from the first half, and the document's line keeps it.
    EXPECT_EQ(documentLine[0].value("FOL_SAL_ALM"), "700");
}
