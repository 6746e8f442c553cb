/*
 * Edits the company record in boxes bound to one EditGridModel, with two pictures stored as
 * columns of the same row. Enter in some code boxes either opens a SAT picker or completes the
 * description of a typed key. A picture takes two steps: choosing a file only previews it and
 * remembers its path, and saving reads the file into the row and posts it. Closing posts and
 * commits what is pending, and the window stays open while the row is still in edit.
 */
#include "core/ui/TFEMPRESA.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column list handed to the model with the table and its key. It holds the column of every box on
// the form and both picture columns, so keep it in step when a box is added.
const QStringList kWritten = {
    "CALLE",     "CBB",         "CIA",         "CODPOS",      "COLONIA",   "ESTADO",         "ID_REG_FISCAL_SAT",
    "IDCOLONIA", "IDESTADO",    "IDLOCALIDAD", "IDMUNICIPIO", "LOCALIDAD", "LOGO_CIA",       "MAIL1",
    "MUNICIPIO", "NO_EXTERIOR", "NO_INTERIOR", "NOM_SYS",     "NOMBRE",    "REGIMEN_FISCAL", "TELEFONOS"};

// A null value and bytes that cannot be decoded both give a null image, which showImage turns into
// an empty label.
QImage imageOf(const QVariant& value)
{
    QImage image;
    if (!value.isNull())
        image.loadFromData(value.toByteArray());  // a bitmap or a JPEG
    return image;
}

// Fits the picture inside the label without distorting it: in a 220 x 120 label, a 440 x 120
// picture is drawn at 220 x 60.
void showImage(QLabel* label, const QImage& image)
{
    if (image.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio)));
}

}  // namespace

TFEMPRESA::TFEMPRESA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FEMPRESA");
    TDMod& dm = TDMod::current();
    CONDB_C = dm.newConnection();
    const QString satName = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true);
    // The catalog connection takes its database name from DB_SAT and its other two arguments from
    // the parameters of DBZUVA.
    VCON_SAT = std::make_unique<TCON_DB>(satName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));

    rows_ = new EditGridModel(this);
    rows_->setConnection(CONDB_C.get());
    rows_->setSource({"select * from EMPRESA order by CIA", "EMPRESA", {"CIA"}, kWritten});
    binder_ = new FieldBinder(rows_, this);

    auto* layout = new QVBoxLayout(this);
    // Only editing, saving and cancelling are offered, so the navigator gives no way to add or
    // delete a company.
    NAV = new DbNavigator(rows_, DbNavigator::Edit | DbNavigator::Post | DbNavigator::Cancel, this);
    layout->addWidget(NAV);

    auto* form = new QGridLayout;
    int row = 0;
    // Adds one labelled row of bound boxes and advances the shared row counter. Code boxes get
    // stretch 0 and the others 1, so in the ESTADO row the description takes the spare width and
    // IDESTADO stays narrow.
    const auto line = [&](const QString& label, const QStringList& fields) {
        form->addWidget(new QLabel(label), row, 0);
        auto* boxes = new QHBoxLayout;
        for (const QString& f : fields)
            boxes->addWidget(addEdit(f), f.startsWith("ID") || f == "CODPOS" || f.startsWith("NO_") ? 0 : 1);
        form->addLayout(boxes, row++, 1);
    };
    line("NOMBRE", {"NOMBRE"});
    line("ID_REG_FISCAL_SAT", {"ID_REG_FISCAL_SAT", "REGIMEN_FISCAL"});
    line("TELEFONOS", {"TELEFONOS"});
    line("MAIL1", {"MAIL1"});
    line("ESTADO", {"IDESTADO", "ESTADO"});
    line("MUNICIPIO O DELEGACION", {"IDMUNICIPIO", "MUNICIPIO"});
    line("COLONIA", {"IDCOLONIA", "COLONIA"});
    line("LOCALIDAD /CIUDAD O POBLACION", {"LOCALIDAD", "IDLOCALIDAD"});
    line("CALLE", {"CALLE"});
    form->addWidget(new QLabel("NO_EXTERIOR"), row, 0);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(addEdit("NO_EXTERIOR"));
    numbers->addWidget(new QLabel("NO INT."));
    numbers->addWidget(addEdit("NO_INTERIOR"));
    numbers->addWidget(new QLabel("CODPOS"));
    numbers->addWidget(addEdit("CODPOS"));
    form->addLayout(numbers, row++, 1);
    // Looks the boxes up in edits_, so it must come after the rows above have created them.
    for (const char* code : {"ID_REG_FISCAL_SAT", "IDESTADO", "IDMUNICIPIO", "IDCOLONIA", "IDLOCALIDAD"})
        edits_.value(code)->setMaximumWidth(70);
    layout->addLayout(form);

    auto* pictures = new QHBoxLayout;
    // Builds one picture frame with its two buttons. The label is passed by reference so that LOGO
    // or MARCA itself is set, while choose and save are copied into the click handlers, because
    // they are still needed after the constructor has returned.
    const auto picture = [&](const QString& title, QLabel*& label, const QString& filter,
                             const std::function<void(const QString&)>& choose, const std::function<void()>& save) {
        auto* box = new QGroupBox(title);
        auto* boxLayout = new QVBoxLayout(box);
        label = new QLabel;
        // The fixed size is also the one showImage scales to, so a picture cannot stretch the
        // window.
        label->setFixedSize(220, 120);
        label->setFrameShape(QFrame::Box);
        label->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(label);
        auto* buttons = new QHBoxLayout;
        auto* find = new QPushButton("BUSCAR ...");
        auto* store = new QPushButton("GUARDAR");
        buttons->addWidget(find);
        buttons->addWidget(store);
        boxLayout->addLayout(buttons);
        connect(find, &QPushButton::clicked, this, [this, filter, choose] {
            const QString file = QFileDialog::getOpenFileName(this, {}, {}, filter);
            // The file dialog returns an empty name when cancelled; the present preview and path
            // are then kept.
            if (!file.isEmpty())
                ui::guarded(this, [&] { choose(file); });
        });
        connect(store, &QPushButton::clicked, this, [this, save] { ui::guarded(this, save); });
        pictures->addWidget(box);
    };
    const QString images = "Imagenes (*.bmp *.BMP *.jpg *.JPG *.jpeg)";
    picture(
        "LOGO DE LA EMPRESA", LOGO, images, [this](const QString& f) { chooseLogo(f); }, [this] { saveLogo(); });
    picture(
        "MARCA DE AGUA EN COTIZACION", MARCA, images, [this](const QString& f) { chooseWatermark(f); },
        [this] { saveWatermark(); });
    pictures->addStretch();
    layout->addLayout(pictures);
    layout->addStretch();

    connect(rows_, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(rows_, &EditGridModel::currentRowChanged, this, [this] { showPictures(); });
    // Limited to the two picture columns so that a change in a text field does not decode both
    // images again.
    connect(rows_, &EditGridModel::fieldChanged, this, [this](const QString& field) {
        if (field == "LOGO_CIA" || field == "CBB")
            showPictures();
    });
    // Opened after the boxes, picture labels and connections exist, because showPictures draws on
    // LOGO and MARCA.
    rows_->open();
    resize(820, 600);
}

TFEMPRESA::~TFEMPRESA() = default;

// Creates a box, binds it to its column and records it in edits_ under the column name. Four of
// the code boxes also react to Enter; IDLOCALIDAD does not, so its key is typed by hand.
QLineEdit* TFEMPRESA::addEdit(const QString& field)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(field);
    binder_->bind(edit, field);
    edits_.insert(field, edit);
    if (field == "ID_REG_FISCAL_SAT" || field == "IDESTADO" || field == "IDMUNICIPIO" || field == "IDCOLONIA")
        connect(edit, &QLineEdit::returnPressed, this, [this, field] { ui::guarded(this, [&] { lookup(field); }); });
    return edit;
}

// Does nothing without a current company. The tax regime always opens the picker, even over an
// existing key, while the locations go through lookupLocation, which first looks at what was
// typed. Municipalities are filtered by the state key and colonies by the postal code.
void TFEMPRESA::lookup(const QString& field)
{
    if (rows_->currentRow() < 0)
        return;
    if (field == "ID_REG_FISCAL_SAT") {
        const auto choice = TFPARAM_SAT::pick(this, "c_RegimenFiscal");
        if (!choice)
            return;
        rows_->setValue("ID_REG_FISCAL_SAT", choice->id);
        rows_->setValue("REGIMEN_FISCAL", choice->desc);
    } else if (field == "IDESTADO") {
        lookupLocation("Estado", "c_Estado", "IDESTADO", "ESTADO", {});
    } else if (field == "IDMUNICIPIO") {
        lookupLocation("Municipio", "c_Municipio", "IDMUNICIPIO", "MUNICIPIO", "IDESTADO");
    } else if (field == "IDCOLONIA") {
        lookupLocation("Colonia", "c_Colonia", "IDCOLONIA", "COLONIA", "CODPOS");
    }
}

// Works in two ways. With the code box empty, it opens the picker and stores both key and
// description. With "039" typed in IDMUNICIPIO and "JAL" in IDESTADO, it keeps the key and looks
// up only the description, within that state, for MUNICIPIO.
void TFEMPRESA::lookupLocation(const QString& key, const QString& catalog, const QString& code, const QString& desc,
                               const QString& filterField)
{
    // Puts the row in edit first, so that the values set below belong to an edit that can be
    // posted or cancelled.
    if (!rows_->isEditing())
        rows_->edit();
    const QString filter = filterField.isEmpty() ? QString() : rows_->text(filterField);
    const QString typed = rows_->text(code);
    if (typed.isEmpty()) {
        if (const auto choice = TFPARAM_SAT::pick(this, catalog, filter)) {
            rows_->setValue(code, choice->id);
            rows_->setValue(desc, choice->desc);
        }
        return;
    }
    const auto found = TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(key, typed, *VCON_SAT, filter);
    // A key that is not found writes a null description, so the text of an earlier key does not
    // remain beside it.
    rows_->setValue(desc, found && !found->DESC_CAT_SAT.isEmpty() ? QVariant(found->DESC_CAT_SAT) : QVariant());
}

// Only the preview changes here; the row keeps its stored logo until saveLogo. A file that is not
// a readable image empties the preview.
void TFEMPRESA::chooseLogo(const QString& file)
{
    logoFile_ = file;
    showImage(LOGO, QImage(file));
}

void TFEMPRESA::chooseWatermark(const QString& file)
{
    watermarkFile_ = file;
    showImage(MARCA, QImage(file));
}

// Stores the file's bytes as they are, without converting the image. An empty path, meaning no
// file was chosen yet, and a file that cannot be opened both throw before the row is touched.
void TFEMPRESA::savePicture(const QString& column, const QString& file)
{
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw AppError("No se puede abrir el archivo \"" + file + "\"");
    rows_->setValue(column, f.readAll());
    // Posts the whole row, so text changes still pending in the boxes are saved along with the
    // picture.
    rows_->post();
}

// Redraws both labels from the row, which also replaces a preview that was chosen but not saved.
void TFEMPRESA::showPictures()
{
    showImage(MARCA, imageOf(rows_->value("CBB")));
    showImage(LOGO, imageOf(rows_->value("LOGO_CIA")));
}

void TFEMPRESA::closeEvent(QCloseEvent* event)
{
    // An exception from post skips both commits. The check below then finds the row still in edit
    // and keeps the window open, so the typed values are not lost.
    ui::guarded(this, [this] {
        if (CONDB_C->DB_) {
            rows_->post();
            TCON_DB::COMMIT(CONDB_C.get(), true);
        }
        TCON_DB::COMMIT(VCON_SAT.get(), true);
    });
    if (rows_->isEditing()) {
        event->ignore();
        return;
    }
    Tfwingen2::closeEvent(event);
}
