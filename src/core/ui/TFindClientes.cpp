/*
 * Searches customers again at each change of the typed text and copies the rows found into a
 * four-column model. The radio buttons decide whether the text is matched against the name or the
 * RFC. A double click, the button or Enter in the grid all end in choose, which reads the key from
 * column 0 of the current row and accepts the dialog.
 */
#include "core/ui/TFindClientes.h"
#include "core/base/TCON_DB.h"
#include "core/data/tclientes.h"
#include "core/ui/TFWidgetFunctions.h"
#include "platform/ui/UiMessages.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TFindClientes::TFindClientes(TCON_DB& conn, QWidget* parent) : QDialog(parent), conn_(conn)
{
    setWindowTitle("BUSQUEDA DE CLIENTES");
    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    RBNOMBRE = new QRadioButton("NOMBRE");
    RBRFC = new QRadioButton("RFC");
    RBNOMBRE->setChecked(true);
    kinds->addWidget(RBNOMBRE);
    kinds->addWidget(RBRFC);
    layout->addLayout(kinds);
    EDNOMBRE = new QLineEdit;
    layout->addWidget(EDNOMBRE);
    rows_ = new QStandardItemModel(0, 4, this);
    rows_->setHorizontalHeaderLabels({"CVE", "CLIENTE", "TELEFONO", "ALIAS"});
    DBG = new QTableView;
    DBG->setModel(rows_);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->horizontalHeader()->setStretchLastSection(true);
    DBG->installEventFilter(this);
    layout->addWidget(DBG);
    BSELECCIONAR = new QPushButton("SELECCIONAR");
    // A push button in a dialog is auto-default, so Enter in the search box would press it instead
    // of only moving to the grid.
    BSELECCIONAR->setAutoDefault(false);
    layout->addWidget(BSELECCIONAR);

    TFWidgetFunctions::SET_UPPER_CASE(EDNOMBRE);
    connect(EDNOMBRE, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui::guarded(this, [&] { buscar(text); }); });
    // The two buttons exclude each other, so RBRFC toggles on a change either way and one
    // connection is enough.
    connect(RBRFC, &QRadioButton::toggled, this, [this] { ui::guarded(this, [this] { buscar(EDNOMBRE->text()); }); });
    connect(EDNOMBRE, &QLineEdit::returnPressed, DBG, qOverload<>(&QWidget::setFocus));
    connect(DBG, &QTableView::doubleClicked, this, &TFindClientes::choose);
    connect(BSELECCIONAR, &QPushButton::clicked, this, &TFindClientes::choose);
}

void TFindClientes::buscar(const QString& text)
{
    // Blank text runs no query and leaves the earlier rows in the grid.
    if (text.trimmed().isEmpty())
        return;
    rows_->setRowCount(0);
    const TListMapString found =
        RBRFC->isChecked() ? tclientes::FIND_BY_RFC(conn_, text) : tclientes::FIND_BY_NAME(conn_, text);
    for (const TMapString& customer : found) {
        QList<QStandardItem*> row;
        for (const char* column : {"CLAVE", "NOMBRE", "TELEFONO", "ALIAS_CLIENTE"})
            row << new QStandardItem(customer.value(column).trimmed());
        rows_->appendRow(row);
    }
    // A current row lets Enter or the button choose the first customer at once.
    if (rows_->rowCount() > 0)
        DBG->setCurrentIndex(rows_->index(0, 0));
}

void TFindClientes::choose()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    CLAVE_SEL = rows_->item(current.row(), 0)->text().toInt();
    accept();
}

bool TFindClientes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
