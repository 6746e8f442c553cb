/*
 * Edits the rows of USUARIOS and, for the current user, the menu permissions in the current
 * company. A change of row reloads permissions_, the set as saved, and redraws four lists that
 * walk down the menu tree. Checks are edited on the third level; those of the upper two are worked
 * out from permissions_ with the boxes on screen laid over it. Saving posts the user first and
 * then writes the permissions of the open submenu alone. Opening another submenu rebuilds the
 * boxes from permissions_, so ticks not saved are dropped.
 */
#include "core/ui/Tfuser.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/data/UserPermissions.h"
#include "core/data/tusuario.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The enciphered password must fit USUARIOS.PASSWD.
constexpr int kPasswdColumn = 40;
constexpr qint64 kMaxPhotoBytes = 21000;

QListWidget* titledList(QHBoxLayout* row, const QString& title)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    auto* list = new QListWidget;
    layout->addWidget(list);
    row->addWidget(box);
    return list;
}

// An item showing a check; the screen itself toggles the third level's (a click anywhere on
// the item or Space), the upper levels only show what is granted below them.
void addCheckable(QListWidget* list, const QString& caption, bool checked)
{
    auto* item = new QListWidgetItem(caption, list);
    // Without Qt::ItemIsUserCheckable the list does not flip the box itself. With it, a click on
    // the box would be handled by Qt and again by toggle().
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void setChecked(QListWidgetItem* item, bool checked) { item->setCheckState(checked ? Qt::Checked : Qt::Unchecked); }

}  // namespace

Tfuser::Tfuser(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("fuser");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();

    model_ = new EditGridModel(this);
    model_->setConnection(conn_.get());
    // PASSWD is among the stored columns but gets no bound edit; beforePost is what fills it.
    model_->setSource({"SELECT * FROM USUARIOS ORDER BY ID_USER",
                       "USUARIOS",
                       {"ID_USER"},
                       {"ID_USER", "CIA", "LOGIN", "PASSWD", "NOMBRE", "APELLIDOS", "FOTO", "TIPO", "COMISION"}});
    model_->setColumns({{"ID_USER", "CLAVE", {}, {}}, {"LOGIN", "USUARIO (LOGIN)", {}, {}}, {"NOMBRE", "NOMBRE DEL USUARIO", {}, {}}});

    auto* layout = new QVBoxLayout(this);
    NAV = new DbNavigator(model_, DbNavigator::All, this);
    layout->addWidget(NAV);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    DBG = new QTableView;
    DBG->setModel(model_);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(DBG);

    auto* data = new QGroupBox("Datos Usuario");
    form_ = new QFormLayout(data);
    binder_ = new FieldBinder(model_, this);
    const std::pair<const char*, const char*> fields[] = {{"ID_USER", "CLAVE"}, {"LOGIN", "LOGIN"},
                                                          {"NOMBRE", "NOMBRE"}, {"CIA", "EMPRESA"},
                                                          {"TIPO", "TIPO"},     {"COMISION", "COMISION %"}};
    for (const auto& [field, label] : fields) {
        auto* e = new QLineEdit;
        e->setObjectName(field);
        // Kept by field name so that the TIPO row of the form can be found again.
        edits_.insert(field, e);
        binder_->bind(e, field);
        model_->setFieldLabel(field, label);
        form_->addRow(label, e);
    }
    EDPASS = new QLineEdit;
    EDPASS->setEchoMode(QLineEdit::Password);
    EDPASS->setStyleSheet("lineedit-password-character: 35");  // shown as "#"
    form_->addRow("PASSWORD", EDPASS);
    top->addWidget(data);

    auto* photo = new QGroupBox("FOTO");
    auto* photoLayout = new QVBoxLayout(photo);
    FOTO = new QLabel;
    FOTO->setMinimumSize(120, 120);
    photoLayout->addWidget(FOTO);
    BELEGIR = new QPushButton("Elegir >>");
    photoLayout->addWidget(BELEGIR);
    top->addWidget(photo);

    auto* lists = new QHBoxLayout;
    layout->addLayout(lists);
    LMENU = titledList(lists, "MENU PRINCIPAL");
    LSUBMENU = titledList(lists, "SUBMENU");
    LSUBSUBMENU = titledList(lists, "SUB-SUBMENU");
    LSUBSUBSUBMENU = titledList(lists, "SUB-SUB-SUBMENU");
    BGUARDAR = new QPushButton("Guardar permisos");
    layout->addWidget(BGUARDAR);

    // Depends on the login now signed in, not on the user shown, so it is settled once.
    form_->setRowVisible(edits_.value("TIPO"), TusuarioBuss::getIsAnAdminAllowed(dm.LOGIN, *conn_));

    // A password is written only when typed; the stored one is never shown.
    connect(EDPASS, &QLineEdit::textEdited, this, [this] {
        // textEdited comes from typing and not from clear(), so emptying the box in code does not
        // set the flag. The box is not bound to the model, so typing in it must start the edit
        // itself.
        passwordEdited_ = true;
        ui::guarded(this, [this] { model_->edit(); });
    });
    model_->beforePost = [this](EditGridModel& m) {
        // A type left blank is stored as 0.
        if (m.value("TIPO").toString().trimmed().isEmpty())
            m.setValue("TIPO", 0);
        // Typing and then erasing leaves the flag set but the box empty; the stored password is
        // then kept.
        if (passwordEdited_ && !EDPASS->text().isEmpty()) {
            const QString cipher = TENCRYP_DECRYPT::Cifrar(EDPASS->text(), CLAVE_CIFRADO);
            // The limit is tested on the enciphered text, not on what was typed: 40 characters
            // pass, 41 raise. PASSWD is set after the test, so a refusal leaves it as it was.
            if (cipher.size() > kPasswdColumn)
                throw AppError("LA CONTRASEÑA NO PUEDE TENER MAS DE 23 CARACTERES");
            m.setValue("PASSWD", cipher);
        }
    };
    model_->setFieldLabel("PASSWD", "PASSWORD");
    model_->beforeDelete = [this](EditGridModel& m) {
        TusuarioBuss::checkDelete(m.value("ID_USER").toInt(), TDMod::current().ID_USER, *conn_);
    };
    model_->afterPost = [this](EditGridModel&) {
        // Without this reset the next post, perhaps for another field, would write the password
        // again.
        passwordEdited_ = false;
        EDPASS->clear();
    };
    connect(model_, &EditGridModel::currentRowChanged, this, [this] { ui::guarded(this, [this] { rowChanged(); }); });
    connect(model_, &EditGridModel::stateChanged, this, [this](EditGridModel::State state) {
        if (state == EditGridModel::State::Browse && passwordEdited_) {  // cancelled
            passwordEdited_ = false;
            EDPASS->clear();
        }
    });
    connect(model_, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(DBG, &QTableView::clicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { model_->setCurrentRow(i.row()); }); });
    connect(BELEGIR, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, {}, QDir::homePath(), "*.jpg");
        if (!path.isEmpty())
            ui::guarded(this, [&] { ELEGIR_FOTO(path); });
    });
    connect(LMENU, &QListWidget::currentRowChanged, this, [this](int row) { selectMenu(row); });
    connect(LSUBMENU, &QListWidget::currentRowChanged, this, [this](int row) { selectSubmenu(row); });
    connect(LSUBSUBMENU, &QListWidget::currentRowChanged, this, [this](int row) {
        LSUBSUBSUBMENU->clear();
        const TMenuItemDef* sub = currentSubmenu();
        if (!sub || row < 0 || row >= sub->items.size())
            return;
        for (const TMenuItemDef& item : sub->items[row].items)
            addCheckable(LSUBSUBSUBMENU, item.caption, UserPermissions::granted(permissions_, item));
    });
    connect(LSUBSUBMENU, &QListWidget::itemClicked, this, &Tfuser::toggle);
    LSUBSUBMENU->installEventFilter(this);
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR_PERMISOS(); }); });
    NAV->setAfterAction([this](DbNavigator::Button b) {
        // A refresh may leave the current row number as it was, so the photo and permissions are
        // read again here.
        if (b == DbNavigator::Refresh)
            rowChanged();
    });

    // Opened once the signals are connected, so a row change reported on opening reaches
    // rowChanged. The fillMenu after it draws the menu even when there is no user.
    model_->open();
    fillMenu();
}

Tfuser::~Tfuser() = default;

bool Tfuser::tipoVisible() const { return form_->isRowVisible(edits_.value("TIPO")); }

// The permissions must be loaded before fillMenu, which works out its checks from them. A password
// typed for the former row is discarded, so it cannot be stored in this one.
void Tfuser::rowChanged()
{
    passwordEdited_ = false;
    EDPASS->clear();
    showPhoto();
    loadPermissions();
    fillMenu();
}

void Tfuser::loadPermissions()
{
    // Emptied first: with no current row, or if the load raises, the former user's permissions do
    // not linger.
    permissions_.clear();
    if (model_->currentRow() >= 0)
        permissions_ = UserPermissions::load(*conn_, TDMod::current().CIA, model_->value("ID_USER").toInt());
}

void Tfuser::showPhoto()
{
    QPixmap picture;
    const QByteArray bytes = model_->value("FOTO").toByteArray();
    if (!bytes.isEmpty())
        picture.loadFromData(bytes);
    // A missing or unreadable picture clears the label, so the former user's photo does not stay.
    // A 400 by 200 picture in a 120 by 120 label is shown at 120 by 60.
    FOTO->setPixmap(picture.isNull() ? QPixmap() : picture.scaled(FOTO->size(), Qt::KeepAspectRatio));
}

// Depth is the number of levels down to the third one: 2 for a main menu, 1 for a submenu, 0 for
// the entry itself. One granted entry is enough, and a branch with no entries at that level counts
// as not granted.
bool Tfuser::grantedBelow(const TMenuItemDef& item, int depth) const
{
    if (depth == 0)
        return UserPermissions::granted(shownPermissions(), item);
    for (const TMenuItemDef& child : item.items)
        if (grantedBelow(child, depth - 1))
            return true;
    return false;
}

// The saved permissions with the boxes on screen laid over them: with A and B saved, B unticked
// and C ticked, the result is A and C. Boxes and menu entries are matched by position, so the list
// must be filled in the order of sub->items.
QSet<QString> Tfuser::shownPermissions() const
{
    QSet<QString> shown = permissions_;
    const TMenuItemDef* sub = currentSubmenu();
    for (int i = 0; sub && i < LSUBSUBMENU->count() && i < sub->items.size(); ++i) {
        const QString name = sub->items[i].name.toUpper();
        if (LSUBSUBMENU->item(i)->checkState() == Qt::Checked)
            shown.insert(name);
        else
            shown.remove(name);
    }
    return shown;
}

void Tfuser::toggle(QListWidgetItem* item)
{
    if (!item)
        return;
    // Flipped first, because grantedBelow reads the boxes. Unticking a submenu's last granted
    // entry then clears its check, and the main menu's too if no other submenu has one.
    setChecked(item, item->checkState() != Qt::Checked);
    const int top = LMENU->currentRow();
    if (top >= 0 && top < LMENU->count())
        setChecked(LMENU->item(top), grantedBelow(MAIN_MENU()[top], 2));
    const int sub = LSUBMENU->currentRow();
    if (const TMenuItemDef* submenu = currentSubmenu())
        setChecked(LSUBMENU->item(sub), grantedBelow(*submenu, 1));
}

bool Tfuser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LSUBSUBMENU && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        toggle(LSUBSUBMENU->currentItem());
        // The key is consumed, so the list does not act on it as well.
        return true;
    }
    return Tfwingen2::eventFilter(watched, event);
}

void Tfuser::fillMenu()
{
    // The open menu and submenu are remembered, so going from user to user keeps the same place in
    // the tree.
    const int top = LMENU->currentRow();
    const int sub = LSUBMENU->currentRow();
    const QSignalBlocker blockTop(LMENU);
    // Once cleared, the list has no current row and currentSubmenu() is null, so the checks below
    // come from permissions_ alone. The third-level boxes, which may still be the former user's,
    // are left out.
    LMENU->clear();
    for (const TMenuItemDef& item : MAIN_MENU())
        addCheckable(LMENU, item.caption, grantedBelow(item, 2));
    LMENU->setCurrentRow(top);
    // Signals of LMENU are blocked here, so its row change has to be passed on by hand.
    selectMenu(top);
    LSUBMENU->setCurrentRow(sub);
    // Called directly too, because setCurrentRow sends no signal when the row does not change, as
    // when sub is -1.
    selectSubmenu(sub);
}

void Tfuser::selectMenu(int index)
{
    // Clearing the list would otherwise report a row change and run selectSubmenu halfway through.
    const QSignalBlocker block(LSUBMENU);
    LSUBMENU->clear();
    LSUBSUBMENU->clear();
    LSUBSUBSUBMENU->clear();
    if (index < 0 || index >= MAIN_MENU().size())
        return;
    // When called from code with another row, the list is made to follow, with signals blocked so
    // that this method is not entered again.
    if (LMENU->currentRow() != index) {
        const QSignalBlocker blockTop(LMENU);
        LMENU->setCurrentRow(index);
    }
    for (const TMenuItemDef& item : MAIN_MENU()[index].items)
        addCheckable(LSUBMENU, item.caption, grantedBelow(item, 1));
}

// Points into the menu tree, which keeps ownership, so the result outlives a redraw of the lists.
// Null when either of the two upper lists has no valid row.
const TMenuItemDef* Tfuser::currentSubmenu() const
{
    const int top = LMENU->currentRow();
    const int sub = LSUBMENU->currentRow();
    if (top < 0 || top >= MAIN_MENU().size() || sub < 0 || sub >= MAIN_MENU()[top].items.size())
        return nullptr;
    return &MAIN_MENU()[top].items[sub];
}

void Tfuser::selectSubmenu(int index)
{
    LSUBSUBMENU->clear();
    LSUBSUBSUBMENU->clear();
    // The list's row is set before currentSubmenu() is asked, since that reads the lists and not
    // the index given here.
    if (LSUBMENU->currentRow() != index && index >= 0 && index < LSUBMENU->count()) {
        const QSignalBlocker block(LSUBMENU);
        LSUBMENU->setCurrentRow(index);
    }
    const TMenuItemDef* sub = currentSubmenu();
    if (!sub)
        return;
    for (const TMenuItemDef& item : sub->items)
        addCheckable(LSUBSUBMENU, item.caption, UserPermissions::granted(permissions_, item));
}

void Tfuser::GUARDAR_PERMISOS()
{
    const TMenuItemDef* sub = currentSubmenu();
    if (!sub || model_->currentRow() < 0)
        return;
    // Gathered before the post: a row change during it would refill the boxes from the saved
    // permissions and lose the ticks.
    QStringList checked;
    for (int i = 0; i < LSUBSUBMENU->count() && i < sub->items.size(); ++i)
        if (LSUBSUBMENU->item(i)->checkState() == Qt::Checked)
            checked << sub->items[i].name;
    // The user is saved first: permissions of a row never saved would pass to a later user of that number.
    model_->post();
    inTransaction(*conn_, false, [&] {
        // The submenu's full list of entries goes along with the ticked ones, so what is not
        // granted can be told too. The id is read after the post, from the row as stored.
        UserPermissions::save(*conn_, TDMod::current().CIA, model_->value("ID_USER").toInt(), sub->items, checked);
    });
    // Reads back what was stored, so the checks on all levels show the saved state.
    loadPermissions();
    fillMenu();
}

void Tfuser::ELEGIR_FOTO(const QString& path)
{
    if (QFileInfo(path).size() >= kMaxPhotoBytes) {
        ui::error("Error: La imagen debe ser menor a 15 kb", this);
        return;
    }
    QFile file(path);
    // A file that does not exist has size 0 and passes the size test; it is caught here.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError("No se pudo leer " + path);
    model_->setValue("FOTO", file.readAll());
    // Stored at once, without waiting for the navigator. The label is redrawn by hand, since the
    // current row has not changed.
    model_->post();
    showPhoto();
}

void Tfuser::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        if (conn_->DB_) {
            // Closing saves a pending edit instead of asking; without a database there is nothing
            // to save to, and this is skipped.
            model_->post();
            TCON_DB::COMMIT(conn_.get(), true);
        }
    });
    // A row that could not be saved stays on screen, as typed, for the user to mend or cancel.
    if (model_->isEditing()) {
        event->ignore();
        return;
    }
    Tfwingen2::closeEvent(event);
}
