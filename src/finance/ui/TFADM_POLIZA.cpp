#include "finance/ui/TFADM_POLIZA.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "finance/data/tPolGral.h"
#include "platform/ui/UiMessages.h"
#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QStringList kLineFields = {"TIPO_GASTOS", "ID_POLIZA",  "CTRL",  "ID_CTA_MAYOR", "ID_CTA_AUX",
                                 "DESC_DET",    "REFERENCIA", "CARGO", "ABONO"};
constexpr int kSubAccountColumn = 4;
}  // namespace

TFADM_POLIZA::TFADM_POLIZA(QWidget* parent, const QString& formName) : Tfwingen2(parent)
{
    tipoGastos_ = TCONST_POLIZA::GET_ID_TIPO_GASTOS(formName);
    setWindowTitle(tipoGastos_ == GASTOS_EGRESOS ? "ADM POLIZA EGRESOS" : "ADM POLIZA INGRESOS");
    conn_ = TDMod::current().newConnection();
    capture_ = std::make_unique<JournalCapture>(tipoGastos_, *conn_);

    EDNUM_POL = new QLineEdit;
    EDNUM_POL->setMaximumWidth(120);
    DTFECHAMOV = new QDateTimeEdit(QDateTime::currentDateTime());
    DTFECHAMOV->setDisplayFormat("dd/MM/yyyy HH:mm");
    DTFECHAMOV->setCalendarPopup(true);
    BBFINF = new QPushButton("BUSCAR");
    BBSABVE = new QPushButton("GUARDAR");
    BBCANCEL = new QPushButton("CANCELAR");
    STTOTAL = new QLabel;
    STTOTAL->setMinimumWidth(120);
    STTOTAL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("NUM. POLIZA"));
    top->addWidget(EDNUM_POL);
    top->addWidget(DTFECHAMOV);
    top->addWidget(BBFINF);
    top->addWidget(BBSABVE);
    top->addWidget(BBCANCEL);
    top->addStretch();
    top->addWidget(new QLabel("$"));
    top->addWidget(STTOTAL);

    IBQDetPol = new EditGridModel(this);
    IBQDetPol->setConnection(conn_.get());
    IBQDetPol->setCommitEachWrite(false);
    IBQDetPol->setSource({tPolGral::LINES_SQL, "POLIZA_DET", {"CTRL", "ID_POLIZA", "TIPO_GASTOS"}, kLineFields});
    const QHash<QString, QString> captions{
        {"TIPO_GASTOS", "LIBRO"},          {"ID_POLIZA", "NUM. POLIZA"},  {"CTRL", "RENGLON"},
        {"ID_CTA_MAYOR", "CUENTA DE MAYOR"}, {"ID_CTA_AUX", "SUBCUENTA"},   {"DESC_DET", "CONCEPTO"},
        {"REFERENCIA", "REFERENCIA DEL MOVIMIENTO"}, {"CARGO", "CARGOS"},  {"ABONO", "ABONOS"},
        {"DESC_CTA_AUX", "NOMBRE DE LA SUBCUENTA"}};
    QList<EditGridColumn> columns;
    for (const QString& field : kLineFields + QStringList{"DESC_CTA_AUX"})
        columns.append({field, captions.value(field), {}, {}, field == "CARGO" ? "###,###.00" : QString()});
    IBQDetPol->setColumns(columns);
    IBQDetPol->bindParam("VTIPO_GASTOS", tipoGastos_);
    IBQDetPol->onNewRecord = [this](EditGridModel&) { IBQDetPolAfterInsert(); };
    IBQDetPol->beforePost = [this](EditGridModel& rows) {
        capture_->checkLine(rows.text("ID_CTA_MAYOR"), rows.text("ID_CTA_AUX"));
    };

    PANDET = new QWidget;
    auto* lines = new QVBoxLayout(PANDET);
    lines->setContentsMargins(0, 0, 0, 0);
    DBNAV =
        new DbNavigator(IBQDetPol, DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Post | DbNavigator::Cancel);
    DBNAV->setAfterAction([this](DbNavigator::Button which) {
        if (which == DbNavigator::Post || which == DbNavigator::Delete)
            onEntry([this] { linesChanged(); });
    });
    DBGDET = new QTableView;
    DBGDET->setModel(IBQDetPol);
    DBGDET->verticalHeader()->hide();
    DBGDET->installEventFilter(this);
    lines->addWidget(DBNAV);
    lines->addWidget(DBGDET, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PANDET, 1);
    layout->addStretch();  // keeps the row of controls at the top while the lines are hidden

    connect(IBQDetPol, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(IBQDetPol, &EditGridModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && DBGDET->currentIndex().row() != row)
            DBGDET->setCurrentIndex(IBQDetPol->index(row, qMax(0, DBGDET->currentIndex().column())));
    });
    connect(DBGDET->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { IBQDetPol->setCurrentRow(i.row()); }); });
    // Enter in the sub-account's cell ends its editor before the grid sees the key.
    connect(DBGDET->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache && inSubAccountColumn()
                    && capture_->state() == JournalCapture::State::Capturing)
                    onEntry([this] { linesChanged(); });
            });
    connect(IBQDetPol, &EditGridModel::stateChanged, this, [this] { enableSave(); });
    connect(BBFINF, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBFINFClick(); }); });
    connect(BBSABVE, &QPushButton::clicked, this, [this] { onEntry([this] { BBSABVEClick(); }); });
    connect(BBCANCEL, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBCANCELClick(); }); });

    INCIALIZAR_DATOS();
}

TFADM_POLIZA::~TFADM_POLIZA() = default;

QSize TFADM_POLIZA::sizeHint() const
{
    const int width = 980;
    if (!PANDET || !PANDET->isHidden() || !layout())
        return {width, 560};
    return {width, layout()->minimumSize().height()};
}

void TFADM_POLIZA::fitWindow()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame) {
        resize(sizeHint());
        return;
    }
    frame->adjustSize();
    if (QWidget* area = frame->parentWidget()) {
        frame->resize(frame->size().boundedTo(area->size()));
        frame->move(qBound(0, frame->x(), area->width() - frame->width()),
                    qBound(0, frame->y(), area->height() - frame->height()));
    }
}

void TFADM_POLIZA::INCIALIZAR_DATOS()
{
    IBQDetPol->close();
    PANDET->hide();
    DBNAV->setEnabled(false);
    EDNUM_POL->setReadOnly(false);
    EDNUM_POL->clear();
    DTFECHAMOV->setEnabled(true);
    BBFINF->setEnabled(true);
    BBSABVE->setEnabled(false);
    STTOTAL->clear();
    fitWindow();
}

void TFADM_POLIZA::showState(bool capturing)
{
    PANDET->show();
    DBNAV->setEnabled(capturing);
    EDNUM_POL->setReadOnly(true);
    DTFECHAMOV->setEnabled(false);
    BBFINF->setEnabled(false);
    DBGDET->setEditTriggers(capturing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
    fitWindow();
}

void TFADM_POLIZA::STATE_MODIFY() { showState(false); }

void TFADM_POLIZA::STATE_INSERT() { showState(true); }

void TFADM_POLIZA::BBFINFClick()
{
    const JournalCapture::State state = capture_->open(EDNUM_POL->text(), DTFECHAMOV->dateTime());
    EDNUM_POL->setText(QString::number(capture_->folio()));
    if (state == JournalCapture::State::Viewing)
        STATE_MODIFY();
    else
        STATE_INSERT();
    DTFECHAMOV->setDateTime(capture_->date());
    IBQDetPol->bindParam("VPOL", capture_->folio());
    IBQDetPol->open();
    DBGDET->resizeColumnsToContents();  // every caption reads whole
    linesChanged();
}

void TFADM_POLIZA::UPDATE_DET_POLIZA()
{
    if (!IBQDetPol->isActive())
        return;
    const int row = IBQDetPol->currentRow();
    IBQDetPol->post();
    IBQDetPol->refresh();
    if (row >= 0 && row < IBQDetPol->recordCount())
        IBQDetPol->setCurrentRow(row);
    STTOTAL->setText(formatFloat("###,###,###.00", capture_->total()));
}

void TFADM_POLIZA::onEntry(const std::function<void()>& work)
{
    ui::guarded(this, [&] {
        try {
            work();
        } catch (const WorkLost&) {
            INCIALIZAR_DATOS();  // the entry the grid shows is gone with the server
            throw;
        }
    });
}

void TFADM_POLIZA::linesChanged()
{
    UPDATE_DET_POLIZA();
    enableSave();
}

void TFADM_POLIZA::enableSave()
{
    BBSABVE->setEnabled(capture_->state() == JournalCapture::State::Capturing && IBQDetPol->isActive()
                        && !IBQDetPol->isEditing() && IBQDetPol->recordCount() > 0);
}

void TFADM_POLIZA::IBQDetPolAfterInsert()
{
    IBQDetPol->setValue("TIPO_GASTOS", tipoGastos_);
    IBQDetPol->setValue("ID_POLIZA", capture_->folio());
    IBQDetPol->setValue("CTRL", capture_->nextLine());
}

void TFADM_POLIZA::BBSABVEClick()
{
    UPDATE_DET_POLIZA();
    capture_->save();
    INCIALIZAR_DATOS();
}

void TFADM_POLIZA::BBCANCELClick()
{
    if (capture_->state() == JournalCapture::State::Capturing
        && !ui::confirm("Estas seguro de cancelar, se perderan datos no guardados?", this))
        return;
    capture_->cancel();
    INCIALIZAR_DATOS();
}

bool TFADM_POLIZA::inSubAccountColumn() const { return DBGDET->currentIndex().column() == kSubAccountColumn; }

bool TFADM_POLIZA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGDET && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && inSubAccountColumn()
            && capture_->state() == JournalCapture::State::Capturing) {
            onEntry([this] { linesChanged(); });
            return true;
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

void TFADM_POLIZA::closeEvent(QCloseEvent* event)
{
    IBQDetPol->close();
    ui::guarded(this, [this] {
        if (!conn_->DB_)
            return;
        TCON_DB::ROLLBACK(conn_.get());
        TCON_DB::CLOSE_CONN(conn_.get());
    });
    Tfwingen2::closeEvent(event);
}
