#include "sync/ui/TFPROCESOS_WEB.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "platform/ui/UiMessages.h"
#include "sync/rules/ManualSync.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* tile(QStyle::StandardPixmap picture, QWidget* owner)
{
    auto* button = new QToolButton;
    button->setIcon(owner->style()->standardIcon(picture));
    button->setIconSize(QSize(64, 64));
    button->setFixedSize(120, 96);
    button->setAutoRaise(true);
    return button;
}

QLabel* captionStrip(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFixedSize(120, 36);
    label->setStyleSheet("background-color: #000080; color: white; font-weight: bold; padding: 2px;");
    return label;
}

}  // namespace

TFPROCESOS_WEB::TFPROCESOS_WEB(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("PROCESOS WEB");
    setProperty("formClass", "TFPROCESOS_WEB");
    VCONN = TDMod::current().newConnection();

    SpeedButton1 = tile(QStyle::SP_FileDialogDetailedView, this);
    SpeedButton3 = tile(QStyle::SP_FileDialogContentsView, this);
    SpeedButton2 = tile(QStyle::SP_DialogApplyButton, this);
    SpeedButton4 = tile(QStyle::SP_ArrowDown, this);
    SpeedButton5 = tile(QStyle::SP_ArrowRight, this);
    SpeedButton7 = tile(QStyle::SP_FileDialogNewFolder, this);
    SpeedButton6 = tile(QStyle::SP_FileDialogInfoView, this);
    CHKBF = new QCheckBox("FORZAR");
    EdFolTrxCompra = new QLineEdit;
    EDFOLTRXINI = new QLineEdit;
    for (QLineEdit* edit : {EdFolTrxCompra, EDFOLTRXINI})
        edit->setFixedWidth(120);

    struct Tile {
        QToolButton* button;
        const char* caption;
        QList<QWidget*> extras;
    };
    const QList<Tile> tiles{{SpeedButton1, "CATALOGOS", {}},
                            {SpeedButton3, "INVENTARIO", {}},
                            {SpeedButton2, "VENTAS", {}},
                            {SpeedButton4, "COMPRAS", {CHKBF, EdFolTrxCompra}},
                            {SpeedButton5, "TRASPASOS", {EDFOLTRXINI}},
                            {SpeedButton7, "PEDIDOS SUGERIDOS", {}},
                            {SpeedButton6, "SISTEMA", {}}};
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    for (const Tile& t : tiles) {
        auto* column = new QVBoxLayout;
        column->addWidget(t.button);
        column->addWidget(captionStrip(t.caption));
        for (QWidget* extra : t.extras)
            column->addWidget(extra);
        column->addStretch();
        row->addLayout(column);
    }
    row->addStretch();

    RichEdit1 = new QPlainTextEdit;
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(panel);
    splitter->addWidget(RichEdit1);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(960, 600);

    // Each click runs its area on the screen's connection; an error is shown and stops it.
    auto area = [this](std::function<void(ManualSync&)> work) {
        return [this, work] {
            TDMod& dm = TDMod::current();
            ManualSync sync(*VCONN, dm.PARAMS, dm.ALMACEN.GET_ALM(),
                            [this](const QStringList& lines, bool replace) { showLines(lines, replace); });
            ui::guarded(this, [&] { work(sync); });
        };
    };
    connect(SpeedButton1, &QToolButton::clicked, this, area([](ManualSync& s) { s.CATALOGOS(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, area([](ManualSync& s) { s.INVENTARIO(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, area([](ManualSync& s) { s.VENTAS(); }));
    connect(SpeedButton4, &QToolButton::clicked, this,
            area([this](ManualSync& s) { s.COMPRAS(CHKBF->isChecked()); }));
    connect(SpeedButton5, &QToolButton::clicked, this, area([this](ManualSync& s) {
                s.TRASPASOS(EDFOLTRXINI->text());
                if (TFMAIN* main = TFMAIN::instance())
                    main->CHECK_BUTTON_TRAS_VERIFY();
            }));
    connect(SpeedButton6, &QToolButton::clicked, this, area([](ManualSync& s) { s.SISTEMA(); }));
}

TFPROCESOS_WEB::~TFPROCESOS_WEB() = default;

void TFPROCESOS_WEB::showLines(const QStringList& lines, bool replace)
{
    if (replace)
        RichEdit1->clear();
    for (const QString& line : lines)
        RichEdit1->appendPlainText(line);
}

void TFPROCESOS_WEB::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { TCON_DB::COMMIT(VCONN.get(), true); });
    Tfwingen2::closeEvent(event);
}
