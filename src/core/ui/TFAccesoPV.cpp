/*
 * Runs a modal unlock dialog and registers it with TDMod as the way to release a locked point of
 * sale. The hook sets the connection before the seed, because deriving the expected code from the
 * seed reads that connection. After that, each change in the code box is compared with the
 * expected number, and a match accepts the dialog without a button. Any other result becomes an
 * AppError for the caller.
 */
#include "core/ui/TFAccesoPV.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "platform/base/ProgramEnd.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

TFAccesoPV::TFAccesoPV(QWidget* parent) : QDialog(parent)
{
    setObjectName("TFAccesoPV");
    setWindowTitle("ACCESO PUNTO DE VENTA");
    // With CustomizeWindowHint, only the listed decorations appear, so the title bar carries no
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(this);
    lfechahora = new QLabel(this);
    lfechahora->setObjectName("lfechahora");
    lsemilla = new QLabel(this);
    lsemilla->setObjectName("lsemilla");
    QFont big = font();
    big.setPointSize(28);
    big.setBold(true);
    lsemilla->setFont(big);
    lsemilla->setAlignment(Qt::AlignCenter);
    edcodigo = new QLineEdit(this);
    edcodigo->setObjectName("edcodigo");
    edcodigo->setFont(big);
    auto* salir = new QPushButton("SALIR", this);
    salir->setObjectName("Button1");
    // Auto-default buttons in a QDialog answer Enter; switched off, Enter in the code box cannot
    // press SALIR and end the program.
    salir->setAutoDefault(false);
    layout->addWidget(lfechahora);
    layout->addWidget(lsemilla);
    layout->addWidget(edcodigo);
    layout->addWidget(salir);
    connect(edcodigo, &QLineEdit::textChanged, this, &TFAccesoPV::validar);
    connect(salir, &QPushButton::clicked, this, &TFAccesoPV::Button1Click);
}

void TFAccesoPV::setSemilla(int vsemilla)
{
    semilla_ = vsemilla;
    lsemilla->setText(QString::number(vsemilla));
    // Dereferences CONDBT, so setDB must already have been called.
    codigoAut_ = TUTILS_DB::getCodeFromSeed(QString(), vsemilla, *CONDBT);
}

void TFAccesoPV::setFechahota(const QString& vfechhr) { lfechahora->setText(vfechhr); }

void TFAccesoPV::validar()
{
    bool ok = false;
    double typed = edcodigo->text().trimmed().toDouble(&ok);
    if (!ok)
        typed = 0;
    // Compares doubles within a tolerance. With 1234 expected, "123" differs by 1111 and the
    // dialog stays; typing the 4 brings the difference to 0 and closes it.
    if (std::fabs(typed - codigoAut_) < 0.000000001)
        accept();
}

void TFAccesoPV::Button1Click()
{
    program::end(0);
    reject();  // reached only where ending the program is intercepted
}

void installPointOfSaleLock()
{
    TDMod::setPointOfSaleUnlock([](TCON_DB& conn, int seed) {
        TFAccesoPV screen;
        screen.setDB(&conn);
        screen.setSemilla(seed);
        screen.setFechahota(TUTILS_DB::FECHAHORA("FECHAHORA", conn));
        if (screen.exec() != QDialog::Accepted)
            throw AppError(
                "Acceso denegado al punto de venta");  // reached only where ending the program is intercepted
    });
}
