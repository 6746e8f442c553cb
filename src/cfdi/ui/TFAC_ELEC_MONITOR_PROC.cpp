/*
 * Shows the modal window that drives one CfdiProcessRun and displays its progress. The dialog
 * passes itself to the run both as report printer and as view, so the run calls back into it for
 * lines, step pictures, buttons, messages and printing. SET_PROC_cFDI must come before exec():
 * showing the window triggers Timer1Timer, which starts the run once, and later ticks close the
 * window when auto-close is set. The run works on the interface thread, so the callbacks that show
 * progress repaint at once.
 */
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "cfdi/rules/TMAIL.h"
#include "cfdi/ui/TFMAIL.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// Lets the CFDI builder move a progress bar without knowing about widgets. It only borrows the
// bar, which the dialog owns.
class TFAC_ELEC_MONITOR_PROC::Progress : public TCFDIProgress {
public:
    explicit Progress(QProgressBar* bar) : bar_(bar) {}
    int Max() const override { return bar_->maximum(); }
    void SetPosition(int position) override
    {
        bar_->setValue(position);
        // The event loop is not running during the work, so without this the bar would stay still
        // until the end.
        bar_->repaint();
    }

private:
    QProgressBar* bar_;
};

namespace {

TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

QLabel* stepPicture(const QString& caption)
{
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(90);
    // Starts greyed out; setImageEnabled lights it up.
    label->setEnabled(false);
    return label;
}

}  // namespace

TFAC_ELEC_MONITOR_PROC::TFAC_ELEC_MONITOR_PROC(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("MONITOR PROCESOS");
    // The widgets are created without a parent; placing them in this dialog's grid makes the
    // dialog their owner.
    PB = new QProgressBar;
    PB->setOrientation(Qt::Vertical);
    PB->setTextVisible(false);
    PBGENYTIM = new QProgressBar;
    PBGENYTIM->setRange(0, 100);
    RichEdresult = new QTextEdit;
    RichEdresult->setReadOnly(true);
    SB1 = new QPushButton("ENVIAR CORREO");
    SB2 = new QPushButton("ABRIR CARPETA");
    SB3 = new QPushButton("IMPRIMIR");
    Image1 = stepPicture("TIMBRADO");
    Image2 = stepPicture("ARCHIVOS");
    Image3 = stepPicture("CORREO");
    imgCode = new QLabel;
    imgCode->setFixedSize(140, 140);
    imgCode->setAlignment(Qt::AlignCenter);
    for (QPushButton* button : {SB1, SB2, SB3}) {
        // Otherwise Enter in the dialog could press one of these buttons.
        button->setAutoDefault(false);
        // The click handlers use run_ unchecked, so the buttons must stay disabled until
        // SET_PROC_cFDI has created it; the run enables them through setButtonEnabled.
        button->setEnabled(false);
    }

    auto* pictures = new QHBoxLayout;
    for (QLabel* image : {Image1, Image2, Image3})
        pictures->addWidget(image);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {SB1, SB2, SB3})
        buttons->addWidget(button);
    auto* grid = new QGridLayout(this);
    grid->addWidget(PB, 0, 0, 4, 1);
    grid->addLayout(pictures, 0, 1);
    grid->addWidget(imgCode, 0, 2, 2, 1);
    grid->addWidget(PBGENYTIM, 1, 1);
    grid->addWidget(RichEdresult, 2, 1, 1, 2);
    grid->addLayout(buttons, 3, 1, 1, 2);
    resize(620, 400);

    progress_ = std::make_unique<Progress>(PBGENYTIM);
    // Enters no layout, so it needs the dialog as explicit parent to be deleted with it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFAC_ELEC_MONITOR_PROC::Timer1Timer);
    connect(SB1, &QPushButton::clicked, this, [this] { ui::guarded(this, [&] { run_->sendFilesByMail(true); }); });
    connect(SB2, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(run_->cfdiFolder())); });
    connect(SB3, &QPushButton::clicked, this, [this] { run_->printAgain(); });
    Timer1->start();
}

// Defined here, where Progress is a complete type, as deleting it through a unique_ptr requires.
TFAC_ELEC_MONITOR_PROC::~TFAC_ELEC_MONITOR_PROC() = default;

void TFAC_ELEC_MONITOR_PROC::SET_PROC_cFDI(TCON_DB& VCON, int VCIA, int VTD, int VFOL, int VCLI, int VFOL_SAL,
                                           const QString& VSERIE, const std::optional<TMapString>& PROC_CFDI)
{
    TDMod& dm = dataModule();
    // The one dialog serves as both interfaces; it owns run_, so it outlives the references passed
    // here.
    CfdiReports& reports = *this;
    CfdiProcessView& view = *this;
    run_ =
        std::make_unique<CfdiProcessRun>(VCON, dm.PARAMS, dm.LOGIN, dm.ALMACEN.valm, reports, view, &dm.COMPLEMENTOS);
    run_->SET_PROC_cFDI({VCIA, VTD, VFOL, VCLI, VFOL_SAL, VSERIE, PROC_CFDI});
}

void TFAC_ELEC_MONITOR_PROC::Timer1Timer()
{
    // Both the first show and the timer lead here, and INICIO lets only the first call with a run
    // in place start it. It is cleared before INI_VAR because a message or mail dialog opened by
    // the run has its own event loop, in which ticks arrive again.
    if (INICIO && run_) {
        INICIO = false;
        // Copied only now because callers may set the legend after SET_PROC_cFDI, as
        // CfdiMonitorDialog does.
        run_->leyendapagare = leyendapagare;
        ui::guarded(this, [&] { run_->INI_VAR(); });
        // Set only after the run has returned, so a tick during one of its dialogs cannot close
        // the window. Closing is left to a later tick.
        closeWindowNow = true;
        return;
    }
    if (autoCloseWindow && closeWindowNow)
        accept();
}

void TFAC_ELEC_MONITOR_PROC::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The run starts once the window is painted, not a timer tick later: it never sits blank.
    QTimer::singleShot(0, this, [this] {
        repaint();
        Timer1Timer();
    });
}

void TFAC_ELEC_MONITOR_PROC::clearLines() { RichEdresult->clear(); }

void TFAC_ELEC_MONITOR_PROC::addLine(const QString& text, bool red)
{
    RichEdresult->setTextColor(red ? Qt::red : Qt::blue);
    RichEdresult->append(text);
    RichEdresult->repaint();  // the run holds the event loop: each outcome shows as it ends
}

void TFAC_ELEC_MONITOR_PROC::replaceLines(const QStringList& lines)
{
    RichEdresult->setTextColor(Qt::blue);
    RichEdresult->setPlainText(lines.join('\n'));
}

void TFAC_ELEC_MONITOR_PROC::setStepMaximum(int maximum)
{
    PB->setRange(0, maximum);
    // setRange keeps a value that still fits, so the bar is set back to zero explicitly.
    PB->setValue(0);
}

// Stays at the maximum when more steps are reported than announced: 3 of 3 remains 3.
void TFAC_ELEC_MONITOR_PROC::advanceStep() { PB->setValue(std::min(PB->value() + 1, PB->maximum())); }

void TFAC_ELEC_MONITOR_PROC::setButtonEnabled(int button, bool enabled)
{
    QPushButton* buttons[] = {SB1, SB2, SB3};
    // Buttons are numbered from 1: mail, folder, print. Any other number would index outside the
    // array.
    buttons[button - 1]->setEnabled(enabled);
}

void TFAC_ELEC_MONITOR_PROC::setImageEnabled(int image, bool enabled)
{
    QLabel* images[] = {Image1, Image2, Image3};
    // Also numbered from 1 to 3: stamping, files, mail.
    images[image - 1]->setEnabled(enabled);
}

QString TFAC_ELEC_MONITOR_PROC::failureText(const std::exception& failure) { return ui::failureText(failure, this); }

void TFAC_ELEC_MONITOR_PROC::showError(const QString& text) { ui::error(text, this); }

void TFAC_ELEC_MONITOR_PROC::showInfo(const QString& text) { ui::info(text, this); }

void TFAC_ELEC_MONITOR_PROC::showMailDialog(const std::shared_ptr<TMAIL>& mail)
{
    TFMAIL dialog(mail, this);
    dialog.exec();
}

TCFDIProgress& TFAC_ELEC_MONITOR_PROC::builderProgress() { return *progress_; }

QString TFAC_ELEC_MONITOR_PROC::CHOOSE_SIMPLE_REPORT(const QString& NAME_REPORT, qint16 PRINT_, TDATA_GEN& DATOS)
{
    // The code is shown before the report is produced, scaled to fit the 140 by 140 label. The
    // pixmap is a copy, so the label does not depend on DATOS afterwards; without an image the
    // label keeps what it had.
    if (DATOS.BITMAP_QR)
        imgCode->setPixmap(QPixmap::fromImage(*DATOS.BITMAP_QR).scaled(imgCode->size(), Qt::KeepAspectRatio));
    return TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(NAME_REPORT, PRINT_, DATOS);
}
