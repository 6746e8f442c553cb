#include "BuiltCfdi.h"
#include "TicketFixture.h"
#include "cfdi/records/TEXTRADATABEAN.h"
#include "cfdi/rules/CfdiSaveGate.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/Rounding.h"
#include "core/base/SatTaxBounds.h"
#include "core/records/TTAXES.h"
#include "einvoice_admin/rules/CfdiCancellation.h"
#include "einvoice_admin/rules/RelatedDocumentBalance.h"
#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include "finance/rules/CreditNoteRoom.h"
#include "sales/data/SaleLineFigures.h"
#include "sales/rules/DirectSaleStore.h"
#include "sales/rules/PriceEditableLine.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/rules/SaleExitFolio.h"
#include "sales/rules/SaleLinesBuilder.h"
#include "support/CfdiChecker.h"
#include "support/QuietProgress.h"
#include "support/TestErrors.h"
#include <QDate>
#include <QMap>
#include <QSet>
#include <iostream>
#include <pugixml.hpp>
#include <random>
#include <tuple>

namespace {

double cents(double amount) { return roundHalfAwayFromZero(amount, 2); }
QString money(double amount) { return QString::number(amount, 'f', 2); }

// A good of the shop: its price with taxes, its VAT flag and rate and its IEPS rate.
struct Good {
    QString key;
    double price = 0;
    bool vat = true;
    double vatRate = 16;
    double iepsRate = 0;
};

// Milk at VAT 0 %, cola at 16 %, soap, biscuits and oil with IEPS of 26.5 %, 53 % and 160 %, and
// sugar without VAT whose IEPS of 8 % goes in its price.
const Good kGoods[] = {
    {"LECHE", 23.50, true, 0, 0},     {"REFRESCO", 19.99, true, 16, 0}, {"JABON", 18.49, true, 16, 26.5},
    {"GALLETAS", 7.89, true, 16, 53}, {"ACEITE", 41.99, true, 16, 160}, {"AZUCAR", 2.22, false, 0, 8},
};
// Snacks at VAT 0 % with an IEPS of 8 % in their price.
const Good kSnack{"BOTANA", 87.90, true, 0, 8};
// Wine at VAT 16 % with an IEPS of 30 %.
const Good kWine{"VINO", 129.90, true, 16, 30};
// Cakes at VAT 16 % with the snacks' IEPS of 8 %: a concept of both bears one IEPS row at 8 % that
// lies within two VAT bases.
const Good kCake{"PANQUE", 12.50, true, 16, 8};

// What the stored figures of a document say and what its CFDI sends, as texts to compare.
struct Figures {
    QString stored, sent;
};

// A shop's days of weighed tickets invoiced grouped to the general public and credited by notes,
// each note made as its screen makes it: the invoice's lines copied, their quantities changed,
// saved through the save the screen calls (the CFDI's build judging it first).
class TicketInvoiceNotes : public TicketFixture {
protected:
    void SetUp() override
    {
        TicketFixture::SetUp();
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO MONEDA (ID_MONEDA,DESCRIPCION,ID_MON_SAT,DATO_SAT) VALUES (0,'PESOS','MXN','2')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL) "
                 "VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000','64000','616')",
                 "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
                 "STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'0',0,'0',0,0,1)",
             })
            execSql(*conn, sql);
        QList<Good> goods{std::begin(kGoods), std::end(kGoods)};
        goods << kSnack << kWine << kCake;
        for (const Good& good : goods)
            execSql(*conn,
                    "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
                    "STATUS) VALUES (1,:M,:K,:N,1,1,:BI,:PI,:BE,:PE,0,1)",
                    {{"M", good.key.left(6)},
                     {"K", good.key},
                     {"N", good.key},
                     {"BI", good.vat ? "1" : "0"},
                     {"PI", good.vatRate},
                     {"BE", good.iepsRate > 0 ? "1" : "0"},
                     {"PE", good.iepsRate}});
        TCON_DB::COMMIT(conn.get(), false);
        formConn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        saveConn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        salecfdigate::set(cfdigate::refuseUnbuildable);
    }
    void TearDown() override { salecfdigate::set({}); }

    // One line of a ticket: the good, its kilos and its "% DESC".
    struct Sold {
        Good good;
        double kg = 1;
        double discountPercent = 0;
    };
    // A cash ticket of the general public, its lines stored as the sale stores them; its total.
    double weighedTicket(int folio, const QList<Sold>& lines) { return storedSale(2, "0", folio, lines); }

    // A cash sale of the general public of the kind and series, its lines stored as the sale stores
    // them; its total.
    double storedSale(int kind, const QString& serie, int folio, const QList<Sold>& lines)
    {
        double net = 0, vat = 0, ieps = 0, discounted = 0;
        int ctrl = 0;
        for (const auto& [good, kg, off] : lines) {
            const QString bIva = good.vat ? "1" : "0", bIeps = good.iepsRate > 0 ? "1" : "0";
            const double discount = roundHalfAwayFromZero(good.price * off / 100, 6);
            const TTAXES u = TTAXES::compute(bIva, bIeps, good.vatRate, good.iepsRate, 0, good.price - discount);
            const TTAXES before = TTAXES::compute(bIva, bIeps, good.vatRate, good.iepsRate, 0, good.price);
            execSql(*conn,
                    "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,IEPS,"
                    "PORC_IVA,PORC_IEPS,TOTALMIVA,FAC_ALM,B_IVA,B_IEPS,IMPORTE_DESC_UNI,PORC_DESC_UNI,PU_SD,CB) VALUES "
                    "(1,:K,:S,:F,:C,:P,:P,:Q,:PR,:I,:E,:PI,:PE,:T,'01',:BI,:BE,:D,:DP,:PSD,:P)",
                    {{"K", kind},
                     {"S", serie},
                     {"F", folio},
                     {"C", ++ctrl},
                     {"P", good.key},
                     {"Q", kg},
                     {"PR", u.P_SIN_IVA},
                     {"I", u.IVA},
                     {"E", u.IEPS},
                     {"PI", good.vatRate},
                     {"PE", good.iepsRate},
                     {"T", good.price - discount},
                     {"BI", bIva},
                     {"BE", bIeps},
                     {"D", discount},
                     {"DP", off},
                     {"PSD", roundHalfAwayFromZero(before.P_SIN_IMPUESTOS, 6)}});
            net += cents(kg * u.P_SIN_IVA);
            vat += cents(kg * u.IVA);
            ieps += cents(kg * u.IEPS);
            if (discount > 0)
                discounted += SaleLineFigures::of(kg, u.P_SIN_IVA, u.IVA, u.IEPS, good.iepsRate / 100,
                                                  roundHalfAwayFromZero(before.P_SIN_IMPUESTOS, 6) - u.P_SIN_IMPUESTOS)
                                  .discount;
        }
        const double total = cents(net + vat);
        execSql(*conn,
                "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,DESCUENTO,IVA,IEPS,TOTAL,FECHA,CLIENTE,STATUS,"
                "FAC_ALM,FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,:K,:SE,:F,:S,:D,:I,:E,:T,CURRENT_TIMESTAMP,1,0,'01',0,0,"
                "'N')",
                {{"K", kind},
                 {"SE", serie},
                 {"F", folio},
                 {"S", cents(net)},
                 {"D", cents(discounted)},
                 {"I", cents(vat)},
                 {"E", cents(ieps)},
                 {"T", total}});
        execSql(*conn,
                "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,PAGADO,STATUS) "
                "VALUES (1,:K,:SE,:F,'01',1,1,CURRENT_TIMESTAMP,:T,:T,0)",
                {{"K", kind}, {"SE", serie}, {"F", folio}, {"T", total}});
        return total;
    }

    // A day of n tickets from folio first, seeded: one to six goods each (of the shop's, or of those
    // given), weighed from 3 g to 5.555 kg, now and then with "% DESC" 0.03 or 33.33; one ticket in
    // ten a few grams of one good.
    void day(std::mt19937& random, int first, int n, const QList<Good>& sold = {std::begin(kGoods), std::end(kGoods)})
    {
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const int goods = int(sold.size());
        for (int t = 0; t < n; ++t) {
            QList<Sold> lines;
            const bool grams = pick(0, 9) == 0;
            for (int l = grams ? 1 : pick(1, 6); l > 0; --l) {
                const int off = pick(0, 9);
                lines << Sold{sold[pick(0, goods - 1)], grams ? pick(3, 20) / 1000.0 : pick(3, 5555) / 1000.0,
                              off == 0   ? 0.03
                              : off == 1 ? 33.33
                                         : 0};
            }
            weighedTicket(first + t, lines);
        }
        TCON_DB::COMMIT(conn.get(), false);
    }

    // The tickets first to last invoiced "GLOBAL" and "AGRUPADO" to the general public, paid, as a
    // CFDI of the version, and stamped (a UUID of its own); its folio.
    int groupedInvoice(int first, int last, const QString& version, bool iepsApart)
    {
        TicketInvoiceOrder o = order(1, version == "4.0" ? "S01" : "G03", first, last);
        o.versionCfdi = version;
        o.global = o.agrupado = true;
        o.desglosarIeps = iepsApart;
        o.valoresGlobales = {"01", QDate::currentDate().toString("MM"), QString::number(QDate::currentDate().year())};
        TicketInvoiceSave saving(*formConn, TicketDayLimit(0, QDateTime::currentDateTime()), [](const QString&) {});
        const int folio = saving.save(o, *saveConn);
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID) "
                "VALUES (:F,1,'A',:F,0,:U)",
                {{"F", folio}, {"U", uuidOf(folio)}});
        TCON_DB::COMMIT(conn.get(), false);
        return folio;
    }
    static QString uuidOf(int folio) { return QString("6F2E8C1A-3B4D-4E5F-9A0B-%1").arg(folio, 12, 10, QChar('0')); }

    // An invoice A-folio of the lines to the general public, paid, stamped (a UUID of its own).
    void directInvoice(int folio, const QList<Sold>& lines)
    {
        storedSale(1, "A", folio, lines);
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID) "
                "VALUES (:F,1,'A',:F,0,:U)",
                {{"F", folio}, {"U", uuidOf(folio)}});
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A credit note of invoice A-folio as its screen makes it: the invoice's lines copied (at what
    // the notes before left of them), each line's quantity set to the share given for its CTRL of
    // what its invoice line sold (a line given none is taken out), saved.
    struct Note {
        int folio = 0;  // 0: refused
        QString refusal;
        double shown = 0;  // the total the screen shows before the save
        QString notice;    // what the screen says of its copied lines before the save
    };
    Note note(int invoice, const QString& version, bool iepsApart, const std::function<double(int)>& shareOf)
    {
        return note(invoice, version, iepsApart, [&](int ctrl) { return Edit{shareOf(ctrl), 0}; });
    }
    // How a copied line is changed on the note's grid: its quantity set to the share of what its
    // invoice line sold (0: taken out; none: as copied) and, when not 0, its price with taxes typed
    // and its "% DESC" typed. A quantity typed on the grid (grid not None) is typed as the grid
    // shows quantities, at three decimals (a thousandth at least), and posts its row through the
    // grid's rule: as the grid posts a row of which only the quantity was typed, or recomputed as it
    // does a row whose price or discount was typed (its unit discount held at cents).
    enum class Grid { None, Posted, Recomputed };
    struct Edit {
        std::optional<double> share = 1;
        double price = 0;
        Grid grid = Grid::None;
        double discountPercent = 0;
    };
    static Edit asCopied(int) { return {std::nullopt, 0}; }
    Note note(int invoice, const QString& version, bool iepsApart, const std::function<Edit(int)>& editOf)
    {
        const int folSal = SaleExitFolio::takeNew(*conn);
        execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL,UUID_REL) VALUES (:F,:U)",
                {{"F", folSal}, {"U", uuidOf(invoice)}});
        RelatedDocumentBalance::copyLines({1, invoice, "A", uuidOf(invoice)}, folSal, *conn);
        for (const int ctrl : copiedTwice)
            execSql(
                *conn,
                "INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,"
                "CLIENTE,NCAJA,N_CAJAS,CVE_UNIDAD,CB,P_VENTA,PRECIOV,IMPORTE_DESC_UNI,PORC_DESC_UNI,PRECIO_FIJO,"
                "VENTA,DOC_TIPO,DOC_SERIE,DOC_FOLIO,DOC_CTRL) SELECT CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,"
                "FECHA+1000,KGS,FECHA_VENTA,ALMACEN,ID_PROD,CLIENTE,NCAJA,N_CAJAS,CVE_UNIDAD,CB,P_VENTA,PRECIOV,"
                "IMPORTE_DESC_UNI,PORC_DESC_UNI,PRECIO_FIJO,VENTA,DOC_TIPO,DOC_SERIE,DOC_FOLIO,DOC_CTRL FROM "
                "SAL_PROD WHERE CIA=1 AND FOLIO=:F AND DOC_CTRL=:C",
                {{"F", folSal}, {"C", ctrl}});
        db::Query lines;
        conn->SET_PROPERTIES(lines);
        lines.setSQL("SELECT ID_SAL_PROD,DOC_CTRL FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F");
        lines.bind("F", folSal);
        QList<std::pair<int, Edit>> edits;
        for (lines.open(); !lines.eof(); lines.next())
            edits << std::pair{lines.field("ID_SAL_PROD").asInt(), editOf(lines.field("DOC_CTRL").asInt())};
        lines.close();
        for (const auto& [id, edit] : edits) {
            if (edit.share && *edit.share <= 0) {
                execSql(*conn, "DELETE FROM SAL_PROD WHERE ID_SAL_PROD=:I", {{"I", id}});
                continue;
            }
            if (edit.share)
                execSql(*conn,
                        "UPDATE SAL_PROD S SET KGS=:S*(SELECT D.CANTIDAD FROM FAC_DET D WHERE D.CIA=1 AND "
                        "D.TIPO_DOC=S.DOC_TIPO AND D.SERIE=S.DOC_SERIE AND D.FOLIO=S.DOC_FOLIO AND D.CTRL=S.DOC_CTRL) "
                        "WHERE ID_SAL_PROD=:I",
                        {{"S", *edit.share}, {"I", id}});
            if (edit.share && edit.grid != Grid::None)
                execSql(*conn, "UPDATE SAL_PROD SET KGS=MAXVALUE(ROUND(KGS,3),0.001) WHERE ID_SAL_PROD=:I",
                        {{"I", id}});
            if (edit.price > 0)
                execSql(*conn, "UPDATE SAL_PROD SET PRECIOV=:P+IMPORTE_DESC_UNI WHERE ID_SAL_PROD=:I",
                        {{"P", edit.price}, {"I", id}});
            if (edit.discountPercent > 0)
                execSql(*conn,
                        "UPDATE SAL_PROD SET IMPORTE_DESC_UNI=ROUND(PRECIOV*CAST(:D AS DOUBLE PRECISION)/100,2),"
                        "PORC_DESC_UNI=:D WHERE ID_SAL_PROD=:I",
                        {{"D", edit.discountPercent}, {"I", id}});
            if (edit.share && edit.grid != Grid::None)
                postedOnGrid(id, edit.grid);
        }
        int place = 900;
        for (const Typed& t : typedBeside) {
            execSql(
                *conn,
                "INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,"
                "CLIENTE,NCAJA,CVE_UNIDAD,CB,P_VENTA,PRECIOV,IMPORTE_DESC_UNI,PORC_DESC_UNI,VENTA) VALUES (1,:F,:M,"
                ":M,:C,:C,:Q,CURRENT_DATE,'01','',0,1,1,:K,:P,:P,ROUND(CAST(:P AS DOUBLE PRECISION)*"
                "CAST(:D AS DOUBLE PRECISION)/100,2),:D,0)",
                {{"F", folSal},
                 {"M", t.good.key.left(6)},
                 {"C", ++place},
                 {"Q", t.quantity},
                 {"K", t.good.key},
                 {"P", t.price},
                 {"D", t.discountPercent}});
            postedOnGrid(int(value("SELECT ID_SAL_PROD FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA=:C",
                                   {{"F", folSal}, {"C", place}})
                                 .toInt()),
                         Grid::Recomputed);
        }
        TCON_DB::COMMIT(conn.get(), false);
        return saved(folSal, version, iepsApart);
    }
    // A note relating invoice A-invoice with one line typed on its grid: a unit of the good at the price.
    Note typedNote(int invoice, const QString& version, const QString& good, double price)
    {
        const int folSal = SaleExitFolio::takeNew(*conn);
        execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL,UUID_REL) VALUES (:F,:U)",
                {{"F", folSal}, {"U", uuidOf(invoice)}});
        execSql(
            *conn,
            "INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,"
            "CLIENTE,NCAJA,CVE_UNIDAD,CB,P_VENTA,PRECIOV,IMPORTE_DESC_UNI,PORC_DESC_UNI,VENTA) VALUES (1,:F,:M,:M,1,1,"
            "1,CURRENT_DATE,'01','',0,1,1,:K,:P,:P,0,0,0)",
            {{"F", folSal}, {"M", good.left(6)}, {"K", good}, {"P", price}});
        TCON_DB::COMMIT(conn.get(), false);
        return saved(folSal, version, false);
    }
    // The note of the exit folio's lines, shown as its screen shows it and saved as it saves it.
    Note saved(int folSal, const QString& version, bool iepsApart)
    {
        SaleLinesView::Sale sale;
        sale.cia = 1;
        sale.folio = folSal;
        sale.customer = 1;
        sale.priceMode = 2;
        sale.creditNote = true;
        sale.iepsApart = iepsApart;
        Note made;
        const SaleTotals shown = SaleLinesView::totals(sale, {}, *conn);
        made.shown = shown.total;
        made.notice = shown.copiedLinesNotice;
        SaleLinesBuilder::Options options;
        options.warehouse = "01";
        QList<TVENTADETAILBEAN> saved = SaleLinesBuilder::read(sale, options, *conn);
        TCON_DB::COMMIT(conn.get(), false);

        TEXTRADATABEAN global;
        global.periodicidad = "01";
        global.meses = QDate::currentDate().toString("MM");
        global.anio = QString::number(QDate::currentDate().year());
        TVENTAGRAL v;
        v.vcia = 1;
        v.vtipo_doc = 3;
        v.VSERIE = "NC";
        v.VFEHAMOV = QDateTime::currentDateTime();
        v.VFOL_SAL = folSal;
        v.VCLIENTE = 1;
        v.vorigen = "N";
        v.VALM_MOV = "01";
        v.VUSUARIO = "ADMIN";
        v.vIDuser = 1;
        v.VPUNTO_VENTA = "CAJA1";
        v.VVERSION = version;
        v.VIDEXPORTACION = "01";
        v.VUSOCFDI = version == "4.0" ? "S01" : "G02";
        v.VDESGLOSAR_IEPS = iepsApart;
        v.VID_CRED_O_CONTADO = 1;
        v.VFORMA_PAGO = "PUE";
        v.VDESC_TIPO_PAGO = "01";
        v.VID_RELACION = "01";
        v.EXTRADATABEAN = &global;
        made.refusal = errorOf([&] { DirectSaleStore(3, "Z").store(v, saved, *conn); });
        made.folio = made.refusal == "(no error)" ? v.vfolio : 0;
        return made;
    }

    // The row ID_SAL_PROD id, whose quantity was typed, posted through the grid's rule with the
    // product's taxes the grid reads.
    void postedOnGrid(int id, Grid grid)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT M.IVA,M.IEPS,M.PORC_IVA,M.PORC_IEPS,M.GRADOS,S.P_VENTA,S.PRECIOV,S.PORC_DESC_UNI,"
                 "S.IMPORTE_DESC_UNI FROM SAL_PROD S LEFT JOIN MATERIA M ON M.CB=S.CB WHERE S.ID_SAL_PROD=:I");
        q.bind("I", id);
        q.open();
        PriceEditableLine::Line line;
        line.iva = q.field("IVA").asString().trimmed();
        line.ieps = q.field("IEPS").asString().trimmed();
        line.porcIva = q.field("PORC_IVA").asDouble();
        line.porcIeps = q.field("PORC_IEPS").asDouble();
        line.grados = q.field("GRADOS").asDouble();
        line.pVenta = q.field("P_VENTA").asDouble();
        line.precioV = q.field("PRECIOV").asDouble();
        line.porcDesc = q.field("PORC_DESC_UNI").asDouble();
        line.importeDesc = q.field("IMPORTE_DESC_UNI").asDouble();
        q.close();
        if (grid == Grid::Posted)
            PriceEditableLine::posted(line, line, true, false, false, *conn);
        else
            PriceEditableLine::ACTUALIZAR_REGISTRO(line, false, false, *conn);
        execSql(*conn,
                "UPDATE SAL_PROD SET P_VENTA=:PV,PRECIOV=:P,PORC_DESC_UNI=:DP,IMPORTE_DESC_UNI=:D WHERE ID_SAL_PROD=:I",
                {{"PV", line.pVenta}, {"P", line.precioV}, {"DP", line.porcDesc}, {"D", line.importeDesc}, {"I", id}});
    }

    // The CFDI of note NC-folio as its stamping builds it.
    QByteArray cfdi(int folio, const QString& version) { return builtCfdi(*conn, 3, "NC", folio, 1, "01", version); }
    // The Total a CFDI sends.
    static double sentTotal(const QByteArray& xml)
    {
        pugi::xml_document doc;
        doc.load_buffer(xml.constData(), size_t(xml.size()));
        return doc.document_element().attribute("Total").as_double();
    }

    double number(const QString& sql, const QVariantMap& params = {}) const { return value(sql, params).toDouble(); }
    QString text(const QString& sql, const QVariantMap& params = {}) const { return value(sql, params).toString(); }

    // A note's figures as it stores them and as its CFDI sends them: its total; its VAT and, apart,
    // its IEPS; and each concept's transferred taxes (tax, rate, base, amount), in its lines' order.
    Figures figuresOf(int folio, const QByteArray& xml, bool iepsApart)
    {
        const QVariantMap key{{"F", folio}};
        Figures f;
        f.stored = money(number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F", key)) + " IVA "
                   + money(number("SELECT IVA FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F", key));
        if (iepsApart)
            f.stored +=
                " IEPS " + money(number("SELECT IEPS FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F", key));
        f.stored += " | "
                    + text("SELECT LIST(T, ' ') FROM (SELECT D.CTRL||':'||TRIM(I.ID_IMP)||':'||"
                           "CAST(CAST(I.PORCENTAJE AS NUMERIC(9,6)) AS VARCHAR(12))||':'||"
                           "CAST(CAST(I.BASE AS NUMERIC(18,2)) AS VARCHAR(20))||':'||"
                           "CAST(CAST(I.IMPORTE AS NUMERIC(18,2)) AS VARCHAR(20)) T FROM FAC_DET D JOIN IMPUESTOS I ON "
                           "I.TIPO_DOC=3 AND I.SERIE='NC' AND I.FOLIO=D.FOLIO AND I.CTRL=D.CTRL AND I.TIPO_IMP=1 "
                           "WHERE D.TIPO_DOC=3 AND D.SERIE='NC' AND D.FOLIO=:F ORDER BY D.CTRL,I.ID_IMP,I.PORCENTAJE)",
                           key);
        pugi::xml_document doc;
        doc.load_buffer(xml.constData(), size_t(xml.size()));
        const pugi::xml_node root = doc.document_element();
        double vat = 0, ieps = 0;
        for (const pugi::xpath_node& t :
             doc.select_nodes("/*/*[local-name()='Impuestos']/*[local-name()='Traslados']/*"))
            (QString(t.node().attribute("Impuesto").value()) == "002" ? vat : ieps) +=
                t.node().attribute("Importe").as_double();
        f.sent = QString(root.attribute("Total").value()) + " IVA " + money(vat);
        if (iepsApart)
            f.sent += " IEPS " + money(ieps);
        QStringList concepts;
        db::Query ctrls;
        conn->SET_PROPERTIES(ctrls);
        ctrls.setSQL("SELECT CTRL FROM FAC_DET WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F ORDER BY CTRL");
        ctrls.bind("F", folio);
        ctrls.open();
        for (const pugi::xpath_node& c : doc.select_nodes("//*[local-name()='Concepto']")) {
            const QString ctrl = ctrls.eof() ? "?" : QString::number(ctrls.field("CTRL").asInt());
            if (!ctrls.eof())
                ctrls.next();
            QMap<QString, QString> taxes;
            for (const pugi::xpath_node& t : c.node().select_nodes("*[local-name()='Impuestos']/*[local-name()="
                                                                   "'Traslados']/*")) {
                const QString id = QString(t.node().attribute("Impuesto").value()) == "002" ? "IVA" : "IEPS";
                const QString rate = t.node().attribute("TasaOCuota").value();
                taxes.insert(id + rate, ctrl + ":" + id + ":" + rate + ":" + t.node().attribute("Base").value() + ":"
                                            + t.node().attribute("Importe").value());
            }
            concepts << taxes.values();
        }
        ctrls.close();
        TCON_DB::COMMIT(conn.get(), false);
        f.sent += " | " + concepts.join(' ');
        return f;
    }

    // The document's transferred taxes (4.0, which states their bases) that lie outside the bounds
    // the SAT takes for their bases, as texts.
    // With nearBounds, a sum only a cent, and the tax of a cent of base at its rate, off them is
    // taken as within.
    static QStringList rootTaxesOutsideBounds(const QByteArray& xml, bool nearBounds = false)
    {
        pugi::xml_document doc;
        doc.load_buffer(xml.constData(), size_t(xml.size()));
        QStringList outside;
        for (const pugi::xpath_node& t :
             doc.select_nodes("/*/*[local-name()='Impuestos']/*[local-name()='Traslados']/*[@Base]")) {
            const double base = t.node().attribute("Base").as_double(),
                         rate = t.node().attribute("TasaOCuota").as_double();
            const SatTaxBounds bounds = satTaxBounds(base, rate);
            const double beyond = nearBounds ? 0.01 + 0.01 * rate : 0;
            const double importe = t.node().attribute("Importe").as_double();
            if (importe < bounds.low - beyond - 1e-9 || importe > bounds.high + beyond + 1e-9)
                outside << QString("%1 %2 base %3 importe %4")
                               .arg(t.node().attribute("Impuesto").value(), t.node().attribute("TasaOCuota").value(),
                                    t.node().attribute("Base").value(), t.node().attribute("Importe").value());
        }
        return outside;
    }

    // Each line of the note stores unit figures whose quantity gives back its amounts: its amount
    // without VAT and its VAT at cents add up to its amount with taxes at cents, by the program's
    // rounding and by the database's ROUND alike, and the note's total is its lines'. The lines that
    // do not, as texts.
    QStringList linesNotAddingUp(int folio)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT CTRL,CANTIDAD,PRECIO,IVA,TOTALMIVA,ROUND(CANTIDAD*PRECIO,2),ROUND(CANTIDAD*IVA,2),"
                 "ROUND(CANTIDAD*TOTALMIVA,2) FROM FAC_DET WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F");
        q.bind("F", folio);
        QStringList wrong;
        double total = 0;
        for (q.open(); !q.eof(); q.next()) {
            const double quantity = q.field("CANTIDAD").asDouble();
            const double net = cents(quantity * q.field("PRECIO").asDouble()),
                         vat = cents(quantity * q.field("IVA").asDouble()),
                         amount = cents(quantity * q.field("TOTALMIVA").asDouble());
            total += amount;
            const bool rounded = std::abs(q.field(5).asDouble() - net) < 0.005
                                 && std::abs(q.field(6).asDouble() - vat) < 0.005
                                 && std::abs(q.field(7).asDouble() - amount) < 0.005;
            if (std::abs(net + vat - amount) > 0.005 || !rounded)
                wrong << QString("linea %1: %2 + %3 <> %4 (ROUND: %5 + %6, %7)")
                             .arg(q.field("CTRL").asInt())
                             .arg(money(net), money(vat), money(amount), money(q.field(5).asDouble()),
                                  money(q.field(6).asDouble()), money(q.field(7).asDouble()));
        }
        q.close();
        TCON_DB::COMMIT(conn.get(), false);
        const double stored =
            number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F", {{"F", folio}});
        if (std::abs(stored - cents(total)) > 0.005)
            wrong << "TOTAL " + money(stored) + " DE SUS LINEAS " + money(total);
        return wrong;
    }

    // The lines of note NC-folio whose money is not their quantity at the unit price of the invoice
    // line they copy, at cents (but for the cent a part may be moved to keep its note's sums within
    // the SAT's bounds, the sixth decimal its quantity is stored at and the cent a line takes at
    // least), or whose discount is not that line's, as texts. With rest, the note takes what is left
    // of each line, so only its discounts are compared.
    QStringList linesOffTheirPrice(int folio, bool rest)
    {
        QStringList off;
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT N.CTRL,N.DOC_CTRL,N.CANTIDAD,N.TOTALMIVA,I.TOTALMIVA,N.IMPORTE_DESC_UNI,I.IMPORTE_DESC_UNI,"
                 "N.PORC_DESC_UNI,I.PORC_DESC_UNI FROM FAC_DET N JOIN FAC_DET I ON I.TIPO_DOC=N.DOC_TIPO AND "
                 "I.SERIE=N.DOC_SERIE AND I.FOLIO=N.DOC_FOLIO AND I.CTRL=N.DOC_CTRL WHERE N.TIPO_DOC=3 AND "
                 "N.SERIE='NC' AND N.FOLIO=:F ORDER BY N.CTRL");
        q.bind("F", folio);
        for (q.open(); !q.eof(); q.next()) {
            const QString line = QString("linea %1 (partida %2)").arg(q.field(0).asInt()).arg(q.field(1).asInt());
            const double quantity = q.field(2).asDouble();
            const double stored = cents(quantity * q.field(3).asDouble()),
                         sold = cents(quantity * q.field(4).asDouble());
            const double price = q.field(4).asDouble();
            if (!rest && std::abs(stored - std::max(sold, 0.01)) > 0.015 + price * 0.0000005)
                off << QString("%1: %2 a %3 son %4, guarda %5")
                           .arg(line, QString::number(quantity, 'f', 6))
                           .arg(price, 0, 'f', 6)
                           .arg(money(sold), money(stored));
            for (const int column : {5, 7})
                if (std::abs(q.field(column).asDouble() - q.field(column + 1).asDouble()) > 1e-9)
                    off << QString("%1: %2 %3 de %4")
                               .arg(line, column == 5 ? "DESC" : "% DESC")
                               .arg(q.field(column).asDouble(), 0, 'f', 6)
                               .arg(q.field(column + 1).asDouble(), 0, 'f', 6);
        }
        q.close();
        TCON_DB::COMMIT(conn.get(), false);
        return off;
    }

    // What the notes of invoice A-folio credited it: their payment rows (a cancelled note's is 0).
    double creditedTo(int invoice) const
    {
        return number("SELECT COALESCE(SUM(IMPORTE),0) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND TIPO_PAGO=3",
                      {{"F", invoice}});
    }
    // The totals (or another header figure) of the notes in force whose lines copy invoice A-folio's.
    double liveNotesOf(int invoice, const QString& figure = "TOTAL") const
    {
        return number("SELECT COALESCE(SUM(V." + figure
                          + "),0) FROM VENTA V WHERE V.TIPO_DOC=3 AND V.STATUS<>5 AND EXISTS "
                            "(SELECT 1 FROM FAC_DET D WHERE D.CIA=V.CIA AND D.TIPO_DOC=3 AND D.SERIE=V.SERIE AND "
                            "D.FOLIO=V.FOLIO AND D.DOC_TIPO=1 AND D.DOC_FOLIO=:F)",
                      {{"F", invoice}});
    }
    // Note NC-folio cancelled as the cancellation screen cancels it; why not, empty when it is.
    QString cancelNote(int folio)
    {
        TCON_DB screen(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        QuietProgress progress;
        TraceFile trace("logcancel.txt");
        const CfdiCancellation::Resultado r = CfdiCancellation(screen, {{"RFC_CIA", "EKU9003173C9"}}, progress)
                                                  .cancelar({1, 3, folio, "NC", "", 0}, {"", "02", ""}, trace);
        TCON_DB::COMMIT(&screen, true);
        return r.etiqueta == CfdiCancellation::kEXITO ? QString() : r.etiqueta + r.memo;
    }
    // What the notes in force left of each line of invoice A-folio, as a share of what it sold.
    QMap<int, double> leftShares(int invoice)
    {
        QMap<int, double> shares;
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT D.CTRL,1-COALESCE((SELECT SUM(N.CANTIDAD) FROM FAC_DET N JOIN VENTA V ON V.CIA=N.CIA AND "
                 "V.TIPO_DOC=N.TIPO_DOC AND V.SERIE=N.SERIE AND V.FOLIO=N.FOLIO WHERE N.TIPO_DOC=3 AND V.STATUS<>5 AND "
                 "N.DOC_TIPO=1 AND N.DOC_FOLIO=D.FOLIO AND N.DOC_CTRL=D.CTRL),0)/D.CANTIDAD FROM FAC_DET D WHERE "
                 "D.TIPO_DOC=1 AND D.FOLIO=:F");
        q.bind("F", invoice);
        for (q.open(); !q.eof(); q.next())
            shares[q.field(0).asInt()] = q.field(1).asDouble();
        q.close();
        TCON_DB::COMMIT(conn.get(), false);
        return shares;
    }

    // Of each line of invoice A-folio ("linea CTRL"), the money its live notes left of it beyond its
    // quantity left at the price it was sold at (parts credited at a lower price or discount), which
    // no copied line credits; only lines that keep more than the cents parts round.
    QMap<QString, double> moneyWithoutQuantity(int invoice, bool iepsApart)
    {
        const LineRows rows = lineRows(invoice, iepsApart);
        const QMap<int, double> shares = leftShares(invoice);
        QMap<QString, double> kept;
        for (auto share = shares.cbegin(); share != shares.cend(); ++share) {
            const QString line = QString("linea %1").arg(share.key());
            const QVariantMap key{{"F", invoice}, {"C", share.key()}};
            const double atPrice =
                cents(*share * number("SELECT CANTIDAD*TOTALMIVA FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F AND CTRL=:C",
                                      key));
            const double left = cents(rows.carried.value(line + " $ ").first - rows.taken.value(line + " $ ").first);
            if (left - atPrice > 0.05)
                kept.insert(line, cents(left - atPrice));
        }
        return kept;
    }

    // What each line of invoice A-folio carries, and what its live notes took of it, by the line's
    // money ("$") and by each of its transferred tax rows the notes carry (its IEPS only when
    // apart): base (or money) and amount, keyed "linea CTRL ID RATE".
    struct LineRows {
        QMap<QString, std::pair<double, double>> carried, taken;
    };
    LineRows lineRows(int invoice, bool iepsApart)
    {
        LineRows rows;
        const auto read = [&](const QString& sql, QMap<QString, std::pair<double, double>>& into) {
            db::Query q;
            conn->SET_PROPERTIES(q);
            q.setSQL(sql);
            q.bind("F", invoice);
            for (q.open(); !q.eof(); q.next()) {
                const QString id = q.field(1).asString().trimmed();
                if (id == "IEPS" && !iepsApart)
                    continue;
                auto& [base, amount] =
                    into[QString("linea %1 %2 %3").arg(q.field(0).asInt()).arg(id, q.field(2).asString().trimmed())];
                const double first = q.field(3).asDouble(), second = q.field(4).asDouble();
                if (id == "$") {
                    base = cents(base + cents(first * second) + cents(first * q.field(5).asDouble()));
                } else {
                    base = cents(base + first);
                    amount = cents(amount + second);
                }
            }
            q.close();
        };
        // A line's money: its amount without VAT and its VAT at cents, as the lines are read.
        read("SELECT D.CTRL,'$','',D.CANTIDAD,D.PRECIO,D.IVA FROM FAC_DET D WHERE D.TIPO_DOC=1 AND "
             "D.SERIE='A' AND D.FOLIO=:F UNION ALL SELECT CTRL,ID_IMP,PORCENTAJE,BASE,IMPORTE,0 FROM IMPUESTOS "
             "WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F AND TIPO_IMP=1",
             rows.carried);
        read("SELECT D.DOC_CTRL,'$','',D.CANTIDAD,D.PRECIO,D.IVA FROM FAC_DET D JOIN VENTA V ON "
             "V.CIA=D.CIA AND V.TIPO_DOC=D.TIPO_DOC AND V.SERIE=D.SERIE AND V.FOLIO=D.FOLIO WHERE D.TIPO_DOC=3 AND "
             "D.DOC_TIPO=1 AND D.DOC_SERIE='A' AND D.DOC_FOLIO=:F AND V.STATUS=0 UNION ALL SELECT D.DOC_CTRL,"
             "I.ID_IMP,I.PORCENTAJE,I.BASE,I.IMPORTE,0 FROM FAC_DET D JOIN VENTA V ON V.CIA=D.CIA AND "
             "V.TIPO_DOC=D.TIPO_DOC AND V.SERIE=D.SERIE AND V.FOLIO=D.FOLIO JOIN IMPUESTOS I ON "
             "I.TIPO_DOC=D.TIPO_DOC AND I.SERIE=D.SERIE AND I.FOLIO=D.FOLIO AND I.CTRL=D.CTRL AND I.TIPO_IMP=1 "
             "WHERE D.TIPO_DOC=3 AND D.DOC_TIPO=1 AND D.DOC_SERIE='A' AND D.DOC_FOLIO=:F AND V.STATUS=0",
             rows.taken);
        TCON_DB::COMMIT(conn.get(), false);
        return rows;
    }

    // The lines of invoice A-folio of which a tax row left by its live notes lies outside the
    // bounds the SAT takes for its base, as a note cancelled after others can leave it.
    QSet<QString> linesLeftOutsideBounds(int invoice, bool iepsApart)
    {
        const LineRows rows = lineRows(invoice, iepsApart);
        QSet<QString> lines;
        for (auto it = rows.carried.cbegin(); it != rows.carried.cend(); ++it) {
            const QString rate = it.key().section(' ', 3);
            if (it.key().section(' ', 2) == "$" || rate.toDouble() <= 0)
                continue;
            const auto [base, amount] = rows.taken.value(it.key());
            const double leftBase = cents(it->first - base), leftAmount = cents(it->second - amount);
            if (leftBase > 0 && !satTaxBounds(leftBase, rate.toDouble()).holds(leftAmount))
                lines << it.key().section(' ', 0, 1);
        }
        return lines;
    }

    // What the live notes of invoice A-folio took of each of its lines against what the line
    // carries (lineRows): where they took more than it carries or less than nothing, or, with
    // whole, where they took other than all of it, as texts. Of a line in outside, whose rest its
    // bounds could not take whole, a cent or few may stay.
    // A line of withoutQuantity keeps of its money and of each row up to what that says.
    QStringList takenOfLines(int invoice, bool iepsApart, bool whole, const QSet<QString>& outside = {},
                             const QMap<QString, double>& withoutQuantity = {})
    {
        const LineRows rows = lineRows(invoice, iepsApart);
        QStringList wrong;
        for (auto it = rows.carried.cbegin(); it != rows.carried.cend(); ++it) {
            const auto [base, amount] = rows.taken.value(it.key());
            const auto [carriedBase, carriedAmount] = it.value();
            // What a line left outside its bounds keeps of a row: a cent of its tax, or the base
            // the bounds give a cent of it at its rate, and the tax of a cent of base; of its
            // money, what its rows keep.
            const double rate = it.key().section(' ', 3).toDouble();
            const bool left = outside.contains(it.key().section(' ', 0, 1));
            const double below = withoutQuantity.value(it.key().section(' ', 0, 1)) * 1.01 + 0.05 * int(
                                     withoutQuantity.contains(it.key().section(' ', 0, 1)));
            const double keptBase = below + (!left ? 0.005 : rate > 0 ? 0.01 / rate + 0.015 : 1.0);
            const double keptAmount = below + (left ? 0.015 + 0.01 * rate : 0.005);
            if (base < -0.005 || amount < -0.005 || base > carriedBase + 0.005 || amount > carriedAmount + 0.005
                || (whole && (carriedBase - base > keptBase || carriedAmount - amount > keptAmount)))
                wrong << QString("%1: lleva %2/%3, tomaron %4/%5")
                             .arg(it.key(), money(carriedBase), money(carriedAmount), money(base), money(amount));
            // Each row's base and tax end with its line's money.
            const QString line = it.key().section(' ', 0, 1);
            const bool moneyEnded =
                rows.carried.value(line + " $ ").first - rows.taken.value(line + " $ ").first < 0.005;
            if (moneyEnded && (carriedBase - base > 0.005 || carriedAmount - amount > 0.005))
                wrong << QString("%1: lleva %2/%3, tomaron %4/%5, y su partida ya no tiene dinero")
                             .arg(it.key(), money(carriedBase), money(carriedAmount), money(base), money(amount));
        }
        for (auto it = rows.taken.cbegin(); it != rows.taken.cend(); ++it)
            if (!rows.carried.contains(it.key()))
                wrong << QString("%1: no lo lleva, tomaron %2/%3")
                             .arg(it.key(), money(it.value().first), money(it.value().second));
        return wrong;
    }

    std::unique_ptr<TCON_DB> formConn, saveConn;
    // The invoice lines a note copies twice (each copy edited alike).
    QSet<int> copiedTwice;
    // The lines a note types on its grid beside those it copies: a good, its quantity, its price
    // with taxes and its "% DESC", each row posted as the grid posts a row whose price was typed.
    struct Typed {
        Good good;
        double quantity = 1, price = 0, discountPercent = 0;
    };
    QList<Typed> typedBeside;

public:
    // How an invoice is credited: the share of every line each note takes (the last note takes what
    // is left of each), or random parts line by line.
    struct Split {
        const char* name;
        QList<double> shares;  // empty: random
        // Random parts of this many notes before the rest, each of 5 to 50 % of every line's
        // quantity (while any is left); 0: the parts above.
        int partsOfEveryLine = 0;
        // How the notes before the rest have their quantities typed.
        Grid grid = Grid::None;
    };

protected:
    // A day of the tickets seeded by random invoiced grouped to the general public as a CFDI of the
    // version, its IEPS apart or within, credited by notes as split says; random parts take some
    // lines whole, some in part and leave some for a later note, in two to four notes. Every note is
    // stored, its screen's total is what it stores, its lines add up at cents, and its CFDI is valid
    // (the tests' checker and the SAT's schemas, and each of its document's taxes within the SAT's
    // bounds for its base) and sends what it stores: its total, VAT and IEPS and each line's tax
    // rows. Once the last note takes what was left, the notes add up to the invoice to the cent, and
    // the invoice has been credited that much, never more: with onceMore, a note of every line made
    // then is refused and credits nothing. What does not hold, as texts; the notes made are counted.
    QStringList creditedInParts(std::mt19937& random, int tickets, const QString& version, bool iepsApart,
                                const Split& split, bool onceMore)
    {
        const auto uniform = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        const QString invoiceCase = QString("%1 tickets, CFDI %2, IEPS %3, %4")
                                        .arg(tickets)
                                        .arg(version, iepsApart ? "desglosado" : "incluido", split.name);
        QStringList failures;
        const int first = nextTicket_;
        nextTicket_ += tickets;
        day(random, first, tickets);
        const int invoice = groupedInvoice(first, nextTicket_ - 1, version, iepsApart);
        const QVariantMap key{{"F", invoice}};
        const double invoiced = number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
        const double paid = number("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
        const int lines = int(number("SELECT MAX(CTRL) FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", key));
        QList<double> left(lines + 1, 1.0);  // of each line's quantity, by CTRL
        const int parts = split.partsOfEveryLine > 0 ? split.partsOfEveryLine + 1
                          : split.shares.isEmpty()   ? std::uniform_int_distribution<int>(2, 4)(random)
                                                     : int(split.shares.size());
        double credited = 0;
        for (int part = 0; part < parts; ++part) {
            const bool last = part + 1 == parts;
            QList<double> shares(lines + 1, 0.0);
            for (int ctrl = 1; ctrl <= lines; ++ctrl) {
                double& share = shares[ctrl];
                if (last)
                    share = left[ctrl];
                else if (split.partsOfEveryLine > 0)
                    share = std::min(left[ctrl], uniform(0.05, 0.5));
                else if (!split.shares.isEmpty())
                    share = split.shares[part];
                else {
                    const double choice = uniform(0, 1);
                    share = choice < 0.2 ? 0 : choice < 0.4 ? left[ctrl] : left[ctrl] * uniform(0.05, 0.95);
                }
                left[ctrl] -= share;
                if (share < 1e-9)
                    share = 0;
            }
            if (std::all_of(shares.cbegin(), shares.cend(), [](double share) { return share == 0; }))
                continue;  // a note of nothing
            // The last note takes what its screen copies: what the notes before left.
            const Note made =
                last ? note(invoice, version, iepsApart, asCopied) : note(invoice, version, iepsApart, [&](int ctrl) {
                    return Edit{shares.value(ctrl), 0, split.grid};
                });
            const QString noteCase = invoiceCase + QString(", nota %1 de %2").arg(part + 1).arg(parts);
            if (made.folio == 0) {
                failures << noteCase + ": " + made.refusal;
                continue;
            }
            ++notesMade;
            const double total =
                number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F", {{"F", made.folio}});
            credited += total;
            if (std::abs(total - made.shown) > 0.005)
                failures << noteCase + ": muestra " + money(made.shown) + " y guarda " + money(total);
            const QStringList wrong = linesNotAddingUp(made.folio);
            if (!wrong.isEmpty())
                failures << noteCase + ": " + wrong.mid(0, 3).join("; ");
            const QByteArray xml = cfdi(made.folio, version);
            if (const auto checked = cfdichecker::passes(xml); !checked)
                failures << noteCase + ": " + cfdichecker::brokenRules(xml).join("; ");
            if (const QStringList outside = rootTaxesOutsideBounds(xml); !outside.isEmpty())
                failures << noteCase + ": fuera de los limites del SAT: " + outside.join("; ");
            const Figures f = figuresOf(made.folio, xml, iepsApart);
            if (f.stored != f.sent)
                failures << noteCase + ":\n  guarda " + f.stored.left(300) + "\n  envia  " + f.sent.left(300);
            if (const QStringList past = takenOfLines(invoice, iepsApart, last); !past.isEmpty())
                failures << noteCase + ": " + past.mid(0, 4).join("; ");
            if (split.grid != Grid::None)
                if (const QStringList moved = linesOffTheirPrice(made.folio, last); !moved.isEmpty())
                    failures << noteCase + ": " + moved.mid(0, 4).join("; ");
        }
        if (std::abs(credited - invoiced) > 0.005)
            failures << invoiceCase + ": notas " + money(credited) + " de la factura " + money(invoiced);
        const double discount = number("SELECT DESCUENTO FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
        if (const double notesDiscount = liveNotesOf(invoice, "DESCUENTO"); std::abs(notesDiscount - discount) > 0.005)
            failures << invoiceCase + ": descuento de las notas " + money(notesDiscount) + " de la factura "
                            + money(discount);
        const QString byNotes =
            "SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND TIPO_PAGO=3 AND TIPO_MOV=2";
        const double creditedByNotes = number(byNotes, key);
        if (std::abs(creditedByNotes - invoiced) > 0.005
            || std::abs(number("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", key) - (paid + invoiced))
                   > 0.005)
            failures << invoiceCase + ": acreditado " + money(creditedByNotes) + " de " + money(invoiced);
        if (onceMore) {
            const Note more = note(invoice, version, iepsApart, [](int) { return 1.0; });
            if (more.folio != 0 || std::abs(number(byNotes, key) - invoiced) > 0.005)
                failures << invoiceCase + ": otra nota despues de acreditarla toda: " + more.refusal;
        }
        return failures;
    }

    int notesMade = 0;

private:
    int nextTicket_ = 1000;
};

}  // namespace

// Days of 60, 250 and 400 weighed tickets (seeded) invoiced grouped to the general public, CFDI
// 4.0 and 3.3, their IEPS apart or within, each credited in halves and in thirds: every note is
// stored and is its CFDI, valid, and the notes add up to the invoice (creditedInParts).
TEST_F(TicketInvoiceNotes, LargeGroupedInvoicesAreCreditedInHalvesAndThirds)
{
    std::mt19937 random(161);
    const Split splits[] = {{"mitades", {0.5, 0.5}}, {"tercios", {1.0 / 3, 1.0 / 3, 1.0 / 3}}};
    QStringList failures;
    for (const int tickets : {60, 250, 400})
        for (const QString version : {"4.0", "3.3"})
            for (const bool iepsApart : {true, false})
                for (const Split& split : splits)
                    failures << creditedInParts(random, tickets, version, iepsApart, split, false);
    EXPECT_EQ(notesMade, 60);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 12).join("\n").toStdString();
}

// Seeded days of 5 to 80 weighed tickets invoiced grouped to the general public, CFDI 4.0 and 3.3,
// their IEPS apart or within, credited in halves, in thirds and in random parts of their lines:
// every note is stored and is its CFDI, valid, the notes add up to the invoice to the cent once
// it is all credited, and a note made after credits nothing (creditedInParts).
TEST_F(TicketInvoiceNotes, NotesOfAGroupedInvoiceAddUpToItAndNeverCreditMore)
{
    std::mt19937 random(1610);
    const Split splits[] = {
        {"mitades", {0.5, 0.5}}, {"tercios", {1.0 / 3, 1.0 / 3, 1.0 / 3}}, {"partes", {}}, {"partes", {}}};
    QStringList failures;
    for (const QString version : {"4.0", "3.3"})
        for (const bool iepsApart : {true, false})
            for (const Split& split : splits)
                failures << creditedInParts(random, std::uniform_int_distribution<int>(5, 80)(random), version,
                                            iepsApart, split, true);
    EXPECT_GE(notesMade, 16 * 2);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 12).join("\n").toStdString();
}

// Seeded days of 90 and 400 weighed tickets invoiced grouped to the general public, CFDI 4.0 and
// 3.3, their IEPS apart or within, credited in thirds and in three notes of 5 to 50 % of every line
// followed by the note for the rest: no note takes of a line's money or of one of its tax rows more
// than the live notes left of it, the last takes exactly what was left, and every note is stored,
// is its CFDI and sends what it stores (creditedInParts).
TEST_F(TicketInvoiceNotes, TheLastNoteOfALargeGroupedInvoiceTakesExactlyWhatTheOthersLeftOfEachRow)
{
    std::mt19937 random(166);
    const Split splits[] = {{"tercios", {1.0 / 3, 1.0 / 3, 1.0 / 3}}, {"tres partes de 5 a 50 %", {}, 3}};
    QStringList failures;
    for (const int tickets : {90, 400})
        for (const QString version : {"4.0", "3.3"})
            for (const bool iepsApart : {true, false})
                for (const Split& split : splits)
                    failures << creditedInParts(random, tickets, version, iepsApart, split, true);
    EXPECT_EQ(notesMade, 2 * 2 * 2 * (3 + 4));
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 12).join("\n").toStdString();
}

// Seeded days of 90 and 150 weighed tickets, some lines with "% DESC" 0.03 or 33.33, invoiced
// grouped to the general public, CFDI 4.0 and 3.3, their IEPS apart or within: their grouped
// concepts carry unit discounts of more than two decimals. Each is credited by notes whose
// quantities are typed on the grid, every row of them, then the rest: as the grid posts a row of
// which only its quantity was typed, and as it recomputes a row (its discount held at cents).
// None is refused as a raised price; each is stored and sent at its invoice lines' unit prices and
// discounts, and the notes add up to the invoice (creditedInParts).
TEST_F(TicketInvoiceNotes, QuantitiesTypedOnTheGridCreditAGroupedInvoiceInPartsAtItsLinesPrices)
{
    std::mt19937 random(4417);
    const Split splits[] = {{"tercios tecleados", {1.0 / 3, 1.0 / 3, 1.0 / 3}, 0, Grid::Posted},
                            {"partes recalculadas por la rejilla", {}, 2, Grid::Recomputed}};
    QStringList failures;
    int discountsOfMoreThanCents = 0;
    for (const int tickets : {90, 150})
        for (const QString version : {"4.0", "3.3"})
            for (const bool iepsApart : {true, false}) {
                failures << creditedInParts(random, tickets, version, iepsApart, splits[tickets == 150], false);
                discountsOfMoreThanCents +=
                    count("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=(SELECT MAX(FOLIO) FROM VENTA "
                          "WHERE TIPO_DOC=1) AND ABS(IMPORTE_DESC_UNI-ROUND(IMPORTE_DESC_UNI,2))>0.000001");
            }
    EXPECT_GE(discountsOfMoreThanCents, 8);
    EXPECT_EQ(notesMade, 4 * 3 + 4 * 3);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 12).join("\n").toStdString();
}

// Invoice A-201 to the general public: 2.345 kg of milk at 23.50 and 5 colas at 19.99. A note
// credits all the milk at half its price and all the colas: no line has anything left to copy, the
// other half of the milk's money is. A later note copies nothing and is told what is left and that
// only a typed line can credit it (the office takes no note of the general public); once the rest
// is credited, that nothing is left.
TEST_F(TicketInvoiceNotes, ANoteWithNothingToCopyIsToldWhatIsLeftOfItsInvoiceAndWhere)
{
    directInvoice(201, {{kGoods[0], 2.345, 0}, {kGoods[1], 5, 0}});
    const Note half = note(201, "4.0", false, [](int ctrl) { return ctrl == 1 ? Edit{1, 11.75} : Edit{1, 0}; });
    ASSERT_NE(half.folio, 0) << half.refusal.toStdString();
    const double left = number("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=201") - creditedTo(201);
    ASSERT_GT(left, 20);
    const RelatedDocumentBalance::Documento invoice{1, 201, "A", uuidOf(201)};
    const auto told = [&] {
        const int folSal = SaleExitFolio::takeNew(*conn);
        RelatedDocumentBalance::copyLines(invoice, folSal, *conn);
        const int copied = count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=:F", {{"F", folSal}});
        const QString said = RelatedDocumentBalance::nothingToCopy(invoice, *conn);
        TCON_DB::ROLLBACK(conn.get());
        return std::pair{copied, said};
    };
    const QString carried = QString::number(number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=201"), 'f', 2);
    EXPECT_EQ(told(), (std::pair{0, RelatedDocumentBalance::kLeftWithoutLines.arg(
                                        "LA FACTURA A-201", money(left), carried, money(creditedTo(201)),
                                        "CON UNA PARTIDA TECLEADA EN ESTA NOTA")}));
    // The rest credited by a typed line.
    execSql(*conn,
            "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
            "VALUES (1,1,'A',201,'01',3,CURRENT_TIMESTAMP,:I,2)",
            {{"I", left}});
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(told(), (std::pair{0, RelatedDocumentBalance::kNothingLeft.arg("LA FACTURA A-201", carried)}));
}

namespace {

// The figures the SAT reads of a document's concept (the first one unless said), as its CFDI sends
// them.
struct SentConcept {
    double cantidad = 0, valorUnitario = 0, importe = 0, descuento = 0;
};
SentConcept sentConcept(const QByteArray& xml, int place = 1)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    const pugi::xml_node c =
        doc.select_node(QString("(//*[local-name()='Concepto'])[%1]").arg(place).toUtf8().constData()).node();
    return {c.attribute("Cantidad").as_double(), c.attribute("ValorUnitario").as_double(),
            c.attribute("Importe").as_double(), c.attribute("Descuento").as_double()};
}

}  // namespace

// Invoice A-101 of 2.345 kg of milk at 23.50 (55.11) and 5 colas at 19.99 less 30 %, CFDI 4.0 and
// 3.3, credited by notes whose copied lines are changed on the grid: a quantity raised past what its
// invoice line sold, or past what the notes in force left of it, and a price raised past the one
// sold, are refused before any folio, naming the line's row and what is left of it, with nothing
// stored and no counter moved; a part of the discounted line is credited at its invoice line's unit
// price and discount, stored, shown and sent alike, and moves no stock; the note for the rest then
// takes exactly what was left of the invoice.
TEST_F(TicketInvoiceNotes, ACopiedLineCreditsNoMoreThanItsInvoiceLineLeftAtItsPrice)
{
    enum { kMilk = 1, kCola = 2 };
    const auto only = [](int ctrl, TicketInvoiceNotes::Edit edit) {
        return [ctrl, edit](int line) { return line == ctrl ? edit : TicketInvoiceNotes::Edit{0, 0}; };
    };
    int invoice = 100;
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE(version.toStdString());
        directInvoice(++invoice, {{kGoods[0], 2.345, 0}, {kGoods[1], 5, 30}});
        const QVariantMap key{{"F", invoice}};
        const double invoiced = number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
        const auto notes = [&] { return count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3"); };
        const auto counter = [&] { return count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE"); };
        const auto creditedToInvoice = [&] { return creditedTo(invoice); };
        const int stock = count("SELECT COUNT(*) FROM MOVALM");

        const struct {
            const char* name;
            std::function<TicketInvoiceNotes::Edit(int)> edit;
            QString says;
        } refused[] = {
            {"cantidad elevada", only(kMilk, {11.738 / 2.345, 0}),
             "CONCEPTO 1 (LECHE) ACREDITA 11.738 Y DE SU PARTIDA 1 EN A-" + QString::number(invoice) + " QUEDAN 2.345"},
            {"precio elevado", only(kMilk, {0.5, 30}),
             "CONCEPTO 1 (LECHE) ACREDITA A 30.00 Y SU PARTIDA 1 EN A-" + QString::number(invoice)
                 + " SE VENDIO A 23.50"},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.name);
            const int before = notes(), folio = counter();
            const Note made = note(invoice, version, false, r.edit);
            EXPECT_EQ(made.folio, 0);
            EXPECT_TRUE(made.refusal.contains(r.says)) << made.refusal.toStdString();
            EXPECT_EQ(notes(), before);
            EXPECT_EQ(counter(), folio);
        }
        EXPECT_NEAR(creditedToInvoice(), 0, 1e-9);

        // Two of the five colas: the invoice line's unit figures and discount, its part of the rows.
        const Note part = note(invoice, version, false, only(kCola, {2.0 / 5, 0}));
        ASSERT_NE(part.folio, 0) << part.refusal.toStdString();
        const QVariantMap both{{"F", invoice}, {"N", part.folio}};
        const QString pair = "SELECT %1 FROM FAC_DET N JOIN FAC_DET I ON I.TIPO_DOC=1 AND I.SERIE='A' AND I.FOLIO=:F "
                             "AND I.CTRL=2 WHERE N.TIPO_DOC=3 AND N.FOLIO=:N";
        EXPECT_NEAR(number(pair.arg("N.CANTIDAD"), both), 2, 1e-9);
        for (const char* column : {"PU_SD", "IMPORTE_DESC_UNI", "PORC_DESC_UNI"})
            EXPECT_NEAR(number(pair.arg(QString("N.%1-I.%1").arg(column)), both), 0, 1e-9) << column;
        for (const char* column : {"PRECIO", "IVA", "TOTALMIVA"})
            EXPECT_NEAR(number(pair.arg(QString("N.%1-I.%1").arg(column)), both), 0, 1e-9) << column;
        const double total = number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:N", {{"N", part.folio}});
        EXPECT_NEAR(total, part.shown, 1e-9);
        EXPECT_NEAR(total, cents(2 * number(pair.arg("I.TOTALMIVA"), both)), 1e-9);
        // Its discount: the two colas before it less after it, without taxes, at cents.
        EXPECT_NEAR(number("SELECT DESCUENTO FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:N", {{"N", part.folio}}),
                    cents(cents(2 * number(pair.arg("I.PU_SD"), both)) - cents(2 * number(pair.arg("I.PRECIO"), both))),
                    1e-9);
        // Its CFDI sends two colas at the invoice's unit value and what its lines store.
        const QByteArray xml = cfdi(part.folio, version);
        EXPECT_TRUE(cfdichecker::passes(xml)) << cfdichecker::brokenRules(xml).join("; ").toStdString();
        const SentConcept sent = sentConcept(xml);
        EXPECT_NEAR(sent.cantidad, 2, 1e-9);
        EXPECT_NEAR(sent.valorUnitario, roundHalfAwayFromZero(number(pair.arg("I.PRECIO"), both), 6), 1e-9);
        EXPECT_NEAR(sent.importe, cents(2 * sent.valorUnitario), 1e-9);
        const Figures f = figuresOf(part.folio, xml, false);
        EXPECT_EQ(f.stored.section(" | ", 0, 0), f.sent.section(" | ", 0, 0));
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM"), stock);
        EXPECT_NEAR(creditedToInvoice(), total, 1e-9);

        // Four more colas: three are left.
        const int before = notes(), folio = counter();
        const Note more = note(invoice, version, false, only(kCola, {4.0 / 5, 0}));
        EXPECT_EQ(more.folio, 0);
        EXPECT_TRUE(more.refusal.contains("CONCEPTO 1 (REFRESCO) ACREDITA 4 Y DE SU PARTIDA 2 EN A-"
                                          + QString::number(invoice) + " QUEDAN 3"))
            << more.refusal.toStdString();
        EXPECT_EQ(notes(), before);
        EXPECT_EQ(counter(), folio);

        // The rest: the three colas and the milk.
        const Note rest = note(invoice, version, false, [](int line) {
            return TicketInvoiceNotes::Edit{line == kCola ? 3.0 / 5 : 1, 0};
        });
        ASSERT_NE(rest.folio, 0) << rest.refusal.toStdString();
        EXPECT_NEAR(creditedToInvoice(), invoiced, 1e-9);
        EXPECT_TRUE(takenOfLines(invoice, false, true).isEmpty())
            << takenOfLines(invoice, false, true).join("; ").toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM"), stock);
    }
}

// Invoice A-110 of weighed colas, soap and milk whose prices with taxes at their kilos give a cent
// more or less than their amounts without VAT and their VAT at cents (as the invoice's header adds
// them), CFDI 4.0 and 3.3, credited whole by one note: each stored line's price with taxes at its
// quantity gives back its amount, and the lines add up to the note's header and its CFDI.
TEST_F(TicketInvoiceNotes, ANoteOfWeighedLinesCreditedWholeStoresLinesThatAddUpToItsHeader)
{
    const QList<Sold> weighed{{kGoods[1], 0.038}, {kGoods[1], 0.136}, {kGoods[1], 0.241}, {kGoods[2], 1.237},
                              {kGoods[2], 0.555}, {kGoods[0], 2.345}, {kGoods[1], 0.143}};
    int invoice = 109;
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE(version.toStdString());
        directInvoice(++invoice, weighed);
        const Note whole = note(invoice, version, false, asCopied);
        ASSERT_NE(whole.folio, 0) << whole.refusal.toStdString();
        EXPECT_TRUE(linesNotAddingUp(whole.folio).isEmpty()) << linesNotAddingUp(whole.folio).join("; ").toStdString();
        const QByteArray xml = cfdi(whole.folio, version);
        EXPECT_TRUE(cfdichecker::passes(xml)) << cfdichecker::brokenRules(xml).join("; ").toStdString();
        const Figures f = figuresOf(whole.folio, xml, false);
        EXPECT_EQ(f.stored.section(" | ", 0, 0), f.sent.section(" | ", 0, 0));
        for (int ctrl = 1; ctrl <= int(weighed.size()); ++ctrl)
            EXPECT_NEAR(number("SELECT ROUND(CANTIDAD*PRECIO,2)+ROUND(CANTIDAD*IVA,2) FROM FAC_DET WHERE TIPO_DOC=3 AND "
                               "FOLIO=:N AND DOC_CTRL=:C",
                               {{"N", whole.folio}, {"C", ctrl}}),
                        number("SELECT ROUND(CANTIDAD*PRECIO,2)+ROUND(CANTIDAD*IVA,2) FROM FAC_DET WHERE TIPO_DOC=1 AND "
                               "FOLIO=:F AND CTRL=:C",
                               {{"F", invoice}, {"C", ctrl}}),
                        1e-9)
                << ctrl;
    }
}

// Days of tickets with "% DESC" on goods of several rates, invoiced grouped (CFDI 4.0 and 3.3, IEPS
// apart and within), each credited whole by one note: the note stores the invoice's DESCUENTO, and
// its stored lines add up to its header.
TEST_F(TicketInvoiceNotes, ANoteOfAWholeGroupedInvoiceStoresItsDiscount)
{
    std::mt19937 random(17304);
    int first = 8000;
    for (const QString version : {"4.0", "3.3"})
        for (const bool iepsApart : {true, false}) {
            SCOPED_TRACE((version + (iepsApart ? " IEPS desglosado" : " IEPS incluido")).toStdString());
            QList<Sold> lines;
            for (const Good& good : kGoods)
                lines << Sold{good, 1.234, 33.33} << Sold{good, 0.5, 0};
            weighedTicket(first, lines);
            day(random, first + 1, 30);
            const int invoice = groupedInvoice(first, first + 30, version, iepsApart);
            first += 100;
            const double discount = number("SELECT DESCUENTO FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", invoice}});
            ASSERT_GT(discount, 1);
            const Note whole = note(invoice, version, iepsApart, asCopied);
            ASSERT_NE(whole.folio, 0) << whole.refusal.toStdString();
            const QVariantMap key{{"N", whole.folio}};
            EXPECT_NEAR(number("SELECT DESCUENTO FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:N", key), discount, 1e-9);
            const QByteArray xml = cfdi(whole.folio, version);
            EXPECT_TRUE(cfdichecker::passes(xml)) << cfdichecker::brokenRules(xml).join("; ").toStdString();
            EXPECT_TRUE(linesNotAddingUp(whole.folio).isEmpty()) << linesNotAddingUp(whole.folio).join("; ").toStdString();
        }
}

// Invoice A-104 of 5 kg of sugar at 33.00 (165.00) to the general public, paid, CFDI 4.0 and 3.3: a
// note of 1 kg at 10 % "% DESC" credits 29.70; the note for the rest credits the 4 kg left at the
// price they were sold at, 132.00, shown, stored and sent alike, never above it, and says that the
// 3.30 the discount left of the line go on no copied line and stay with the invoice, to be credited
// by a typed line only (the office takes no note of the general public, and nothing is owed to pay):
// a further note copies nothing and says the same, and its typed line of 3.30 is stored.
TEST_F(TicketInvoiceNotes, TheNoteForTheRestCreditsItsLineAtNoPriceAboveTheOneSoldAndSaysWhatADiscountLeft)
{
    const Good sugar{"AZUCAR", 33.00, true, 0, 0};
    int invoice = 103;
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE(version.toStdString());
        directInvoice(++invoice, {{sugar, 5, 0}});
        const Note discounted = note(invoice, version, false, [](int) { return Edit{.share = 1.0 / 5, .discountPercent = 10}; });
        ASSERT_NE(discounted.folio, 0) << discounted.refusal.toStdString();
        EXPECT_NEAR(number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:N", {{"N", discounted.folio}}), 29.70,
                    1e-9);

        const Note rest = note(invoice, version, false, asCopied);
        ASSERT_NE(rest.folio, 0) << rest.refusal.toStdString();
        const QVariantMap key{{"N", rest.folio}};
        EXPECT_NEAR(rest.shown, 132.00, 1e-9);
        EXPECT_NEAR(number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:N", key), 132.00, 1e-9);
        EXPECT_NEAR(number("SELECT CANTIDAD FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:N", key), 4, 1e-9);
        EXPECT_NEAR(number("SELECT TOTALMIVA FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:N", key), 33.00, 1e-9);
        const QByteArray xml = cfdi(rest.folio, version);
        EXPECT_TRUE(cfdichecker::passes(xml)) << cfdichecker::brokenRules(xml).join("; ").toStdString();
        const SentConcept sent = sentConcept(xml);
        EXPECT_NEAR(sent.cantidad, 4, 1e-9);
        EXPECT_NEAR(sent.valorUnitario, 33.00, 1e-9);
        EXPECT_NEAR(sent.importe, 132.00, 1e-9);
        EXPECT_TRUE(rest.notice.contains("3.30") && rest.notice.contains("PARTIDA 1 EN A-" + QString::number(invoice)))
            << rest.notice.toStdString();
        EXPECT_TRUE(rest.notice.endsWith(
            ": QUEDAN EN LA FACTURA Y SE ACREDITAN CON UNA PARTIDA TECLEADA EN OTRA NOTA DE CREDITO"))
            << rest.notice.toStdString();
        EXPECT_NEAR(creditedTo(invoice), 161.70, 1e-9);

        const Note again = note(invoice, version, false, asCopied);
        EXPECT_EQ(again.folio, 0);
        EXPECT_NEAR(creditedTo(invoice), 161.70, 1e-9);
        const QString named = "LA FACTURA A-" + QString::number(invoice);
        EXPECT_EQ(RelatedDocumentBalance::nothingToCopy({1, invoice, "A", uuidOf(invoice)}, *conn),
                  RelatedDocumentBalance::kLeftWithoutLines.arg(named, "3.30", "165.00", "161.70",
                                                                "CON UNA PARTIDA TECLEADA EN ESTA NOTA"));
        TCON_DB::COMMIT(conn.get(), false);
        // The way named takes the money.
        const Note typed = typedNote(invoice, version, "LECHE", 3.30);
        ASSERT_NE(typed.folio, 0) << typed.refusal.toStdString();
        EXPECT_NEAR(creditedTo(invoice), 165.00, 1e-9);
    }
}

// A note in force whose VAT row at 16 % of a concept of colas and milk took 0.02 of tax less than
// its share (as notes cancelled after others can leave a line): what is left of the line lies outside the SAT's
// bounds. A part of it is still credited within them, never past what is left; the note for the
// rest takes the most of it within them and leaves only cents no line can take, which a further
// note does not copy; nothing is ever stored that its CFDI does not send.
TEST_F(TicketInvoiceNotes, WhatACancellationLeftOutsideTheBoundsIsCreditedWithinThemAndNeverPast)
{
    int ticket = 3000;
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE(version.toStdString());
        // One concept: the colas' VAT at 16 % and the milk's at 0 %.
        weighedTicket(ticket, {{kGoods[1], 5, 0}, {kGoods[0], 2.345, 0}});
        TCON_DB::COMMIT(conn.get(), false);
        const int invoice = groupedInvoice(ticket, ticket, version, false);
        ++ticket;
        const QVariantMap key{{"F", invoice}};
        const Note first = note(invoice, version, false, [](int) { return 0.2; });
        ASSERT_NE(first.folio, 0) << first.refusal.toStdString();
        execSql(*conn,
                "UPDATE IMPUESTOS SET BASE=BASE+0.02,IMPORTE=IMPORTE-0.02 WHERE TIPO_DOC=3 AND SERIE='NC' AND "
                "FOLIO=:N AND ID_IMP='IVA' AND IMPORTE>0",
                {{"N", first.folio}});
        TCON_DB::COMMIT(conn.get(), false);
        ASSERT_EQ(linesLeftOutsideBounds(invoice, false), QSet<QString>{"linea 1"});

        const auto stored = [&](const Note& made) {
            ASSERT_NE(made.folio, 0) << made.refusal.toStdString();
            const QByteArray xml = cfdi(made.folio, version);
            EXPECT_TRUE(cfdichecker::passes(xml)) << cfdichecker::brokenRules(xml).join("; ").toStdString();
            const Figures f = figuresOf(made.folio, xml, false);
            EXPECT_EQ(f.stored, f.sent);
            EXPECT_NEAR(number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:N",
                               {{"N", made.folio}}),
                        made.shown, 1e-9);
            EXPECT_TRUE(takenOfLines(invoice, false, false).isEmpty())
                << takenOfLines(invoice, false, false).join("; ").toStdString();
        };
        stored(note(invoice, version, false, [](int) { return 0.4; }));
        stored(note(invoice, version, false, asCopied));
        const QStringList kept = takenOfLines(invoice, false, true);
        EXPECT_TRUE(takenOfLines(invoice, false, true, {"linea 1"}).isEmpty())
            << takenOfLines(invoice, false, true, {"linea 1"}).join("; ").toStdString();
        const double left = number("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", key) - creditedTo(invoice);
        EXPECT_GT(left, 0.005) << "the cents no line can take stay with the invoice";
        EXPECT_LT(left, 0.035);
        EXPECT_FALSE(kept.isEmpty());

        const int notes = count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
        const Note again = note(invoice, version, false, asCopied);
        EXPECT_EQ(again.folio, 0);
        EXPECT_TRUE(again.refusal.contains("NINGUNA PARTIDA")) << again.refusal.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3"), notes);
    }
}

// Service invoice A-102 of order 503 (its FOLIO_SAL) and ticket 1002 of another customer, whose
// exit folio is 503 too (JABON 18.50 + LECHE 28.50): a credit note relating A-102 starts without
// lines, never with the ticket's goods; an invoice stored without lines of its own (A-103, a goods
// one of exit folio 503) still starts with the lines of its exit folio.
TEST_F(TicketInvoiceNotes, ANoteOfAServiceInvoiceStartsFromThatInvoiceNeverFromAnotherSale)
{
    execSql(*conn,
            "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,FORMA_PAGO,"
            "FOLIO_SAL,ORIGEN,TIPO_FAC) VALUES (1,1,'A',102,500,80,580,CURRENT_TIMESTAMP,2,0,'01',0,503,'N',1)");
    execSql(*conn,
            "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,FORMA_PAGO,"
            "FOLIO_SAL,ORIGEN,TIPO_FAC) VALUES (1,2,'0',1002,40.52,6.48,47,CURRENT_TIMESTAMP,3,0,'01',0,503,'N',0)");
    for (const auto& [ctrl, good, price] : {std::tuple{1, "JABON", 18.50}, {2, "LECHE", 28.50}})
        execSql(*conn,
                "INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,CB,PRECIOV,VENTA) "
                "VALUES (1,503,:P,:P,:C,:C,1,:P,:PR,1)",
                {{"P", good}, {"C", ctrl}, {"PR", price}});
    TCON_DB::COMMIT(conn.get(), false);
    const auto copied = [&](int invoice) {
        const int folSal = SaleExitFolio::takeNew(*conn);
        RelatedDocumentBalance::copyLines({1, invoice, "A", {}}, folSal, *conn);
        const QString lines =
            text("SELECT LIST(TRIM(PRODUCTO), ' ') FROM (SELECT PRODUCTO FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F "
                 "ORDER BY FECHA)",
                 {{"F", folSal}});
        TCON_DB::ROLLBACK(conn.get());
        return lines;
    };
    EXPECT_EQ(copied(102), "");
    execSql(*conn, "UPDATE VENTA SET FOLIO=103,TIPO_FAC=0 WHERE TIPO_DOC=1 AND FOLIO=102");
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(copied(103), "JABON LECHE");
}

// Service invoice A-102 of order 503 with its service line, and ticket 1002 of another customer
// whose exit folio is 503 too (JABON + LECHE): the note relating A-102, made and saved as its
// screen does, shows, stores and sends the service alone.
TEST_F(TicketInvoiceNotes, ANoteOfAServiceInvoiceSharingAnExitFolioCreditsOnlyTheService)
{
    execSql(*conn,
            "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,FORMA_PAGO,"
            "FOLIO_SAL,ORIGEN,TIPO_FAC) VALUES (1,1,'A',102,500,80,580,CURRENT_TIMESTAMP,1,0,'01',0,503,'N',1)");
    execSql(*conn,
            "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,IEPS,PORC_IVA,"
            "PORC_IEPS,TOTALMIVA,FAC_ALM,B_IVA,B_IEPS,IMPORTE_DESC_UNI,PORC_DESC_UNI,PU_SD,CB) VALUES (1,1,'A',102,1,"
            "'PGEN','SERVICIO DE REPARACION',1,500,80,0,16,0,580,'01','1','0',0,0,500,'PRODGENSINCOD')");
    execSql(*conn,
            "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,PAGADO,STATUS) "
            "VALUES (1,1,'A',102,'01',1,1,CURRENT_TIMESTAMP,580,0,0)");
    execSql(*conn,
            "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID) VALUES (102,1,'A',102,0,:U)",
            {{"U", uuidOf(102)}});
    execSql(*conn,
            "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,FORMA_PAGO,"
            "FOLIO_SAL,ORIGEN,TIPO_FAC) VALUES (1,2,'0',1002,40.52,6.48,47,CURRENT_TIMESTAMP,1,0,'01',0,503,'N',0)");
    for (const auto& [ctrl, good, price] : {std::tuple{1, "JABON", 18.50}, {2, "LECHE", 28.50}})
        execSql(*conn,
                "INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,CB,PRECIOV,VENTA) "
                "VALUES (1,503,:P,:P,:C,:C,1,:P,:PR,1)",
                {{"P", good}, {"C", ctrl}, {"PR", price}});
    TCON_DB::COMMIT(conn.get(), false);
    const Note made = note(102, "4.0", false, [](int) { return Edit{0.5, 0}; });
    ASSERT_NE(made.folio, 0) << made.refusal.toStdString();
    EXPECT_NEAR(made.shown, 290, 1e-9);
    EXPECT_EQ(text("SELECT LIST(TRIM(PRODUCTO), ' ') FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", made.folio}}),
              "PGEN");
    const QByteArray xml = cfdi(made.folio, "4.0");
    EXPECT_TRUE(cfdichecker::passes(xml)) << cfdichecker::brokenRules(xml).join("; ").toStdString();
    EXPECT_FALSE(xml.contains("JABON") || xml.contains("LECHE")) << xml.toStdString();
    EXPECT_NEAR(number("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=102 AND TIPO_PAGO=3"), 290, 1e-9);
}

// Seeded days of 5 to 120 weighed tickets invoiced grouped to the general public, CFDI 4.0 and 3.3,
// their IEPS apart or within, credited by notes whose copied lines are taken out, lowered, kept or
// raised past what is left, some at a lower price than sold, while notes in force are cancelled on
// the way (in the sales tables, never stamped): a note asking past what is left is refused before
// its folio naming a row and what is left, with nothing stored and no counter moved; every stored
// note shows, stores, sends and credits one figure; at every moment the notes in force took of no
// line more than it carries; and the note for the rest takes exactly what they left.
TEST_F(TicketInvoiceNotes, NotesCancelledOnTheWayLeaveTheLastNoteExactlyTheRest)
{
    std::mt19937 random(16605);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    QStringList failures;
    int stored = 0, refusedCount = 0, cancelled = 0, linesKept = 0, sumsOutside = 0;
    for (int round = 0; round < 6; ++round)
        for (const QString version : {"4.0", "3.3"})
            for (const bool iepsApart : {true, false}) {
                const int tickets = std::uniform_int_distribution<int>(5, 120)(random);
                const QString invoiceCase = QString("%1 tickets, CFDI %2, IEPS %3")
                                                .arg(tickets)
                                                .arg(version, iepsApart ? "desglosado" : "incluido");
                const int first = 5000 + 1000 * (round * 4 + (version == "4.0" ? 0 : 2) + (iepsApart ? 0 : 1));
                day(random, first, tickets);
                const int invoice = groupedInvoice(first, first + tickets - 1, version, iepsApart);
                const QVariantMap key{{"F", invoice}};
                const double invoiced = number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
                const int lines = int(number("SELECT MAX(CTRL) FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", key));
                const auto creditedBy = [&](int note) {
                    return number("SELECT COALESCE(SUM(IMPORTE),0) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND "
                                  "TIPO_PAGO=3 AND TD_REL=3 AND FOLIO_PAGO=:N",
                                  {{"F", invoice}, {"N", note}});
                };
                const auto creditedInAll = [&] { return creditedTo(invoice); };
                const auto liveNotes = [&] { return liveNotesOf(invoice); };
                QList<int> live;
                // The lines a cancellation left a row of outside its bounds, whose rest a cent or
                // few of stays with the invoice.
                QSet<QString> outside;
                for (int step = 0; step < 6; ++step) {
                    const QString noteCase = invoiceCase + QString(", paso %1").arg(step + 1);
                    if (!live.isEmpty() && uniform(0, 1) < 0.3) {
                        const int n = live.takeAt(std::uniform_int_distribution<int>(0, int(live.size()) - 1)(random));
                        if (const QString why = cancelNote(n); !why.isEmpty())
                            failures << noteCase + ": cancela NC-" + QString::number(n) + ": " + why;
                        ++cancelled;
                    }
                    const QMap<int, double> leftShare = leftShares(invoice);
                    const bool raise = uniform(0, 1) < 0.25 && leftShare.value(lines) > 1e-6;
                    if (std::all_of(leftShare.cbegin(), leftShare.cend(), [](double left) { return left < 1e-9; }))
                        break;  // credited whole
                    QMap<int, Edit> edits;
                    for (int ctrl = 1; ctrl <= lines; ++ctrl) {
                        const double choice = uniform(0, 1);
                        Edit e{choice < 0.3 ? 0 : leftShare.value(ctrl) * uniform(0.05, 0.6), 0};
                        if (choice >= 0.3 && choice < 0.38)  // at a lower price than sold
                            e.price = cents(uniform(0.3, 0.95)
                                            * number("SELECT TOTALMIVA FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F "
                                                     "AND CTRL=:C",
                                                     {{"F", invoice}, {"C", ctrl}}));
                        if (choice > 0.8)
                            e.share = std::nullopt;  // what is left
                        if (raise && ctrl == lines)
                            e = {leftShare.value(ctrl) + 0.01, 0};
                        if (leftShare.value(ctrl) < 1e-9)
                            e = {0, 0};  // credited whole: not copied
                        edits[ctrl] = e;
                    }
                    if (std::all_of(edits.cbegin(), edits.cend(), [](const Edit& e) { return e.share && *e.share <= 0; }))
                        continue;  // a note of nothing
                    outside += linesLeftOutsideBounds(invoice, iepsApart);
                    const int notesBefore = count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
                    const int counterBefore = count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE");
                    const double creditedBefore = creditedInAll();
                    const Note made = note(invoice, version, iepsApart, [&](int ctrl) { return edits.value(ctrl); });
                    if (made.folio == 0) {
                        ++refusedCount;
                        if (!raise || !made.refusal.contains("CONCEPTO") || !made.refusal.contains("QUEDAN"))
                            failures << noteCase + ": rechazo " + made.refusal;
                        if (count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3") != notesBefore
                            || count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE") != counterBefore
                            || std::abs(creditedInAll() - creditedBefore) > 0.005)
                            failures << noteCase + ": el rechazo dejo huella: " + made.refusal;
                        continue;
                    }
                    if (raise)
                        failures << noteCase + ": nota con una partida elevada guardada";
                    ++stored;
                    live << made.folio;
                    const double total =
                        number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F", {{"F", made.folio}});
                    if (std::abs(total - made.shown) > 0.005 || std::abs(creditedBy(made.folio) - total) > 0.005)
                        failures << noteCase + ": muestra " + money(made.shown) + ", guarda " + money(total)
                                        + ", acredita " + money(creditedBy(made.folio));
                    if (const QStringList wrong = linesNotAddingUp(made.folio); !wrong.isEmpty())
                        failures << noteCase + ": " + wrong.mid(0, 3).join("; ");
                    const QByteArray xml = cfdi(made.folio, version);
                    if (!cfdichecker::passes(xml))
                        failures << noteCase + ": " + cfdichecker::brokenRules(xml).join("; ");
                    // Beside the rests of lines, small parts may find no cent to move: the sum
                    // then lies near its bounds.
                    if (const QStringList rootOutside = rootTaxesOutsideBounds(xml, true); !rootOutside.isEmpty())
                        failures << noteCase + ": fuera de los limites: " + rootOutside.join("; ");
                    sumsOutside += int(!rootTaxesOutsideBounds(xml).isEmpty());
                    const Figures f = figuresOf(made.folio, xml, iepsApart);
                    if (f.stored != f.sent)
                        failures << noteCase + ":\n  guarda " + f.stored.left(300) + "\n  envia  " + f.sent.left(300);
                    if (const QStringList past = takenOfLines(invoice, iepsApart, false); !past.isEmpty())
                        failures << noteCase + ": " + past.mid(0, 4).join("; ");
                    if (std::abs(creditedInAll() - liveNotes()) > 0.005)
                        failures << noteCase + ": acreditado " + money(creditedInAll()) + ", notas vivas "
                                        + money(liveNotes());
                }
                outside += linesLeftOutsideBounds(invoice, iepsApart);
                // What the bounds let no line take: a few cents of each line left outside them; and
                // what parts at a lower price left of lines without quantity.
                const QMap<QString, double> below = moneyWithoutQuantity(invoice, iepsApart);
                double kept = 0.15 * double(outside.size()) + 0.005;
                for (const double money : below)
                    kept += money + 0.05;
                const Note rest = note(invoice, version, iepsApart, asCopied);
                if (rest.folio == 0 && invoiced - creditedInAll() > kept) {
                    failures << invoiceCase + ", resto: " + rest.refusal;
                    continue;
                }
                stored += rest.folio != 0;
                if (const QStringList past = takenOfLines(invoice, iepsApart, true, outside, below); !past.isEmpty())
                    failures << invoiceCase + ", resto: " + past.mid(0, 4).join("; ");
                if (rest.folio != 0) {
                    const QByteArray xml = cfdi(rest.folio, version);
                    if (!cfdichecker::passes(xml))
                        failures << invoiceCase + ", resto: " + cfdichecker::brokenRules(xml).join("; ");
                    if (const Figures f = figuresOf(rest.folio, xml, iepsApart); f.stored != f.sent)
                        failures << invoiceCase + ", resto:\n  guarda " + f.stored.left(300) + "\n  envia  "
                                        + f.sent.left(300);
                }
                if (invoiced - creditedInAll() > kept || creditedInAll() > invoiced + 0.005
                    || std::abs(liveNotes() - creditedInAll()) > 0.005)
                    failures << invoiceCase + ": acreditado " + money(creditedInAll()) + ", notas vivas "
                                    + money(liveNotes()) + " de " + money(invoiced);
                linesKept += int(invoiced - creditedInAll() > 0.005);
            }
    std::cout << "notas " << stored << ", rechazadas " << refusedCount << ", canceladas " << cancelled
              << ", facturas con centavos que los limites no dejan acreditar " << linesKept
              << ", notas con una suma a un centavo de sus limites " << sumsOutside << "\n";
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 12).join("\n").toStdString();
}

namespace {

// The concepts of a CFDI whose transferred tax lies outside the bounds the SAT takes for its base,
// as texts.
QStringList conceptTaxesOutsideBounds(const QByteArray& xml)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    QStringList outside;
    int place = 0;
    for (const pugi::xpath_node& c : doc.select_nodes("//*[local-name()='Concepto']")) {
        ++place;
        for (const pugi::xpath_node& t :
             c.node().select_nodes("*[local-name()='Impuestos']/*[local-name()='Traslados']/*[@Importe]")) {
            const double base = t.node().attribute("Base").as_double(),
                         rate = t.node().attribute("TasaOCuota").as_double(),
                         importe = t.node().attribute("Importe").as_double();
            if (!satTaxBounds(base, rate).holds(importe))
                outside << QString("concepto %1 %2 %3 base %4 importe %5")
                               .arg(place)
                               .arg(t.node().attribute("Impuesto").value(), t.node().attribute("TasaOCuota").value(),
                                    t.node().attribute("Base").value(), t.node().attribute("Importe").value());
        }
    }
    return outside;
}

}  // namespace

// Seeded days of weighed tickets invoiced grouped, CFDI 4.0 and 3.3, IEPS apart or within, credited
// by notes of random parts, by notes for the rest, and by notes copying some lines twice, while
// notes in force (rests among them) are cancelled on the way and what they gave back credited
// again. At every step: a stored note shows, stores, sends and credits one figure, its lines add
// up, each concept's tax lies within its bounds, the notes in force took of no line more than it
// carries, and the invoice's room (CreditNoteRoom, the screen's "POR ACREDITAR" and its receivable)
// is what it carries less its notes in force; a refused note leaves nothing and moves no counter.
// Once the cents the bounds let no line take stay with the invoice, a further note credits nothing
// and stores nothing.
TEST_F(TicketInvoiceNotes, CancelledRestsAndLinesCopiedTwiceNeverPassWhatIsLeft)
{
    std::mt19937 random;
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    QStringList failures;
    int stored = 0, refusedCount = 0, cancelled = 0, keptCents = 0, twice = 0;
    const unsigned seeds[] = {99173, 6};
    for (int s = 0; s < 2; ++s) {
        random.seed(seeds[s]);
        for (int round = 0; round < 5; ++round)
            for (const QString version : {"4.0", "3.3"})
                for (const bool iepsApart : {true, false}) {
                    const int tickets = std::uniform_int_distribution<int>(3, 60)(random);
                    const QString invoiceCase = QString("semilla %1, ronda %2, %3 tickets, CFDI %4, IEPS %5")
                                                    .arg(seeds[s])
                                                    .arg(round)
                                                    .arg(tickets)
                                                    .arg(version, iepsApart ? "desglosado" : "incluido");
                    const int first =
                        50000 + 100000 * s + 1000 * (round * 4 + (version == "4.0" ? 0 : 2) + (iepsApart ? 0 : 1));
                    day(random, first, tickets);
                    const int invoice = groupedInvoice(first, first + tickets - 1, version, iepsApart);
                    const QVariantMap key{{"F", invoice}};
                    const double invoiced = number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
                    const double paid0 = number("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
                    const int lines = int(number("SELECT MAX(CTRL) FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", key));
                    const auto creditedInAll = [&] { return creditedTo(invoice); };
                    const auto liveNotes = [&] { return liveNotesOf(invoice); };
                    // Every reader of what is left agrees: invoice less the notes in force.
                    const auto roomAgrees = [&](const QString& when) {
                        const double left = cents(invoiced - liveNotes());
                        const CreditNoteRoom room = CreditNoteRoom::of({1, 1, "A", invoice, uuidOf(invoice)}, *conn);
                        const RelatedDocumentBalance::Saldo saldo =
                            RelatedDocumentBalance::balance({1, invoice, "A", uuidOf(invoice)}, 0, *conn);
                        const double paid = number("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", key);
                        TCON_DB::COMMIT(conn.get(), false);
                        if (std::abs(room.left - left) > 0.005
                            || std::abs(saldo.porAcreditar - std::max(left, 0.0)) > 0.005
                            || std::abs(paid - paid0 - liveNotes()) > 0.005)
                            failures << when + ": quedan " + money(left) + ", CreditNoteRoom " + money(room.left)
                                            + ", POR ACREDITAR " + money(saldo.porAcreditar) + ", CARTERA pagado "
                                            + money(paid - paid0);
                    };
                    const auto cancel = [&](int n, const QString& when) {
                        if (const QString why = cancelNote(n); !why.isEmpty())
                            failures << when + ": cancela NC-" + QString::number(n) + ": " + why;
                        ++cancelled;
                    };
                    // Checks a note made: stored, or refused leaving nothing.
                    const auto check = [&](const Note& made, const QString& when, int notesBefore, int counterBefore,
                                           double creditedBefore, bool mayBeRefused) {
                        if (made.folio == 0) {
                            ++refusedCount;
                            if (!mayBeRefused || !made.refusal.startsWith("Error:"))
                                failures << when + ": rechazo " + made.refusal;
                            if (count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3") != notesBefore
                                || count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE") != counterBefore
                                || std::abs(creditedInAll() - creditedBefore) > 0.005)
                                failures << when + ": el rechazo dejo huella: " + made.refusal;
                            return false;
                        }
                        ++stored;
                        const double total =
                            number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F",
                                   {{"F", made.folio}});
                        const double credited = creditedInAll() - creditedBefore;
                        if (total <= 0.005 || std::abs(total - made.shown) > 0.005
                            || std::abs(credited - total) > 0.005)
                            failures << when + ": muestra " + money(made.shown) + ", guarda " + money(total)
                                            + ", acredita " + money(credited);
                        if (const QStringList wrong = linesNotAddingUp(made.folio); !wrong.isEmpty())
                            failures << when + ": " + wrong.mid(0, 3).join("; ");
                        const QByteArray xml = cfdi(made.folio, version);
                        if (!cfdichecker::passes(xml))
                            failures << when + ": " + cfdichecker::brokenRules(xml).join("; ");
                        if (const QStringList outside = conceptTaxesOutsideBounds(xml); !outside.isEmpty())
                            failures << when + ": conceptos fuera de los limites: " + outside.mid(0, 3).join("; ");
                        if (const QStringList outside = rootTaxesOutsideBounds(xml, true); !outside.isEmpty())
                            failures << when + ": fuera de los limites: " + outside.join("; ");
                        if (const Figures f = figuresOf(made.folio, xml, iepsApart); f.stored != f.sent)
                            failures << when + ":\n  guarda " + f.stored.left(300) + "\n  envia  " + f.sent.left(300);
                        if (const QStringList past = takenOfLines(invoice, iepsApart, false); !past.isEmpty())
                            failures << when + ": " + past.mid(0, 4).join("; ");
                        return true;
                    };
                    QList<int> live;
                    for (int step = 0; step < 10; ++step) {
                        const QString when = invoiceCase + QString(", paso %1").arg(step + 1);
                        while (!live.isEmpty() && uniform(0, 1) < 0.45) {
                            cancel(live.takeAt(std::uniform_int_distribution<int>(0, int(live.size()) - 1)(random)),
                                   when);
                            roomAgrees(when + " (cancelada)");
                        }
                        const QMap<int, double> leftShare = leftShares(invoice);
                        const double kind = uniform(0, 1);
                        QMap<int, Edit> edits;
                        copiedTwice.clear();
                        bool askedTwiceTheRest = false;
                        for (int ctrl = 1; ctrl <= lines; ++ctrl) {
                            const double choice = uniform(0, 1);
                            Edit e{choice < 0.25 ? 0 : leftShare.value(ctrl) * uniform(0.02, 0.7), 0};
                            if (choice >= 0.25 && choice < 0.33)
                                e.price = cents(uniform(0.2, 0.97)
                                                * number("SELECT TOTALMIVA FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F "
                                                         "AND CTRL=:C",
                                                         {{"F", invoice}, {"C", ctrl}}));
                            if (choice > 0.75 || kind < 0.2)
                                e = {std::nullopt, 0};  // as copied: what is left
                            if (kind >= 0.8 && choice >= 0.25 && uniform(0, 1) < 0.4 && leftShare.value(ctrl) > 1e-6) {
                                copiedTwice << ctrl;
                                if (!e.share)
                                    askedTwiceTheRest = true;
                                else if (uniform(0, 1) < 0.5)
                                    e = {leftShare.value(ctrl) / 2, 0};  // twice half: the rest in two
                                else
                                    e.share = std::min(*e.share, leftShare.value(ctrl) / 2);
                            }
                            if (leftShare.value(ctrl) < 1e-9) {
                                e = {0, 0};
                                copiedTwice.remove(ctrl);
                            }
                            edits[ctrl] = e;
                        }
                        if (std::all_of(edits.cbegin(), edits.cend(),
                                        [](const Edit& e) { return e.share && *e.share <= 0; }))
                            continue;
                        twice += int(!copiedTwice.isEmpty());
                        const int notesBefore = count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
                        const int counterBefore = count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE");
                        const double creditedBefore = creditedInAll();
                        const Note made =
                            note(invoice, version, iepsApart, [&](int ctrl) { return edits.value(ctrl); });
                        // Lines whose money the notes took whole (a cent at least each) while some of their
                        // quantity is left, or whose cents the bounds let no line take, copy nothing.
                        bool nothingToCopy = true;
                        {
                            const LineRows rows = lineRows(invoice, iepsApart);
                            for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
                                const QString k = QString("linea %1 $ ").arg(it.key());
                                if ((!it->share || *it->share > 0)
                                    && rows.carried.value(k).first - rows.taken.value(k).first > 0.05)
                                    nothingToCopy = false;
                            }
                        }
                        const bool ok =
                            check(made, when, notesBefore, counterBefore, creditedBefore,
                                  askedTwiceTheRest || (nothingToCopy && made.refusal.contains("NINGUNA PARTIDA")));
                        if (ok && askedTwiceTheRest)
                            failures << when + ": una nota que pide dos veces el resto de una partida se guardo";
                        if (ok)
                            live << made.folio;
                        roomAgrees(when);
                    }
                    copiedTwice.clear();
                    // The rest, then once more.
                    for (int last = 0; last < 2; ++last) {
                        const QString when = invoiceCase + (last == 0 ? ", resto" : ", otra despues del resto");
                        const int notesBefore = count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
                        const int counterBefore = count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE");
                        const double creditedBefore = creditedInAll();
                        double leftBefore = cents(invoiced - creditedBefore);
                        // What parts at a lower price left without quantity no copied line takes.
                        for (const double money : moneyWithoutQuantity(invoice, iepsApart))
                            leftBefore -= money + 0.05;
                        const Note made = note(invoice, version, iepsApart, asCopied);
                        if (check(made, when, notesBefore, counterBefore, creditedBefore,
                                  last == 1 || leftBefore < 0.005
                                      || (leftBefore < 0.1 && made.refusal.contains("NINGUNA PARTIDA"))))
                            live << made.folio;
                        if (last == 1 && made.folio != 0)
                            failures << when + ": guardo otra nota despues del resto";
                        roomAgrees(when);
                    }
                    // Also asking every line whole once more.
                    {
                        const QString when = invoiceCase + ", todas las partidas otra vez";
                        const int notesBefore = count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
                        const int counterBefore = count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE");
                        const double creditedBefore = creditedInAll();
                        const Note made = note(invoice, version, iepsApart, [](int) { return 1.0; });
                        if (check(made, when, notesBefore, counterBefore, creditedBefore, true))
                            failures << when + ": guardo";
                    }
                    keptCents += int(invoiced - creditedInAll() > 0.005);
                    // Cancelling the rest and crediting it again takes it all back as before.
                    if (!live.isEmpty()) {
                        const QString when = invoiceCase + ", resto cancelado y acreditado otra vez";
                        const double before = creditedInAll();
                        cancel(live.takeLast(), when);
                        roomAgrees(when + " (cancelada)");
                        const int notesBefore = count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
                        const int counterBefore = count("SELECT GEN_ID(FOLIO_Z,0) FROM RDB$DATABASE");
                        const double creditedBefore = creditedInAll();
                        const Note made = note(invoice, version, iepsApart, asCopied);
                        check(made, when, notesBefore, counterBefore, creditedBefore, false);
                        roomAgrees(when);
                        if (std::abs(creditedInAll() - before) > 0.03)
                            failures << when + ": antes " + money(before) + ", ahora " + money(creditedInAll());
                    }
                    if (count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3 AND TOTAL<0.005") != 0)
                        failures << invoiceCase + ": nota de 0.00 guardada";
                }
    }
    std::cout << "notas " << stored << ", rechazadas " << refusedCount << ", canceladas " << cancelled
              << ", con partidas dos veces " << twice << ", facturas con centavos que quedan " << keptCents << "\n";
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 15).join("\n").toStdString();
}

// Seeded days of weighed tickets of snacks at VAT 0 % with an IEPS of 8 %, milk, cola, soap, oil
// with an IEPS of 160 % and sugar, invoiced grouped to the general public, CFDI 4.0, their IEPS
// apart: so each concept bears IEPS 8 % beside VAT at 0 % and 16 %, and IEPS 26.5 % and 160 % on
// VAT at 16 %. Notes of random parts, two of them cancelled on the way, and rows of notes in force
// moved as cancellations on larger days leave them, leave rows outside the SAT's bounds; then the
// note for the rest takes of each line the largest part the bounds take. No line is left out of it
// while a cent of it can be taken; what stays of each row of a line it copies is at most a cent of
// tax, or the base a cent of tax has at its rate (a VAT row's, the base its IEPS rows keep where
// that is more), and no row is passed; it sends what it stores, its CFDI valid with each concept
// within the bounds; and a further note finds nothing to credit.
TEST_F(TicketInvoiceNotes, TheNoteForTheRestTakesOfEachLineTheLargestPartTheBoundsTakeAfterCancellations)
{
    const QList<Good> sold{kSnack, kSnack, kGoods[0], kGoods[1], kGoods[2], kGoods[4], kGoods[5]};
    std::mt19937 random(17304);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    QStringList failures;
    int stored = 0, cancelled = 0, shifted = 0, restLines = 0, linesOutside = 0, linesKeepingCents = 0;
    for (int round = 0; round < 8; ++round) {
        const int tickets = std::uniform_int_distribution<int>(20, 80)(random);
        const QString invoiceCase = QString("ronda %1, %2 tickets").arg(round).arg(tickets);
        const int first = 200000 + 1000 * round;
        day(random, first, tickets, sold);
        const int invoice = groupedInvoice(first, first + tickets - 1, "4.0", true);
        const int lines = int(number("SELECT MAX(CTRL) FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", invoice}}));
        QList<int> live;
        for (int step = 0; step < 8; ++step) {
            const QString when = invoiceCase + QString(", paso %1").arg(step + 1);
            if ((step == 4 || step == 7) && !live.isEmpty()) {
                const int n = live.takeAt(std::uniform_int_distribution<int>(0, int(live.size()) - 1)(random));
                if (const QString why = cancelNote(n); !why.isEmpty())
                    failures << when + ": cancela NC-" + QString::number(n) + ": " + why;
                ++cancelled;
            }
            const QMap<int, double> leftShare = leftShares(invoice);
            QMap<int, Edit> edits;
            for (int ctrl = 1; ctrl <= lines; ++ctrl) {
                const double choice = uniform(0, 1);
                edits[ctrl] = leftShare.value(ctrl) < 1e-9 || choice < 0.25 ? Edit{0, 0}
                              : choice > 0.85 ? Edit{std::nullopt, 0}  // the rest of the line
                                              : Edit{leftShare.value(ctrl) * uniform(0.05, 0.6), 0};
            }
            if (std::all_of(edits.cbegin(), edits.cend(), [](const Edit& e) { return e.share && *e.share <= 0; }))
                continue;
            const Note made = note(invoice, "4.0", true, [&](int ctrl) { return edits.value(ctrl); });
            if (made.folio == 0) {
                failures << when + ": " + made.refusal;
                continue;
            }
            ++stored;
            live << made.folio;
        }

        // Cancellations on larger days leave more rows outside their bounds, some IEPS rows carrying
        // more money than the base they lie within: rows of notes in force moved so, a cent between
        // base and tax, or an IEPS row's base lowered by a few cents, each leaving what is left of
        // the row within a cent of its bounds.
        {
            const LineRows rows = lineRows(invoice, true);
            const QMap<int, double> shares = leftShares(invoice);
            for (auto it = rows.carried.cbegin(); it != rows.carried.cend(); ++it) {
                const int ctrl = it.key().section(' ', 1, 1).toInt();
                const QString id = it.key().section(' ', 2, 2);
                const double rate = it.key().section(' ', 3).toDouble();
                const auto [takenBase, takenAmount] = rows.taken.value(it.key());
                const double base = cents(it->first - takenBase), amount = cents(it->second - takenAmount);
                if (rate <= 0 || shares.value(ctrl) < 1e-6 || base < 1 || amount < 0.05 || takenAmount < 0.05
                    || !satTaxBounds(base, rate).holds(amount) || uniform(0, 1) < 0.5)
                    continue;
                // The note's row moves by (toBase, toTax); what is left, the other way.
                double toBase = 0, toTax = 0;
                if (id == "IEPS" && uniform(0, 1) < 0.3) {
                    toBase = -std::uniform_int_distribution<int>(1, 6)(random) / 100.0;
                } else {
                    toBase = uniform(0, 1) < 0.5 ? 0.01 : -0.01;
                    toTax = -toBase;
                }
                const SatTaxBounds bounds = satTaxBounds(base - toBase, rate);
                if (amount - toTax < bounds.low - 0.015 || amount - toTax > bounds.high + 0.015)
                    continue;
                db::Query q;
                conn->SET_PROPERTIES(q);
                q.setSQL("SELECT FIRST 1 I.FOLIO,I.CTRL FROM IMPUESTOS I JOIN FAC_DET D ON D.TIPO_DOC=I.TIPO_DOC AND "
                         "D.SERIE=I.SERIE AND D.FOLIO=I.FOLIO AND D.CTRL=I.CTRL JOIN VENTA V ON V.CIA=D.CIA AND "
                         "V.TIPO_DOC=D.TIPO_DOC AND V.SERIE=D.SERIE AND V.FOLIO=D.FOLIO WHERE I.TIPO_DOC=3 AND "
                         "I.SERIE='NC' AND I.TIPO_IMP=1 AND I.ID_IMP=:ID AND I.PORCENTAJE=:P AND I.BASE>0.10 AND "
                         "I.IMPORTE>0.05 AND V.STATUS=0 AND D.DOC_TIPO=1 AND D.DOC_FOLIO=:F AND D.DOC_CTRL=:C");
                q.bind("ID", id).bind("P", it.key().section(' ', 3)).bind("F", invoice).bind("C", ctrl);
                q.open();
                const int noteFolio = q.eof() ? 0 : q.field(0).asInt(), noteCtrl = q.eof() ? 0 : q.field(1).asInt();
                q.close();
                if (noteFolio == 0)
                    continue;
                execSql(*conn,
                        "UPDATE IMPUESTOS SET BASE=BASE+:B,IMPORTE=IMPORTE+:T WHERE TIPO_DOC=3 AND SERIE='NC' AND "
                        "FOLIO=:N AND CTRL=:C AND TIPO_IMP=1 AND ID_IMP=:ID AND PORCENTAJE=:P",
                        {{"B", toBase},
                         {"T", toTax},
                         {"N", noteFolio},
                         {"C", noteCtrl},
                         {"ID", id},
                         {"P", it.key().section(' ', 3)}});
                ++shifted;
            }
            TCON_DB::COMMIT(conn.get(), false);
        }

        // What each line has left, and of how much of its quantity, before the rest.
        const LineRows before = lineRows(invoice, true);
        const QMap<int, double> quantityLeft = leftShares(invoice);
        linesOutside += int(linesLeftOutsideBounds(invoice, true).size());
        const auto left = [](const LineRows& rows, const QString& key) {
            const auto [carriedBase, carriedAmount] = rows.carried.value(key);
            const auto [takenBase, takenAmount] = rows.taken.value(key);
            return std::pair{cents(carriedBase - takenBase), cents(carriedAmount - takenAmount)};
        };
        const Note rest = note(invoice, "4.0", true, asCopied);
        const QString when = invoiceCase + ", resto";
        if (rest.folio == 0) {
            failures << when + ": " + rest.refusal;
            continue;
        }
        ++stored;
        const QByteArray xml = cfdi(rest.folio, "4.0");
        if (!cfdichecker::passes(xml))
            failures << when + ": " + cfdichecker::brokenRules(xml).join("; ");
        if (const QStringList outside = conceptTaxesOutsideBounds(xml); !outside.isEmpty())
            failures << when + ": conceptos fuera de los limites: " + outside.mid(0, 3).join("; ");
        if (const Figures f = figuresOf(rest.folio, xml, true); f.stored != f.sent)
            failures << when + ":\n  guarda " + f.stored.left(300) + "\n  envia  " + f.sent.left(300);
        const QSet<int> inRest = [&] {
            QSet<int> ctrls;
            for (const QString& ctrl :
                 text("SELECT LIST(DOC_CTRL) FROM FAC_DET WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:F",
                      {{"F", rest.folio}})
                     .split(',', Qt::SkipEmptyParts))
                ctrls << ctrl.toInt();
            return ctrls;
        }();
        restLines += int(inRest.size());

        const LineRows after = lineRows(invoice, true);
        for (int ctrl = 1; ctrl <= lines; ++ctrl) {
            const QString line = QString("linea %1").arg(ctrl), moneyKey = line + " $ ";
            // Before the rest: a cent can be taken where the line has money and a VAT row a base, or
            // money bearing no VAT.
            double vatMoneyBefore = 0;
            bool vatBase = false;
            for (auto it = before.carried.cbegin(); it != before.carried.cend(); ++it)
                if (it.key().startsWith(line + " IVA ")) {
                    const auto [base, amount] = left(before, it.key());
                    vatMoneyBefore += base + amount;
                    vatBase = vatBase || base >= 0.005;
                }
            const double moneyBefore = left(before, moneyKey).first;
            const bool takeable = moneyBefore >= 0.005 && (vatBase || moneyBefore - vatMoneyBefore >= 0.005);
            if (takeable && quantityLeft.value(ctrl) > 1e-6 && !inRest.contains(ctrl))
                failures << when + ": deja fuera la " + line + " con " + money(moneyBefore);
            // After it, of a line it could copy: what stays of each row; a VAT row at 0 % keeps only
            // the base its IEPS rows keep, and one bearing tax, where they keep more than the base a
            // cent of its tax has, that base with the tax its bounds give it.
            double iepsKept = 0;
            for (auto it = after.carried.cbegin(); it != after.carried.cend(); ++it)
                if (it.key().startsWith(line + " IEPS "))
                    iepsKept += left(after, it.key()).first + left(after, it.key()).second;
            for (auto it = after.carried.cbegin(); it != after.carried.cend(); ++it) {
                if (!it.key().startsWith(line + " ") || it.key() == moneyKey)
                    continue;
                const double rate = it.key().section(' ', 3).toDouble();
                const auto [base, amount] = left(after, it.key());
                const bool keepsIepsBase = it.key().startsWith(line + " IVA ") && rate > 0
                                           && base >= 0.01 / rate + 0.015 && base < iepsKept + 0.005;
                const bool withinRule = keepsIepsBase ? satTaxBounds(base, rate).holds(amount)
                                        : rate > 0    ? amount < 0.015 && base < 0.01 / rate + 0.015
                                                      : base < iepsKept + 0.005;
                if (base < -0.005 || amount < -0.005 || (quantityLeft.value(ctrl) > 1e-6 && !withinRule))
                    failures << when
                                    + QString(": %1 conserva %2/%3 (quedaban %4/%5)")
                                          .arg(it.key(), money(base), money(amount),
                                               money(left(before, it.key()).first),
                                               money(left(before, it.key()).second));
            }
            linesKeepingCents += int(left(after, moneyKey).first >= 0.005);
        }
        const Note again = note(invoice, "4.0", true, asCopied);
        if (again.folio != 0 || !again.refusal.contains("NINGUNA PARTIDA"))
            failures << invoiceCase + ", otra despues del resto: " + (again.folio ? "guardada" : again.refusal);
    }
    std::cout << "notas " << stored << ", canceladas " << cancelled << ", filas movidas " << shifted
              << ", partidas del resto " << restLines << ", partidas fuera de los limites antes del resto "
              << linesOutside << ", partidas que conservan centavos " << linesKeepingCents << "\n";
    EXPECT_GE(cancelled, 12);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 15).join("\n").toStdString();
}

// A line of a kilo of oil (VAT 16 %, IEPS 160 %) of which a note in force left 0.05: VAT 0.04/0.01
// and IEPS 0.01/0.03 (as notes cancelled after others can leave it). No part of a cent splits it
// within the SAT's bounds leaving what does, so a note asking a few grams of it takes the whole
// sliver: it leaves no row tax without base, nor the line stranded.
TEST_F(TicketInvoiceNotes, ASliverOfALineThatNoCentOfItSplitsWithinTheBoundsIsCreditedWhole)
{
    weighedTicket(600, {{kGoods[4], 1, 0}});
    TCON_DB::COMMIT(conn.get(), false);
    const int invoice = groupedInvoice(600, 600, "4.0", true);
    const Note first = note(invoice, "4.0", true, [](int) { return 0.9; });
    ASSERT_NE(first.folio, 0) << first.refusal.toStdString();
    // Its amounts at 0.9 kg: 36.16 without VAT (IEPS 22.25 in it) and VAT 5.78, and its rows.
    execSql(*conn,
            "UPDATE FAC_DET SET PRECIO=40.177778,IVA=6.422222,IEPS=24.722222,TOTALMIVA=46.6 WHERE TIPO_DOC=3 AND "
            "SERIE='NC' AND FOLIO=:N",
            {{"N", first.folio}});
    execSql(*conn,
            "UPDATE IMPUESTOS SET BASE=IIF(ID_IMP='IVA',36.16,13.91),IMPORTE=IIF(ID_IMP='IVA',5.78,22.25) WHERE "
            "TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:N",
            {{"N", first.folio}});
    TCON_DB::COMMIT(conn.get(), false);
    const auto left = [&] {
        const LineRows rows = lineRows(invoice, true);
        QStringList said;
        for (auto it = rows.carried.cbegin(); it != rows.carried.cend(); ++it)
            said << QString("%1 %2/%3")
                        .arg(it.key(), money(it->first - rows.taken.value(it.key()).first),
                             money(it->second - rows.taken.value(it.key()).second));
        return said.join(" | ");
    };
    ASSERT_EQ(left(), "linea 1 $  0.05/0.00 | linea 1 IEPS 1.600000 0.01/0.03 | linea 1 IVA 0.160000 0.04/0.01");

    const Note sliver = note(invoice, "4.0", true, [](int) { return 0.0003; });
    ASSERT_NE(sliver.folio, 0) << sliver.refusal.toStdString();
    EXPECT_EQ(left(), "linea 1 $  0.00/0.00 | linea 1 IEPS 1.600000 0.00/0.00 | linea 1 IVA 0.160000 0.00/0.00");
    const QByteArray xml = cfdi(sliver.folio, "4.0");
    EXPECT_TRUE(cfdichecker::passes(xml)) << cfdichecker::brokenRules(xml).join("; ").toStdString();
    EXPECT_TRUE(conceptTaxesOutsideBounds(xml).isEmpty()) << conceptTaxesOutsideBounds(xml).join("; ").toStdString();
    const Figures f = figuresOf(sliver.folio, xml, true);
    EXPECT_EQ(f.stored, f.sent);
}

// Seeded days of 80 and 150 weighed tickets of snacks at VAT 0 % with an IEPS of 8 %, milk, cola,
// wine with an IEPS of 30 %, cakes with one of 8 %, oil with one of 160 % and sugar without VAT (so
// an IEPS row at 8 % may lie within VAT at 0 % and at 16 % at once), invoiced grouped to the
// general public, CFDI 4.0, their IEPS apart, credited by notes typed on the grid as the screen
// posts them: some rows' quantities only, some at a lowered price, some with a "% DESC", some left
// for the rest of their line, two notes cancelled on the way, then the note for the rest. At every
// step: each line of a note takes each tax row of its invoice line in proportion to the money it
// takes; once a line's money is gone no row of it keeps base or tax, no part takes money bearing no
// VAT the line does not carry, and no IEPS row keeps more money than the base it lies within; after
// the rest, what stays of each row of a line it took whole but for cents is a cent of tax at most
// with the base a cent of tax has; and a note's stored lines add up, by the database's ROUND, to its
// header, its CFDI and what it credits.
TEST_F(TicketInvoiceNotes, EachNoteGivesBackEveryTaxRowOfALineWithItsMoney)
{
    const QList<Good> sold{
        kSnack, kGoods[0], kGoods[1], kWine, kGoods[4], kGoods[5], Good{"PANQUE", 12.50, true, 16, 8}};
    std::mt19937 random;
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    QStringList failures;
    int stored = 0, cancelled = 0, lowered = 0, discounted = 0;
    int round = 0;
    // Days by their size, each seeding the run anew where it names a seed (on the days of 11, 12
    // and 17, parts took money bearing no VAT of lines that had none, past what the bases left the
    // IEPS rows that lie within them all; on the days of 20 and 35, the rest of a line left an IEPS
    // row short of its bounds more base than the VAT base bearing it; on the day of 37, it left an
    // IEPS row two cents of tax where another IEPS row could give it a cent of its base's room).
    const std::pair<int, int> days[] = {{177, 80}, {0, 150}, {0, 80},  {0, 150}, {11, 80},
                                        {12, 80},  {17, 80}, {20, 80}, {35, 80}, {37, 80}};
    for (const auto& [seed, tickets] : days) {
        if (seed != 0)
            random.seed(seed);
        const QString invoiceCase = QString("ronda %1, %2 tickets").arg(++round).arg(tickets);
        const int first = 300000 + 1000 * round;
        day(random, first, tickets, sold);
        const int invoice = groupedInvoice(first, first + tickets - 1, "4.0", true);
        const int lines = int(number("SELECT MAX(CTRL) FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", invoice}}));
        // What is left of a line, keyed "$ " for its money and "ID RATE" for each row.
        const auto leftOf = [&](const LineRows& rows, int ctrl) {
            QMap<QString, std::pair<double, double>> left;
            const QString line = QString("linea %1 ").arg(ctrl);
            for (auto it = rows.carried.cbegin(); it != rows.carried.cend(); ++it)
                if (it.key().startsWith(line)) {
                    const auto taken = rows.taken.value(it.key());
                    left.insert(it.key().mid(line.size()),
                                {cents(it->first - taken.first), cents(it->second - taken.second)});
                }
            return left;
        };
        // What the rows left of the lines break: base or tax kept without money, IEPS past the bases it
        // lies within, and, of the lines the rest took whole but for cents, more than a cent of tax or
        // the base a cent of tax has.
        const auto brokenRows = [&](const QString& when, const QSet<int>& rested) {
            const LineRows rows = lineRows(invoice, true);
            for (int ctrl = 1; ctrl <= lines; ++ctrl) {
                const auto left = leftOf(rows, ctrl);
                const double moneyLeft = left.value("$ ").first;
                // IEPS at 30 % and 160 % lies within VAT at 16 %; at 8 %, within VAT at 0 % or at 16 %, or
                // without VAT the line's money.
                double on16 = 0, all = 0;
                for (auto it = left.cbegin(); it != left.cend(); ++it)
                    if (it.key().startsWith("IEPS ")) {
                        all += it->first + it->second;
                        on16 += it.key().endsWith("0.080000") ? 0 : it->first + it->second;
                    }
                double vatMoney = 0;
                bool vatRows = false;
                for (auto it = left.cbegin(); it != left.cend(); ++it) {
                    if (it.key() == "$ ")
                        continue;
                    const QString row =
                        QString("linea %1 %2 %3/%4").arg(ctrl).arg(it.key(), money(it->first), money(it->second));
                    const double rate = it.key().section(' ', 1).toDouble();
                    if (moneyLeft < 0.005 && (std::abs(it->first) >= 0.005 || std::abs(it->second) >= 0.005))
                        failures << when + ": " + row + " sin dinero";
                    // A VAT row keeps the base the IEPS rows within it keep.
                    const double keptBase = std::max(0.01 / rate, it.key().startsWith("IVA ") ? all : 0.0);
                    if (rested.contains(ctrl) && moneyLeft < 0.1 && rate > 0
                        && (it->second > 0.015 || it->first > keptBase + 0.015))
                        failures << when + ": tras el resto " + row;
                    if (it.key().startsWith("IVA ")) {
                        vatMoney += it->first + it->second;
                        vatRows = true;
                    }
                }
                if (cents(moneyLeft - vatMoney) < -0.005)
                    failures << when
                                    + QString(": linea %1 deja %2 de dinero sin IVA")
                                          .arg(ctrl)
                                          .arg(money(moneyLeft - vatMoney));
                const double base16 = left.value("IVA 0.160000").first;
                const double bases = vatRows ? left.value("IVA 0.000000").first + base16 : moneyLeft - vatMoney;
                if (on16 > base16 + 0.005 || all > bases + 0.005)
                    failures << when
                                    + QString(
                                          ": linea %1 conserva IEPS %2 (%3 sobre el IVA 16 %) sobre las bases %4 (%5 "
                                          "la del 16 %)")
                                          .arg(ctrl)
                                          .arg(money(all), money(on16), money(bases), money(base16));
            }
        };
        QList<int> live;
        for (int step = 0; step < 7; ++step) {
            const bool rest = step == 6;
            const QString when = invoiceCase + (rest ? QString(", resto") : QString(", paso %1").arg(step + 1));
            if ((step == 2 || step == 4) && !live.isEmpty()) {
                const int n = live.takeAt(std::uniform_int_distribution<int>(0, int(live.size()) - 1)(random));
                if (const QString why = cancelNote(n); !why.isEmpty())
                    failures << when + ": cancela NC-" + QString::number(n) + ": " + why;
                ++cancelled;
                brokenRows(when + " (cancelada NC-" + QString::number(n) + ")", {});
            }
            const QMap<int, double> leftShare = leftShares(invoice);
            QMap<int, Edit> edits;
            QSet<int> rested;
            for (int ctrl = 1; ctrl <= lines; ++ctrl) {
                const double choice = uniform(0, 1);
                Edit e = asCopied(ctrl);
                if (leftShare.value(ctrl) < 1e-9 || (!rest && choice < 0.25)) {
                    e = {0, 0};
                } else if (!rest && choice < 0.85) {
                    e = {leftShare.value(ctrl) * uniform(0.05, 0.6), 0, Grid::Posted};
                    const double how = uniform(0, 1);
                    const QVariantMap line{{"F", invoice}, {"C", ctrl}};
                    if (how < 0.15) {
                        e.price = cents(
                            uniform(0.3, 0.95)
                            * number("SELECT TOTALMIVA FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F AND CTRL=:C", line));
                        e.grid = Grid::Recomputed;
                        ++lowered;
                    } else if (how < 0.3) {
                        // Beyond the discount it was sold with, so its price is lowered.
                        e.discountPercent = (how < 0.2    ? 33.33
                                             : how < 0.25 ? 10
                                                          : 5)
                                            + number("SELECT 100*IMPORTE_DESC_UNI/(TOTALMIVA+IMPORTE_DESC_UNI) FROM "
                                                     "FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F AND CTRL=:C",
                                                     line);
                        e.grid = Grid::Recomputed;
                        ++discounted;
                    }
                } else {
                    rested << ctrl;
                }
                edits[ctrl] = e;
            }
            if (rested.isEmpty()
                && std::all_of(edits.cbegin(), edits.cend(), [](const Edit& e) { return *e.share <= 0; }))
                continue;
            const LineRows before = lineRows(invoice, true);
            const double creditedBefore = creditedTo(invoice);
            const Note made = note(invoice, "4.0", true, [&](int ctrl) { return edits.value(ctrl); });
            if (made.folio == 0) {
                if (!rest || !made.refusal.contains("NINGUNA PARTIDA"))
                    failures << when + ": " + made.refusal;
                continue;
            }
            ++stored;
            live << made.folio;
            const QVariantMap key{{"N", made.folio}};
            const double byLines = number("SELECT SUM(ROUND(CANTIDAD*TOTALMIVA,2)) FROM FAC_DET WHERE TIPO_DOC=3 AND "
                                          "SERIE='NC' AND FOLIO=:N",
                                          key),
                         header = number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:N", key);
            const QByteArray xml = cfdi(made.folio, "4.0");
            const double sent = sentTotal(xml);
            const double credited = creditedTo(invoice) - creditedBefore;
            if (std::abs(byLines - header) > 0.005 || std::abs(sent - header) > 0.005
                || std::abs(credited - header) > 0.005)
                failures << when
                                + QString(": lineas %1, encabezado %2, CFDI %3, acredita %4")
                                      .arg(money(byLines), money(header), money(sent), money(credited));
            if (!cfdichecker::passes(xml))
                failures << when + ": " + cfdichecker::brokenRules(xml).join("; ");
            // Each line of the note takes of each row of its invoice line its share of the money left.
            db::Query q;
            conn->SET_PROPERTIES(q);
            q.setSQL("SELECT D.DOC_CTRL,ROUND(D.CANTIDAD*D.PRECIO,2)+ROUND(D.CANTIDAD*D.IVA,2),I.ID_IMP,I.PORCENTAJE,"
                     "I.BASE,I.IMPORTE FROM FAC_DET D LEFT JOIN IMPUESTOS I ON I.TIPO_DOC=D.TIPO_DOC AND "
                     "I.SERIE=D.SERIE AND I.FOLIO=D.FOLIO AND I.CTRL=D.CTRL AND I.TIPO_IMP=1 WHERE D.TIPO_DOC=3 AND "
                     "D.SERIE='NC' AND D.FOLIO=:N");
            q.bind("N", made.folio);
            QMap<int, double> takenMoney;
            QMap<int, QMap<QString, std::pair<double, double>>> takenRows;
            for (q.open(); !q.eof(); q.next()) {
                const int ctrl = q.field(0).asInt();
                takenMoney[ctrl] = q.field(1).asDouble();
                if (!q.field(2).isNull())
                    takenRows[ctrl][q.field(2).asString().trimmed() + " " + q.field(3).asString().trimmed()] = {
                        q.field(4).asDouble(), q.field(5).asDouble()};
            }
            q.close();
            TCON_DB::COMMIT(conn.get(), false);
            for (auto line = takenMoney.cbegin(); line != takenMoney.cend(); ++line) {
                const auto left = leftOf(before, line.key());
                const double share = left.value("$ ").first > 0 ? *line / left.value("$ ").first : 0;
                for (auto it = left.cbegin(); it != left.cend(); ++it) {
                    const auto [base, tax] = takenRows[line.key()].value(it.key());
                    if (it.key() != "$ "
                        && std::max(std::abs(base - share * it->first), std::abs(tax - share * it->second)) > 0.05)
                        failures << when
                                        + QString(": linea %1 toma %2 de %3 y de %4 %5/%6 toma %7/%8")
                                              .arg(line.key())
                                              .arg(money(*line), money(left.value("$ ").first), it.key(),
                                                   money(it->first), money(it->second), money(base), money(tax));
                }
            }
            brokenRows(when, rest ? rested : QSet<int>());
        }
    }
    std::cout << "notas " << stored << ", canceladas " << cancelled << ", a precio bajado " << lowered
              << ", con % DESC " << discounted << "\n";
    EXPECT_EQ(cancelled, 20);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 20).join("\n").toStdString();
}

// Seeded days of 300 and 1,000 weighed tickets of every good of the shop (IEPS of 8 % on VAT at 0 %,
// at 16 % and without VAT, of 26.5 %, 30 %, 53 % and 160 % on VAT at 16 %), invoiced grouped to the
// general public, CFDI 4.0, their IEPS apart, each credited whole by one note: the note carries
// exactly the invoice's tax rows, line by line, and its CFDI the invoice's SubTotal, taxes and Total.
TEST_F(TicketInvoiceNotes, ANoteOfAWholeGroupedInvoiceCarriesExactlyItsTaxRows)
{
    QList<Good> sold{std::begin(kGoods), std::end(kGoods)};
    sold << kSnack << kWine << kCake;
    std::mt19937 random(1773);
    int first = 400000;
    for (const int tickets : {300, 1000}) {
        SCOPED_TRACE(tickets);
        day(random, first, tickets, sold);
        const int invoice = groupedInvoice(first, first + tickets - 1, "4.0", true);
        first += tickets;
        const Note whole = note(invoice, "4.0", true, asCopied);
        ASSERT_NE(whole.folio, 0) << whole.refusal.toStdString();
        const QString rows =
            "SELECT LIST(T, ' ') FROM (SELECT D.%1||':'||TRIM(I.ID_IMP)||':'||TRIM(I.PORCENTAJE)||':'||"
            "CAST(CAST(I.BASE AS NUMERIC(18,2)) AS VARCHAR(20))||'/'||"
            "CAST(CAST(I.IMPORTE AS NUMERIC(18,2)) AS VARCHAR(20)) T FROM FAC_DET D JOIN IMPUESTOS I ON "
            "I.TIPO_DOC=D.TIPO_DOC AND I.SERIE=D.SERIE AND I.FOLIO=D.FOLIO AND I.CTRL=D.CTRL AND "
            "I.TIPO_IMP=1 WHERE D.TIPO_DOC=:T AND D.FOLIO=:F ORDER BY 1)";
        const QStringList invoiced = text(rows.arg("CTRL"), {{"T", 1}, {"F", invoice}}).split(' ');
        const QStringList noted = text(rows.arg("DOC_CTRL"), {{"T", 3}, {"F", whole.folio}}).split(' ');
        QStringList differ;
        for (qsizetype i = 0; i < std::max(invoiced.size(), noted.size()); ++i)
            if (invoiced.value(i) != noted.value(i))
                differ << invoiced.value(i) + " <> " + noted.value(i);
        EXPECT_TRUE(differ.isEmpty()) << differ.size() << ": " << differ.mid(0, 10).join("; ").toStdString();
        const QByteArray noteXml = cfdi(whole.folio, "4.0");
        const QByteArray invoiceXml = builtCfdi(*conn, 1, "A", invoice, 1, "01", "4.0");
        const auto totals = [](const QByteArray& xml) {
            pugi::xml_document doc;
            doc.load_buffer(xml.constData(), size_t(xml.size()));
            const pugi::xml_node root = doc.document_element();
            QStringList said;
            for (const pugi::xpath_node& t :
                 doc.select_nodes("/*/*[local-name()='Impuestos']/*[local-name()='Traslados']/*"))
                said << QString("%1 %2 %3/%4")
                            .arg(t.node().attribute("Impuesto").value(), t.node().attribute("TasaOCuota").value(),
                                 t.node().attribute("Base").value(), t.node().attribute("Importe").value());
            said.sort();
            said.prepend(QString("SubTotal %1 Total %2")
                             .arg(root.attribute("SubTotal").value(), root.attribute("Total").value()));
            return said.join(" | ");
        };
        EXPECT_EQ(totals(noteXml).toStdString(), totals(invoiceXml).toStdString());
        EXPECT_TRUE(cfdichecker::passes(noteXml)) << cfdichecker::brokenRules(noteXml).join("; ").toStdString();
    }
}

// Seeded direct invoices of eight lines of a few units each at prices of two decimals, credited in
// halves typed on the grid and then the rest, CFDI 4.0: half a unit at many of those prices lands on
// half a cent, where the database's ROUND and the program's rounding part. Each note's lines add up,
// by the database's ROUND of their quantity at their price with taxes and of their amounts without
// VAT and with VAT, to its header, which its CFDI sends and its invoice is credited.
TEST_F(TicketInvoiceNotes, ANoteOfHalvesStoresLinesThatAddUpToItsHeaderByTheDatabasesRound)
{
    std::mt19937 random(5);
    QStringList failures;
    int halfCents = 0;
    for (int invoice = 500; invoice < 520; ++invoice) {
        QList<Sold> lines;
        for (int k = 0; k < 8; ++k) {
            const Good good{"REFRESCO", std::uniform_int_distribution<int>(100, 9999)(random) / 100.0, true, 16, 0};
            lines << Sold{good, double(std::uniform_int_distribution<int>(1, 9)(random))};
            halfCents += int(int(std::lround(good.price * 100)) % 2 == 1);
        }
        directInvoice(invoice, lines);
        for (const bool rest : {false, true}) {
            const double creditedBefore = creditedTo(invoice);
            const Note made = rest ? note(invoice, "4.0", false, asCopied) : note(invoice, "4.0", false, [](int) {
                return Edit{0.5, 0, Grid::Posted};
            });
            const QString noteCase = QString("A-%1, %2").arg(invoice).arg(rest ? "resto" : "mitad");
            if (made.folio == 0) {
                failures << noteCase + ": " + made.refusal;
                continue;
            }
            const QVariantMap key{{"N", made.folio}};
            const double byTotal = number("SELECT SUM(ROUND(CANTIDAD*TOTALMIVA,2)) FROM FAC_DET WHERE TIPO_DOC=3 AND "
                                          "FOLIO=:N",
                                          key),
                         byParts = number("SELECT SUM(ROUND(CANTIDAD*PRECIO,2)+ROUND(CANTIDAD*IVA,2)) FROM FAC_DET "
                                          "WHERE TIPO_DOC=3 AND FOLIO=:N",
                                          key),
                         header = number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:N", key);
            const double sent = sentTotal(cfdi(made.folio, "4.0"));
            const double credited = creditedTo(invoice) - creditedBefore;
            if (std::abs(byTotal - header) > 0.005 || std::abs(byParts - header) > 0.005
                || std::abs(sent - header) > 0.005 || std::abs(credited - header) > 0.005)
                failures << noteCase
                                + QString(": lineas %1, sus partes %2, encabezado %3, CFDI %4, acredita %5")
                                      .arg(money(byTotal), money(byParts), money(header), money(sent), money(credited));
        }
    }
    EXPECT_GT(halfCents, 40);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

// Seeded grouped invoices of a day of tickets of every good of the shop, CFDI 4.0, their IEPS apart
// and within, each credited by notes that take some of its lines (their quantities typed on the
// grid) and type goods beside them: a half, one and a half... or thousandths of a kilo at prices of
// two decimals, some with "% DESC", so that their amounts land on half cents, where the database's
// ROUND and the program's rounding part. Each note's stored lines add up, by the database's ROUND of
// their quantity at their price with taxes, to its header, which its CFDI sends and its invoice is
// credited; and each line's amount without VAT and its VAT add up to its amount by both roundings.
TEST_F(TicketInvoiceNotes, NotesOfCopiedAndTypedLinesStoreLinesThatAddUpToTheirHeaderByTheDatabasesRound)
{
    QList<Good> goods{std::begin(kGoods), std::end(kGoods)};
    goods << kSnack << kWine << kCake;
    std::mt19937 random(178);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QStringList failures;
    int notes = 0, halfCents = 0;
    int first = 700000;
    for (int round = 0; round < 6; ++round)
        for (const bool iepsApart : {true, false}) {
            day(random, first, 30, goods);
            const int invoice = groupedInvoice(first, first + 29, "4.0", iepsApart);
            first += 100;
            for (int n = 0; n < 2; ++n) {
                typedBeside.clear();
                for (int t = pick(1, 4); t > 0; --t) {
                    const double quantity = pick(0, 1) == 0 ? pick(0, 2) + 0.5 : pick(1, 2500) / 1000.0;
                    const double price = pick(101, 4999) / 100.0;
                    typedBeside << Typed{goods[pick(0, int(goods.size()) - 1)], quantity, price,
                                         pick(0, 3) == 0 ? 10.0 : 0.0};
                    halfCents += int(std::llround(quantity * 1000) * std::llround(price * 100) % 1000 == 500);
                }
                const QString noteCase =
                    QString("ronda %1, IEPS %2, nota %3").arg(round).arg(iepsApart ? "desglosado" : "incluido").arg(n);
                const double creditedBefore = creditedTo(invoice);
                const Note made = note(invoice, "4.0", iepsApart, [&](int) {
                    return Edit{pick(0, 1) == 0 ? 0 : pick(5, 30) / 100.0, 0, Grid::Posted};
                });
                if (made.folio == 0) {
                    failures << noteCase + ": " + made.refusal;
                    continue;
                }
                ++notes;
                const QVariantMap key{{"N", made.folio}};
                const double byLines = number("SELECT SUM(ROUND(CANTIDAD*TOTALMIVA,2)) FROM FAC_DET WHERE TIPO_DOC=3 "
                                              "AND SERIE='NC' AND FOLIO=:N",
                                              key),
                             header =
                                 number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND SERIE='NC' AND FOLIO=:N", key);
                const QByteArray xml = cfdi(made.folio, "4.0");
                if (!cfdichecker::passes(xml))
                    failures << noteCase + ": " + cfdichecker::brokenRules(xml).join("; ");
                const double sent = sentTotal(xml);
                const double credited = creditedTo(invoice) - creditedBefore;
                if (std::abs(byLines - header) > 0.005 || std::abs(sent - header) > 0.005
                    || std::abs(credited - header) > 0.005 || std::abs(made.shown - header) > 0.005)
                    failures << noteCase
                                    + QString(": lineas %1, encabezado %2, CFDI %3, acredita %4, muestra %5")
                                          .arg(money(byLines), money(header), money(sent), money(credited),
                                               money(made.shown));
                if (const QStringList wrong = linesNotAddingUp(made.folio); !wrong.isEmpty())
                    failures << noteCase + ": " + wrong.mid(0, 3).join("; ");
            }
        }
    typedBeside.clear();
    std::cout << "notas " << notes << ", partidas tecleadas en medio centavo " << halfCents << "\n";
    EXPECT_GT(halfCents, 10);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " fallas:\n" << failures.mid(0, 15).join("\n").toStdString();
}
