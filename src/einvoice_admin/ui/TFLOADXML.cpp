/*
 * Loads a CFDI's XML into a text box and stores it through one of two routes: PROCESAR inserts it
 * with the utilities of the chosen version, and ADD_CFDI hands it to TVENTASERVICES to add a sale.
 * Both read the box rather than the file, take the document type from CBTD, and commit on the
 * screen's single connection.
 */
#include "einvoice_admin/ui/TFLOADXML.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/rules/TVENTASERVICES.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TFLOADXML::TFLOADXML(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FLOADXML");
    setProperty("formClass", "TFLOADXML");
    CONN_DB = TDMod::current().newConnection();

    Button1 = new QPushButton("Cargar XML");
    CBTD = new QComboBox;
    // The position is what gets passed on, not the text: FACTURA is 0, NC is 1 and PAGO is 2, so
    // reordering the items would change the type stored.
    CBTD->addItems({"FACTURA", "NC", "PAGO"});
    CBTD->setCurrentIndex(0);
    BTNADDVENTA = new QPushButton("ADD CFDI");
    BBPROCESAR = new QToolButton;
    BBPROCESAR->setText("PROCESAR");
    // Disabled until CARGAR has read a folio and total from some XML.
    BBPROCESAR->setEnabled(false);
    LEFACTURA = new QLineEdit;
    LEIMPORTE = new QLineEdit;
    for (QLineEdit* edit : {LEFACTURA, LEIMPORTE})
        edit->setReadOnly(true);
    auto* version = new QGroupBox("VERSION");
    RB40 = new QRadioButton("4.0");
    RB33 = new QRadioButton("3.3");
    RB40->setChecked(true);
    auto* versions = new QHBoxLayout(version);
    versions->addWidget(RB40);
    versions->addWidget(RB33);
    RichEdit1 = new QPlainTextEdit;
    RichEdit1->setReadOnly(true);

    auto* top = new QHBoxLayout;
    top->addWidget(Button1);
    top->addWidget(CBTD);
    top->addWidget(BTNADDVENTA);
    top->addWidget(BBPROCESAR);
    auto* fields = new QFormLayout;
    fields->addRow("FACTURA", LEFACTURA);
    fields->addRow("IMPORTE", LEIMPORTE);
    top->addLayout(fields);
    top->addWidget(version);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(RichEdit1);
    resize(900, 600);

    connect(Button1, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            CARGAR(QFileDialog::getOpenFileName(this, QString(), QString(), "XML (*.xml *.XML)"));
        });
    });
    connect(BBPROCESAR, &QToolButton::clicked, this, [this] { PROCESAR(); });
    connect(BTNADDVENTA, &QPushButton::clicked, this, [this] { ADD_CFDI(); });
}

TFLOADXML::~TFLOADXML() = default;

bool TFLOADXML::version40() const { return RB40->isChecked(); }

// Reads folio and total for the version selected at that moment. An empty name, as when the file
// dialog is cancelled, skips the file and reads the text already in the box. An exception from the
// reading leaves the button and both fields as they were.
void TFLOADXML::CARGAR(const QString& fileName)
{
    if (!fileName.isEmpty()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError("No se puede abrir el archivo " + fileName);
        RichEdit1->setPlainText(QString::fromUtf8(file.readAll()));
    }
    QString folio, importe;
    if (version40())
        TUTILERIAS_CFDI_4_0::getFolioYTotal4_0(RichEdit1->toPlainText(), folio, importe);
    else
        TUTILERIAS_CFDI_3_3::getFolioYTotal3_3(RichEdit1->toPlainText(), folio, importe);
    BBPROCESAR->setEnabled(true);
    LEFACTURA->setText(folio);
    LEIMPORTE->setText(importe);
}

// Inserts the XML and commits, or rolls back and shows the error. The resulting message replaces
// the XML in the box, so the file must be loaded again before another run.
void TFLOADXML::PROCESAR()
{
    try {
        const TMapString& ps = TDMod::current().PARAMS;
        const QString xml = RichEdit1->toPlainText();
        const QString message =
            version40() ? TUTILERIAS_CFDI_4_0::LOAD_INSERT_XML_FROM_FILE(ps, *CONN_DB, xml, CBTD->currentIndex())
                        : TUTILERIAS_CFDI_3_3::LOAD_INSERT_XML_FROM_FILE(ps, *CONN_DB, xml, CBTD->currentIndex());
        RichEdit1->setPlainText(message);
        TCON_DB::COMMIT(CONN_DB.get(), false);
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(CONN_DB.get());
        ui::error(e, this);
    }
}

// The box is cleared only after the sale was added; if that throws, the XML stays there and the
// commit is not reached.
void TFLOADXML::ADD_CFDI()
{
    ui::guarded(this, [this] {
        TVENTASERVICES::ADD_VENTA_FROM_XML(TDMod::current().PARAMS, *CONN_DB, RichEdit1->toPlainText(),
                                           CBTD->currentIndex());
        RichEdit1->clear();
        TCON_DB::COMMIT(CONN_DB.get(), false);
    });
}

// Commits what is still open on the connection before the base class handles the close.
void TFLOADXML::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { TCON_DB::COMMIT(CONN_DB.get(), true); });
    Tfwingen2::closeEvent(event);
}
