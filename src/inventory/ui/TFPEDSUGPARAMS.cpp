/*
 * Lets the user tick entries of a classification catalogue and keeps the ticked keys as one
 * comma-separated string. cargar() fills the list, buscar() refills it from the database, and
 * aceptar() collects the ticks. Row i of the list must stay entry i of LIST_D_LINEA, because the
 * rows themselves carry no key.
 */
#include "inventory/ui/TFPEDSUGPARAMS.h"
#include "core/data/TCATALOGOSDAO.h"
#include "platform/ui/UiMessages.h"
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

TFPEDSUGPARAMS::TFPEDSUGPARAMS(TCON_DB& CONDB, QWidget* parent) : QDialog(parent), CONDB_(CONDB)
{
    setWindowTitle("FPEDSUGPARAMS");
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* search = new QHBoxLayout;
    EdDescripcion = new QLineEdit;
    EdDescripcion->setPlaceholderText("Descripción");
    SpeedButton2 = new QPushButton("BUSCAR");
    search->addWidget(EdDescripcion);
    search->addWidget(SpeedButton2);
    pageLayout->addLayout(search);
    CLBLINEA = new QListWidget;
    // Entries run down and wrap into columns 190 pixels wide, laid out again when the dialog is
    // resized.
    CLBLINEA->setFlow(QListView::TopToBottom);
    CLBLINEA->setWrapping(true);
    CLBLINEA->setResizeMode(QListView::Adjust);
    CLBLINEA->setGridSize(QSize(190, 22));
    pageLayout->addWidget(CLBLINEA);
    pages->addTab(page, "LINEA");
    layout->addWidget(pages);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    SpeedButton1 = new QPushButton("ACEPTAR");
    bottom->addWidget(SpeedButton1);
    layout->addLayout(bottom);
    resize(620, 420);

    // textEdited fires for typing only, so setting the text from code starts no search.
    connect(EdDescripcion, &QLineEdit::textEdited, this, [this] { ui::guarded(this, [this] { buscar(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { buscar(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { aceptar(); });
}

// Ticks the entries whose key is in seleccion. Blanks and empty parts are dropped: "3, 7,,12"
// ticks 3, 7 and 12, and a key not in the list is ignored. LIST_CVE must be as long as LIST_DATO,
// as both are read with the same index.
void TFPEDSUGPARAMS::cargar(const TLIST_DATOS_CVE& lineas, const QString& seleccion)
{
    LIST_D_LINEA = lineas;
    QSet<QString> ticked;
    for (const QString& id : seleccion.split(',', Qt::SkipEmptyParts))
        ticked.insert(id.trimmed());
    CLBLINEA->clear();
    for (qsizetype i = 0; i < LIST_D_LINEA.LIST_DATO.size(); ++i) {
        auto* item = new QListWidgetItem(LIST_D_LINEA.LIST_DATO.at(i).trimmed(), CLBLINEA);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(LIST_D_LINEA.LIST_CVE.at(i).trimmed()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Fewer than two characters load the whole catalogue: "a" lists everything, "ab" searches by
// description. The empty selection means that earlier ticks do not survive a search.
void TFPEDSUGPARAMS::buscar()
{
    TCATALOGOSDAO catalogos(CONDB_);
    const QString text = EdDescripcion->text().trimmed();
    cargar(text.size() < 2 ? catalogos.GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION",
                                                    "DESC_CLASIFICACION")
                           : catalogos.GET_CATALOGO_BY_DESCRIPCION(text, "ID_CLASIFICACION", "DESC_CLASIFICACION",
                                                                   "CLASIFICACION", "DESC_CLASIFICACION"),
           QString());
}

// Ticked rows 0 and 2 with keys "A1" and "C3" give "A1,C3"; no ticks give an empty string. The
// result is stored before accept() closes the dialog, so it is ready when the caller resumes.
void TFPEDSUGPARAMS::aceptar()
{
    QStringList ids;
    for (int i = 0; i < CLBLINEA->count(); ++i)
        if (CLBLINEA->item(i)->checkState() == Qt::Checked)
            ids << LIST_D_LINEA.LIST_CVE.at(i).trimmed();
    seleccion_ = ids.join(',');
    accept();
}
