/*
 * Loads the next folio of three counters over a connection of the window's own and writes one back
 * when its button is pressed. Caption, box, button and counter share one index from 0 to 2, so the
 * captions must stay in the order of FolioCounters::Counter.
 */
#include "core/ui/TFUTILERIAS.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFUTILERIAS::TFUTILERIAS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FUTILERIAS");
    conn_ = TDMod::current().newConnection();
    auto* layout = new QGridLayout(this);
    auto* heading = new QLabel("MOVIMIENTOS DE FOLIOS");
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading, 0, 0, 1, 3);
    const char* captions[] = {"FACTURAS SERIE 1", "TICKETS", "FACTURAS SERIE 2"};
    for (int c = 0; c < 3; ++c) {
        const auto counter = FolioCounters::Counter(c);
        boxes_[c] = new QLineEdit;
        boxes_[c]->setText(QString::number(FolioCounters::next(*conn_, counter)));
        saves_[c] = new QPushButton("GUARDAR");
        layout->addWidget(new QLabel(captions[c]), c + 1, 0);
        layout->addWidget(boxes_[c], c + 1, 1);
        layout->addWidget(saves_[c], c + 1, 2);
        // The counter is captured by value because the loop variable no longer exists when a click
        // arrives.
        connect(saves_[c], &QPushButton::clicked, this,
                [this, counter] { ui::guarded(this, [&] { GUARDAR(counter); }); });
    }
    layout->setRowStretch(4, 1);
    TCON_DB::COMMIT(conn_.get(), false);
}

TFUTILERIAS::~TFUTILERIAS() = default;

void TFUTILERIAS::GUARDAR(FolioCounters::Counter counter)
{
    // When the conversion raises, setNext is not reached and the counter keeps the folio it had.
    const int folio = sysfmt::toIntOrRaise(boxes_[counter]->text().trimmed());
    FolioCounters::setNext(*conn_, counter, folio);
}

void TFUTILERIAS::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
