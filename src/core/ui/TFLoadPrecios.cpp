/*
 * Reads a price file into memory, applies it to the database and leaves the commit to the user's
 * last answer. CARGAR_DATOS fills the price list that PROCESAR later applies, and the list on
 * screen is a text copy of it, which EXPORTAR writes out. PROCESAR and EJECUTAR_PROCESO share one
 * connection, opened with the screen and closed with it, so each ends its work there with a commit
 * or, in PROCESAR, a rollback.
 */
#include "core/ui/TFLoadPrecios.h"
#include "core/base/TCON_DB.h"
#include "core/rules/PriceListLoad.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFLoadPrecios::TFLoadPrecios(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CARGAR PRECIOS");
    conn_ = TDMod::current().newConnection();

    auto* layout = new QVBoxLayout(this);
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel("TIPO"));
    TIPO = new QComboBox;
    TIPO->addItems({"V1", "V2"});
    file->addWidget(TIPO);
    BCARGAR = new QPushButton("Cargar Archivo");
    file->addWidget(BCARGAR);
    LARCHIVO = new QLabel;
    file->addWidget(LARCHIVO, 1);
    layout->addLayout(file);

    PAGES = new QTabWidget;
    LPRECIOS = new QListWidget;
    LLOG = new QListWidget;
    LERRORES = new QListWidget;
    PAGES->addTab(LPRECIOS, "PRECIOS");
    PAGES->addTab(LLOG, "LOG");
    PAGES->addTab(LERRORES, "ERRORES");
    layout->addWidget(PAGES, 1);

    PROGRESO = new QProgressBar;
    layout->addWidget(PROGRESO);
    auto* actions = new QHBoxLayout;
    BPROCESAR = new QPushButton("Procesar");
    BPROCESAR->setEnabled(false);
    BEXPORTAR = new QPushButton("EXPORTAR");
    actions->addWidget(BPROCESAR);
    actions->addWidget(BEXPORTAR);
    actions->addStretch();
    layout->addLayout(actions);

    auto* line = new QGroupBox("PRECIOS POR LINEA");
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->addWidget(new QLabel("LINEA"));
    EDLINEA = new QLineEdit;
    lineLayout->addWidget(EDLINEA);
    BEJECUTAR = new QPushButton("EJECUTAR PROCESO");
    lineLayout->addWidget(BEJECUTAR);
    lineLayout->addStretch();
    layout->addWidget(line);

    connect(BCARGAR, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            // Cleared before the dialog opens, so cancelling leaves the log empty while the prices
            // already loaded stay ready to process.
            LLOG->clear();
            const QString chosen = QFileDialog::getOpenFileName(this, "Cargar Archivo");
            if (!chosen.isEmpty())
                CARGAR_DATOS(chosen);
        });
    });
    connect(BPROCESAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PROCESAR(); }); });
    connect(BEXPORTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EXPORTAR(); }); });
    connect(BEJECUTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EJECUTAR_PROCESO(); }); });
    resize(760, 560);
}

TFLoadPrecios::~TFLoadPrecios() = default;

void TFLoadPrecios::CARGAR_DATOS(const QString& file)
{
    QStringList rejected;
    // The whole file is read before the screen changes: if the reader throws, the earlier prices,
    // file name and button state remain.
    const QList<TpventaBEAN> read = PriceListLoad::read(file, TIPO->currentText(), rejected);
    LARCHIVO->setText(file);
    prices_ = read;
    LLOG->clear();
    LLOG->addItems(rejected);
    LPRECIOS->clear();
    for (const TpventaBEAN& price : prices_)
        LPRECIOS->addItem(PriceListLoad::listLine(price));
    BPROCESAR->setEnabled(!prices_.isEmpty());
}

void TFLoadPrecios::PROCESAR()
{
    if (!ui::confirm("Estas seguro de continuar con el proceso?", this))
        return;
    LERRORES->clear();
    QStringList errors;
    try {
        errors = PriceListLoad::apply(*conn_, prices_, [this](int done, int last) {
            // The maximum is set first because QProgressBar ignores a value outside its range:
            // with the default top of 100, a value of 150 would be dropped.
            PROGRESO->setMaximum(last);
            PROGRESO->setValue(done);
        });
    } catch (...) {
        // Prices applied before the exception are undone at once. Left pending on the shared
        // connection, they would be committed by the next EJECUTAR_PROCESO.
        TCON_DB::ROLLBACK(conn_.get());
        throw;
    }
    LERRORES->addItems(errors);
    if (!errors.isEmpty())
        PAGES->setCurrentWidget(LERRORES);
    // Asked even when some prices failed. The errors tab is already in front by then, so the user
    // can weigh the failures before keeping the rest.
    if (ui::confirm("Proceso terminado, estas seguro de confirmar los cambios?", this))
        TCON_DB::COMMIT(conn_.get(), false);
    else
        TCON_DB::ROLLBACK(conn_.get());
}

QString TFLoadPrecios::EXPORTAR()
{
    QStringList lines;
    // The lines come from the list widget, not from the prices in memory, so the export matches
    // what is shown, in the same order.
    for (int i = 0; i < LPRECIOS->count(); ++i)
        lines << LPRECIOS->item(i)->text();
    return PriceListLoad::exportLines(lines, TDMod::current().PATH_APP);
}

void TFLoadPrecios::EJECUTAR_PROCESO()
{
    PriceListLoad::runLinePrices(*conn_, EDLINEA->text());
    TCON_DB::COMMIT(conn_.get(), false);
    ui::info("PROCESO TERMINADO ...", this);
}

void TFLoadPrecios::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        // The rollback needs the connection still open, so it comes before the close.
        TCON_DB::ROLLBACK(conn_.get());
        TCON_DB::CLOSE_CONN(conn_.get());
    });
    Tfwingen2::closeEvent(event);
}
