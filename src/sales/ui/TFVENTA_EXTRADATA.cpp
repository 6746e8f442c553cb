#include "sales/ui/TFVENTA_EXTRADATA.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TFindClientes.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxRemarks = 500;

QGroupBox* panel(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(content);
    return box;
}

}  // namespace

TFVENTA_EXTRADATA::TFVENTA_EXTRADATA(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("DATOS EXTRA VENTA");
    // Sale mode: the values must be saved, the dialog has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);

    CBTIPOENTREGA = new QComboBox;
    CBTIPOENTREGA->addItems({"ENTREGA EN SUCURSAL", "ENTREGA A DOMICILIO"});
    CBTIPOENTREGA->setCurrentIndex(0);
    PANENTREGA = panel("ENTREGA", CBTIPOENTREGA);
    layout->addWidget(PANENTREGA);

    PANFACTURA = new QGroupBox("FACTURACION PENDIENTE");
    auto* invoicing = new QVBoxLayout(PANFACTURA);
    CHBAPARTARFAC = new QCheckBox("HABILITAR SI REQUIERE FACTURA");
    auto* customer = new QHBoxLayout;
    CBCLI = new QComboBox;
    CBCLI->setEnabled(false);
    CBCLI->setMinimumWidth(300);
    SBFINDCLI = new QToolButton;
    SBFINDCLI->setText("...");
    customer->addWidget(CBCLI, 1);
    customer->addWidget(SBFINDCLI);
    invoicing->addWidget(CHBAPARTARFAC);
    invoicing->addLayout(customer);
    layout->addWidget(PANFACTURA);

    CBSEGMENTOS = new QComboBox;
    PANSEGMENTOS = panel("SEGMENTOS", CBSEGMENTOS);
    layout->addWidget(PANSEGMENTOS);
    RE_OBSERV_INT = new QPlainTextEdit;
    RE_OBSERV_INT->setMaximumHeight(90);
    PANOBSERV = panel("OBSERVACIONES INTERNAS", RE_OBSERV_INT);
    layout->addWidget(PANOBSERV);
    CBTIPOVENTA = new QComboBox;
    PANTIPOVENTA = panel("TIPO VENTA", CBTIPOVENTA);
    layout->addWidget(PANTIPOVENTA);

    SBSAVE = new QPushButton("GUARDAR");
    SBSAVE->setAutoDefault(false);
    layout->addWidget(SBSAVE);
    setMinimumWidth(420);

    connect(CHBAPARTARFAC, &QCheckBox::toggled, this, [this](bool on) {
        CBCLI->setEnabled(on);
        if (on && CBCLI->currentIndex() < 0 && CBCLI->count() > 0)
            CBCLI->setCurrentIndex(0);
    });
    connect(RE_OBSERV_INT, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = RE_OBSERV_INT->toPlainText();
        if (text.size() > kMaxRemarks)
            RE_OBSERV_INT->setPlainText(text.left(kMaxRemarks));
    });
    connect(SBFINDCLI, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { buscarCliente(); }); });
    connect(SBSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { guardar(); }); });
}

void TFVENTA_EXTRADATA::setSegmentos(const TLIST_DATOS_CVE& segments)
{
    segments_ = segments;
    CBSEGMENTOS->clear();
    CBSEGMENTOS->addItems(segments.LIST_DATO);
    CBSEGMENTOS->setCurrentIndex(-1);
}

void TFVENTA_EXTRADATA::setModoVenta(const TLIST_DATOS_CVE& modes)
{
    modes_ = modes;
    CBTIPOVENTA->clear();
    CBTIPOVENTA->addItems(modes.LIST_DATO);
    CBTIPOVENTA->setCurrentIndex(modes.LIST_DATO.size() > 1 ? 1 : -1);
}

void TFVENTA_EXTRADATA::setDataIni(int folSal, int cliente, TCON_DB& conn, int tipoDoc)
{
    conn_ = &conn;
    bean_ = TVENTAEXTRADATAIMP::newBean(folSal);
    saleCustomer_ = cliente;
    PANFACTURA->setEnabled(tipoDoc != 0);

    customers_ = TVENTAEXTRADATAIMP::invoiceCustomers(cliente, conn);
    CBCLI->clear();
    CBCLI->addItems(customers_.LIST_DATO);
    CBCLI->setCurrentIndex(-1);

    const std::optional<TVENTAEXTRADATABEAN> stored = TVENTAEXTRADATAIMP::getDataBean(1, folSal, conn);
    if (!stored)
        return;
    RE_OBSERV_INT->setPlainText(stored->OBS_INT);
    bean_.OBS_INT = stored->OBS_INT;
    CBTIPOENTREGA->setCurrentIndex(stored->TIPO_ENTREGA);
    bean_.TIPO_ENTREGA = stored->TIPO_ENTREGA;
    CHBAPARTARFAC->setChecked(stored->BAN_FACTURA == "1");
    bean_.BAN_FACTURA = stored->BAN_FACTURA;
    if (stored->ID_CLIENTE_FACTURA >= 0) {
        // A customer no longer allowed stays unselected.
        CBCLI->setCurrentIndex(customers_.LIST_CVE.indexOf(QString::number(stored->ID_CLIENTE_FACTURA)));
        bean_.ID_CLIENTE_FACTURA = stored->ID_CLIENTE_FACTURA;
    }
}

void TFVENTA_EXTRADATA::showData(int mode)
{
    const bool invoicingOnly = mode == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{PANENTREGA, PANSEGMENTOS, PANOBSERV, PANTIPOVENTA})
        w->setVisible(!invoicingOnly);
    if (invoicingOnly) {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        adjustSize();
    }
}

void TFVENTA_EXTRADATA::setDataTicketOnBean(const QString& serie, int folio, int tipoDoc)
{
    bean_.serie = serie;
    bean_.folio = folio;
    bean_.tipoDoc = tipoDoc;
}

void TFVENTA_EXTRADATA::buscarCliente()
{
    if (!conn_)
        return;
    TFindClientes search(*conn_, this);
    search.exec();
    if (search.CLAVE_SEL <= 0)
        return;
    const int index = customers_.LIST_CVE.indexOf(QString::number(search.CLAVE_SEL));
    if (index < 0)
        throw AppError("CLIENTE NO ENCONTRADO ...");
    CBCLI->setCurrentIndex(index);
}

void TFVENTA_EXTRADATA::guardar()
{
    if (typeMov_ == 0 && CBTIPOVENTA->currentIndex() < 0)
        throw AppError("TIPO VENTA...");
    TVENTAEXTRADATABEAN bean = bean_;
    bean.TIPO_ENTREGA = qint16(CBTIPOENTREGA->currentIndex());
    // With the invoicing panel off (an invoice) nothing is left pending, whatever was stored.
    if (CHBAPARTARFAC->isEnabled() && CHBAPARTARFAC->isChecked()) {
        bean.BAN_FACTURA = "1";
        bean.ID_CLIENTE_FACTURA =
            TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCLI, "CLIENTE", customers_).toInt();
    } else {
        bean.BAN_FACTURA = "0";
    }
    if (typeMov_ == 1) {
        if (!conn_)
            throw AppError("DATOS EXTRA SIN CONEXION A LA BASE DE DATOS");
        TVENTAEXTRADATAIMP::insertUpdateOnlyFac(*conn_, bean);
        bean_ = bean;
        accept();
        return;
    }
    bean.modeVenta =
        qint16(TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBTIPOVENTA, "MODOVENTA", modes_).toInt());
    bean.ID_SEGMENTO =
        TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBSEGMENTOS, "SEGMENTO", segments_).toInt();
    bean.OBS_INT = RE_OBSERV_INT->toPlainText();
    bean_ = bean;
    handed_ = bean;
    accept();
}

void TFVENTA_EXTRADATA::reject()
{
    // In sale mode the values must be saved; the invoicing-only mode closes without them.
    if (typeMov_ == 1)
        QDialog::reject();
}
