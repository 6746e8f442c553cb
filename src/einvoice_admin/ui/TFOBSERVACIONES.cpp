/*
 * Asks for the reason of a cancellation and keeps the answer for the caller. Return looks the
 * typed key up in the SAT catalog, or opens the catalog picker when the key is empty, and the key
 * decides whether the replacing UUID can be typed. "ACEPTAR" copies the boxes into solicitud_ and
 * sets accepted_, which callers read once the dialog has closed. Closing it in any way also gives
 * up the catalog connection, so a dialog serves for one showing.
 */
#include "einvoice_admin/ui/TFOBSERVACIONES.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "platform/ui/UiMessages.h"
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kCatalogo[] = "c_MotivosCancelacion";
const QString kSustitucion = "01";

}  // namespace

TFOBSERVACIONES::TFOBSERVACIONES(const QString& observaciones, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("FOBSERVACIONES");
    const TDMod& run = TDMod::current();
    CON_SAT = std::make_unique<TCON_DB>(TMANAGER_LIST::FIND_IN_LIST(run.PARAMS, "DB_SAT", true),
                                        run.DBZUVA.params.value(0), run.DBZUVA.params.value(1));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ED_Motivo = new QLineEdit;
    ED_DESC_Motivo = new QLineEdit;
    ED_DESC_Motivo->setReadOnly(true);
    EDUUID = new QLineEdit;
    EDUUID->setEnabled(false);
    MemoCANCEL = new QPlainTextEdit(observaciones);
    form->addRow("MOTIVO", ED_Motivo);
    form->addRow("", ED_DESC_Motivo);
    form->addRow("FOLIO UUID", EDUUID);
    layout->addLayout(form);
    layout->addWidget(new QLabel("MOTIVOS DE LA CANCELACION"));
    layout->addWidget(MemoCANCEL, 1);
    BBCLOSE = new QPushButton("ACEPTAR");
    layout->addWidget(BBCLOSE);
    // Return in the UUID box goes through the same filter, so it too looks up the key in
    // ED_Motivo.
    for (QLineEdit* box : {ED_Motivo, EDUUID})
        box->installEventFilter(this);
    connect(ED_Motivo, &QLineEdit::editingFinished, this, [this] { ENABLE_UUID(); });
    connect(BBCLOSE, &QPushButton::clicked, this, [this] { BBCLOSEClick(); });
    resize(560, 380);
}

TFOBSERVACIONES::~TFOBSERVACIONES() = default;

void TFOBSERVACIONES::colour(QLineEdit* box, const QColor& text, const QColor& back)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, back);
    box->setPalette(p);
}

bool TFOBSERVACIONES::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        ui::guarded(this, [this] {
            if (ED_Motivo->text().trimmed().isEmpty())
                LOADYSET_DATA(kCatalogo, {});
            else
                LOAD_CATALOGOS(kCatalogo, ED_Motivo->text().trimmed());
        });
        MemoCANCEL->setFocus();
        // The event is consumed here. Passed on, Return would reach the dialog, which presses its
        // auto-default button, "ACEPTAR", and would close it before the user had finished.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFOBSERVACIONES::LOADYSET_DATA(const QString& catalogo, const QString& filtro)
{
    const std::optional<TFPARAM_SAT::Choice> chosen = TFPARAM_SAT::pick(this, catalogo, filtro);
    if (!chosen)
        return;
    ED_Motivo->setText(chosen->id);
    ED_DESC_Motivo->setText(chosen->desc);
    ENABLE_UUID();
}

void TFOBSERVACIONES::LOAD_CATALOGOS(const QString& catalogo, const QString& clave)
{
    // The not-found text is set before the search, so it stands both when the key is missing and
    // when the query throws; a match overwrites text and colour.
    ED_DESC_Motivo->setText(kNO_ENCONTRADO);
    colour(ED_DESC_Motivo, Qt::red, palette().color(QPalette::Base));
    const std::optional<TPROD_SATBEAN> found = TCATALOGOS_SAT::getDatafromID(catalogo, clave, {}, *CON_SAT);
    if (!found)
        return;
    ED_DESC_Motivo->setText(found->DESC_CAT_SAT);
    colour(ED_DESC_Motivo, QColor(0, 0, 128), palette().color(QPalette::Base));
}

// Only "01", ignoring surrounding blanks, opens the UUID box and moves the focus there; "02" or an
// empty key disables it and greys its background.
void TFOBSERVACIONES::ENABLE_UUID()
{
    const bool substitution = ED_Motivo->text().trimmed() == kSustitucion;
    EDUUID->setEnabled(substitution);
    if (substitution) {
        colour(EDUUID, palette().color(QPalette::Text), QColor(250, 249, 216));
        EDUUID->setFocus();
    } else {
        colour(EDUUID, palette().color(QPalette::Text), QColor(128, 128, 128));
    }
}

void TFOBSERVACIONES::BBCLOSEClick()
{
    // The answer is stored before accept(), since that ends exec() and the caller reads it right
    // after.
    solicitud_.observaciones = MemoCANCEL->toPlainText();
    solicitud_.motivo = ED_Motivo->text().toUpper();
    solicitud_.uuidSustituye = EDUUID->text().toUpper();
    accepted_ = true;
    accept();
}

// accept() and reject() both pass through done(), which makes it the one place to close the
// connection. The reset makes a second call skip the block, and a failure to close must not stop
// the dialog from closing.
void TFOBSERVACIONES::done(int result)
{
    if (CON_SAT) {
        try {
            TCON_DB::CLOSE_CONN(CON_SAT.get());
        } catch (...) {
            // It only read the catalogs.
        }
        CON_SAT.reset();
    }
    QDialog::done(result);
}
