/*
 * Shows one sale document's lines and builds, edits, stores and deletes the addenda made from
 * them. The setters must give company, type, series and folio before find_venta, which loads
 * VENTA, ADENDA_BEAN and the grid through the screen's own connection. Processing turns the grid
 * as typed plus VENTA into text in RICHRESULT, and saving stores that text as it stands, edited or
 * not. ADENDA_BEAN holds the stored record, if there is one, and deletion depends on it.
 */
#include "cfdi/ui/TFADENDA.h"
#include "cfdi/data/TADENDADAO.h"
#include "cfdi/rules/TADENDA_.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/SaleLoader.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TFADENDA::TFADENDA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("ADENDAS");
    vconn = TDMod::current().newConnection();

    STFOLIO = new QLabel;
    STSERIE = new QLabel;
    STORDCOMPRA = new QLabel;
    auto* head = new QGridLayout;
    head->addWidget(new QLabel("FOLIO"), 0, 0);
    head->addWidget(STFOLIO, 0, 1);
    head->addWidget(new QLabel("SERIE"), 0, 2);
    head->addWidget(STSERIE, 0, 3);
    head->addWidget(new QLabel("OR. COMPRA"), 0, 4);
    head->addWidget(STORDCOMPRA, 0, 5);
    head->setColumnStretch(6, 1);

    SG_DET = new QTableWidget(0, TADENDA_::kCOLUMNAS.size());
    SG_DET->setHorizontalHeaderLabels(TADENDA_::kCOLUMNAS);
    SG_DET->horizontalHeader()->setStretchLastSection(true);
    SG_DET->verticalHeader()->hide();
    SG_DET->setColumnWidth(3, 260);
    RICHRESULT = new QPlainTextEdit;
    // Disabled blocks typing only: loading and processing still write here, and CHBEDIT opens it
    // to the user.
    RICHRESULT->setEnabled(false);
    BBPROC = new QPushButton("PROCESAR");
    BBSAVE = new QPushButton("GUARDAR");
    BitBtn1 = new QPushButton("ELIMINAR");
    CHBEDIT = new QCheckBox("EDITAR");
    auto* buttons = new QHBoxLayout;
    // The list type is spelled out because the buttons and the check box are different pointer
    // types, from which no common one is deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{BBPROC, BBSAVE, BitBtn1, CHBEDIT})
        buttons->addWidget(w);
    buttons->addStretch();

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(SG_DET, 1);
    pageLayout->addLayout(buttons);
    pageLayout->addWidget(RICHRESULT, 1);
    auto* tabs = new QTabWidget;
    tabs->addTab(page, "ADENDA ZF");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(tabs, 1);
    resize(900, 620);

    connect(BBPROC, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBPROCClick(); }); });
    connect(BBSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBSAVEClick(); }); });
    // Not wrapped in ui::guarded like the other two, since BitBtn1Click catches its own
    // exceptions.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CHBEDIT, &QCheckBox::toggled, RICHRESULT, &QWidget::setEnabled);
    // textChanged also fires for setPlainText, so loading or processing an addenda enables GUARDAR
    // just as typing does.
    connect(RICHRESULT, &QPlainTextEdit::textChanged, this, [this] { BBSAVE->setEnabled(true); });
}

// The commit runs in the destructor body, while vconn still owns the connection; members are
// destroyed after it.
TFADENDA::~TFADENDA() { TCON_DB::COMMIT(vconn.get(), true); }

void TFADENDA::find_venta()
{
    VENTA = SaleLoader::LOAD_VENTA(serie, folio, tipodoc, cia, *vconn);
    TADENDABEAN keys;
    keys.TIPO_CFDI = qint16(tipodoc);
    keys.FOLIO_CFDI = folio;
    keys.SERIE_CFDI = serie;
    ADENDA_BEAN = TADENDADAO::GET_ADENDA(keys, *vconn);
    if (ADENDA_BEAN)
        RICHRESULT->setPlainText(ADENDA_BEAN->ADENDA_XML);
    STFOLIO->setText(QString::number(folio));
    STSERIE->setText(serie);
    STORDCOMPRA->setText(VENTA.VENTAG.VORDENCOMPRA);
    const QList<QStringList> lines = TADENDA_::gridRows(VENTA);
    SG_DET->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < lines[r].size(); ++c) {
            // The table takes ownership of the cell, and setItem deletes one left there by an
            // earlier load.
            auto* cell = new QTableWidgetItem(lines[r][c]);
            // Only the buyer's position and purchase-order numbers are typed.
            if (c > 1)
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            SG_DET->setItem(r, c, cell);
        }
}

// A cell without an item becomes an empty string, so every row has columnCount() texts and the
// column positions hold.
QList<QStringList> TFADENDA::rows() const
{
    QList<QStringList> out;
    for (int r = 0; r < SG_DET->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < SG_DET->columnCount(); ++c)
            row << (SG_DET->item(r, c) ? SG_DET->item(r, c)->text() : QString());
        out << row;
    }
    return out;
}

void TFADENDA::BBPROCClick()
{
    // Cleared first, so that if the build throws, the editor is left empty instead of showing the
    // previous result beside the error.
    RICHRESULT->clear();
    RICHRESULT->setPlainText(TADENDA_::GET_ADENDA_ZF(rows(), VENTA, *vconn));
}

void TFADENDA::BBSAVEClick()
{
    // Starts from the loaded record to keep the fields this screen does not set; the keys and text
    // are then overwritten.
    TADENDABEAN bean = ADENDA_BEAN.value_or(TADENDABEAN());
    bean.TIPO_CFDI = qint16(tipodoc);
    bean.FOLIO_CFDI = folio;
    bean.SERIE_CFDI = serie;
    bean.ID_ADENDA = TADENDA_::kID_ADENDA;
    bean.ADENDA_XML = RICHRESULT->toPlainText();
    TADENDA_::save(bean, *vconn);
    // Reached only when the save did not throw: after a failure the old record is kept and GUARDAR
    // stays enabled for another try.
    ADENDA_BEAN = bean;
    BBSAVE->setEnabled(false);
}

void TFADENDA::BitBtn1Click()
{
    try {
        // Having nothing stored takes the same path as a failed delete, so both show the same
        // message.
        if (!ADENDA_BEAN)
            throw AppError(kERROR_ELIMINAR);
        inTransaction(*vconn, false, [this] { TADENDADAO::DELETE_ADENDA(*ADENDA_BEAN, *vconn); });
        // Forgotten only once the delete has gone through; the text stays in the editor.
        ADENDA_BEAN.reset();
    } catch (const std::exception&) {
        ui::error(kERROR_ELIMINAR, this);
    }
}
