#include "inventory/ui/TGENINVXMES.h"
#include "core/rules/TDMod.h"
#include "inventory/rules/MonthClose.h"
#include "platform/ui/UiMessages.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

TGENINVXMES::TGENINVXMES(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("GENERAR INVENTARIO X MES");
    EDANIO = new QLineEdit("2014");
    CBMES = new QComboBox;
    CBMES->addItems({"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE",
                     "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"});
    // No month is proposed: until the user picks one, the index handed to validar is -1.
    CBMES->setCurrentIndex(-1);
    CHBINI_INV = new QCheckBox("INI INV");
    BPROCESAR = new QPushButton("PROCESAR");
    BTODOS = new QPushButton("TODOS LOS AÑOS");
    PB = new QProgressBar;
    STREG = new QLabel;
    STPROD = new QLabel;

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("AÑO"), 0, 0);
    layout->addWidget(EDANIO, 0, 1);
    layout->addWidget(new QLabel("MES"), 1, 0);
    layout->addWidget(CBMES, 1, 1);
    layout->addWidget(CHBINI_INV, 2, 1);
    layout->addWidget(BPROCESAR, 3, 0);
    layout->addWidget(BTODOS, 3, 1);
    layout->addWidget(PB, 4, 0, 1, 2);
    layout->addWidget(STREG, 5, 0);
    layout->addWidget(STPROD, 5, 1);
    layout->setRowStretch(6, 1);

    connect(BPROCESAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PROCESAR(); }); });
    connect(BTODOS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { TODOS(); }); });
}

void TGENINVXMES::PROCESAR()
{
    // An empty text means that the input is accepted; any other is shown and nothing is processed.
    const QString fault = MonthClose::validar(EDANIO->text(), CBMES->currentIndex());
    if (!fault.isEmpty())
        return ui::error(fault, this);
    const TDMod& dm = TDMod::current();
    MonthClose closer({dm.DBZUVA.databaseName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1),
                       dm.ALMACEN.GET_ALM()});
    const QStringList errors =
        closer.procesar(EDANIO->text(), CBMES->currentIndex(), CHBINI_INV->isChecked(),
                        [this](int position, int total, const QString& clave) {
                            // The maximum goes first, because a progress bar ignores a value
                            // outside its range.
                            PB->setMaximum(total);
                            PB->setValue(position);
                            STREG->setText(QString::number(position) + "/" + QString::number(total));
                            STPROD->setText(clave);
                            // The closing runs in the window's own thread, so the form repaints
                            // only here. User input is left out, which keeps a click from starting
                            // a second closing inside this one.
                            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                        });
    for (const QString& error : errors)
        ui::error(error, this);
}

// The combo is the argument: PROCESAR reads the month from it. Months go from January to December,
// and an exception ends the loop with the later ones not processed.
void TGENINVXMES::TODOS()
{
    for (int month = 0; month < CBMES->count(); ++month) {
        CBMES->setCurrentIndex(month);
        PROCESAR();
    }
}
