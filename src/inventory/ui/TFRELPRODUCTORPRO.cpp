/*
 * Edits the table that relates one catalog product to the producers' products. setProduct binds
 * the product's code to the VCB parameter and reloads rows_, an editable model that the grid, the
 * navigator and the bound fields below it share, so they act on the same current record. The
 * window has its own connection, and closing it commits the work done there.
 */
#include "inventory/ui/TFRELPRODUCTORPRO.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include "reports/data/TROMANEOMARCADAO.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFRELPRODUCTORPRO::TFRELPRODUCTORPRO(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("RELACION PRODUCTOR Y TU PRODUCTO");
    setProperty("formClass", "TFRELPRODUCTORPRO");
    CON_DB_CON = TDMod::current().newConnection();

    CBPRODUCTOR = new QComboBox;
    QHash<QString, QString> brands;
    {
        // The query lives in its own block so that it is finished before the editable model starts
        // to use the same connection.
        db::Query q;
        CON_DB_CON->SET_PROPERTIES(q);
        TROMANEOMARCADAO::GET_ALL_ROMNEOMARCAS(q);
        for (; !q.eof(); q.next()) {
            // Codes and names are trimmed before use, so padding in the column does not become
            // part of the key. The same id serves as the combo's data and as the key of brands.
            const QString id = q.field("ID_MARCA").asString().trimmed();
            const QString name = q.field("DESC_MARCA").asString().trimmed();
            CBPRODUCTOR->addItem(name, id);
            brands.insert(id, name);
        }
    }
    rows_ = new EditGridModel(this);
    rows_->setConnection(CON_DB_CON.get());
    // The query is limited to one product by VCB. CB_PROD and ID_MARCA together identify a row, so
    // a producer appears once per product under that key. CONVERSION is among the fields written
    // although neither the grid nor the fields below show it; its value comes from onNewRecord.
    rows_->setSource({"SELECT RPM.CB_PROD,RPM.ID_MARCA,RPM.DESC_PRODUCTO_PROD,RPM.PESO_FIJO,RPM.CONVERSION,RPM.NUM_DEC "
                      "FROM ROMANEO_PROD_MARCA RPM WHERE RPM.CB_PROD=:VCB ORDER BY RPM.ID_MARCA",
                      "ROMANEO_PROD_MARCA",
                      {"CB_PROD", "ID_MARCA"},
                      {"CB_PROD", "CONVERSION", "DESC_PRODUCTO_PROD", "ID_MARCA", "NUM_DEC", "PESO_FIJO"}});
    // brands lets the grid show the producer's name while the record keeps ID_MARCA.
    rows_->setColumns({{"ID_MARCA", "PRODUCTOR", "ID_MARCA", brands, {}},
                       {"DESC_PRODUCTO_PROD", "PRODUCTO", {}, {}, {}},
                       {"PESO_FIJO", "PESO FIJO", {}, {}, {}},
                       {"NUM_DEC", "NUMERO DEC", {}, {}, {}},
                       {"CB_PROD", "CB", {}, {}, {}}});
    rows_->setFieldLabel("ID_MARCA", "PRODUCTOR");
    rows_->setFieldLabel("DESC_PRODUCTO_PROD", "PRODUCTO");
    rows_->setFieldLabel("PESO_FIJO", "PESO FIJO");
    rows_->setFieldLabel("NUM_DEC", "NUMERO DEC");
    rows_->setFieldLabel("CB_PROD", "CB");
    // Fills the fields of an inserted record. CB_PROD must equal the bound VCB, or the record
    // would not come back with this product's rows on the next refresh. With no product chosen
    // there is no code to give, so the record is left without defaults.
    rows_->onNewRecord = [this](EditGridModel& m) {
        if (cb_.isEmpty())
            return;
        m.setValue("CB_PROD", cb_);
        m.setValue("PESO_FIJO", 0);
        m.setValue("CONVERSION", 0);
        m.setValue("NUM_DEC", 2);
    };

    auto* layout = new QVBoxLayout(this);
    auto* product = new QGridLayout;
    LPRODUCTO = new QLabel;
    LPRODUCTO->setFrameShape(QFrame::StyledPanel);
    LPRODUCTO->setMinimumWidth(320);
    LUNIDAD = new QLabel;
    LUNIDAD->setFrameShape(QFrame::StyledPanel);
    BBUSCAR = new QPushButton("...");
    product->addWidget(new QLabel("CATALOGO PRODUCTO"), 0, 0);
    product->addWidget(LPRODUCTO, 0, 1);
    product->addWidget(BBUSCAR, 0, 2);
    product->addWidget(new QLabel("UNIDAD"), 1, 0);
    product->addWidget(LUNIDAD, 1, 1);
    layout->addLayout(product);
    NAV = new DbNavigator(rows_, DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Post | DbNavigator::Cancel |
                                     DbNavigator::Edit);
    layout->addWidget(NAV);
    DBGrid1 = new QTableView;
    DBGrid1->setModel(rows_);
    DBGrid1->verticalHeader()->hide();
    layout->addWidget(DBGrid1, 1);
    auto* fields = new QGridLayout;
    EDPRODUCTO = new QLineEdit;
    EDPESO_FIJO = new QLineEdit;
    EDNUM_DEC = new QLineEdit;
    EDCB = new QLineEdit;
    fields->addWidget(new QLabel("PRODUCTOR"), 0, 0);
    fields->addWidget(CBPRODUCTOR, 0, 1);
    fields->addWidget(new QLabel("PRODUCTO"), 0, 2);
    fields->addWidget(EDPRODUCTO, 0, 3);
    fields->addWidget(new QLabel("PESO FIJO"), 1, 0);
    fields->addWidget(EDPESO_FIJO, 1, 1);
    fields->addWidget(new QLabel("NUMERO DEC"), 1, 2);
    fields->addWidget(EDNUM_DEC, 1, 3);
    fields->addWidget(new QLabel("CB"), 2, 0);
    fields->addWidget(EDCB, 2, 1);
    layout->addLayout(fields);
    // The edits write into the current record of rows_, the one the grid shows, so moving to
    // another row changes what they display.
    auto* binder = new FieldBinder(rows_, this);
    binder->bind(CBPRODUCTOR, "ID_MARCA");
    binder->bind(EDPRODUCTO, "DESC_PRODUCTO_PROD");
    binder->bind(EDPESO_FIJO, "PESO_FIJO");
    binder->bind(EDNUM_DEC, "NUM_DEC");
    binder->bind(EDCB, "CB_PROD");
    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { pickProduct(); }); });
    connect(rows_, &EditGridModel::errorRaised, this, [this](const QString& message) { ui::error(message, this); });
    // The parameter needs a value before open() runs the query. The window opens with no product
    // chosen; setProduct binds the real code later.
    rows_->bindParam("VCB", QString());
    rows_->open();
    resize(820, 520);
}

// Defined here and not in the header, where TCON_DB is only declared: unique_ptr needs the
// complete type to delete the connection.
TFRELPRODUCTORPRO::~TFRELPRODUCTORPRO() = default;

// Makes the given product the current one. cb_ and VCB receive the same trimmed code, which keeps
// new records and the filter in step, and the parameter is bound before refresh() so that the
// reload uses it.
void TFRELPRODUCTORPRO::setProduct(const QString& cb, const QString& name, const QString& unit)
{
    cb_ = cb.trimmed();
    LPRODUCTO->setText(name.trimmed());
    LUNIDAD->setText(unit.trimmed());
    rows_->bindParam("VCB", cb_);
    rows_->refresh();
}

void TFRELPRODUCTORPRO::pickProduct()
{
    TFindmaterial search(this);
    search.exec();
    // The pick is judged by its CVE_ALM and not by the result of exec(); when it is empty the
    // product on screen stays.
    const TMATERIA& pick = search.selected();
    if (!pick.CVE_ALM.isEmpty())
        setProduct(pick.COD_BAR, pick.NOMBRE, pick.UNIDAD);
}

void TFRELPRODUCTORPRO::closeEvent(QCloseEvent* event)
{
    // Commits while the connection is still open, before the base class handles the close.
    TCON_DB::COMMIT(CON_DB_CON.get(), true);
    Tfwingen2::closeEvent(event);
}
