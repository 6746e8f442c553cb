#pragma once
#include "core/records/MainMenu.h"
#include "core/ui/Tfwingen2.h"
#include <QHash>
#include <QSet>
#include <memory>

class DbNavigator;
class EditGridModel;
class FieldBinder;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;
class TCON_DB;

// The users screen: users with their photo and password, and the screens each may open,
// chosen on the main menu's tree. Each saved or deleted user and each saving of permissions is
// committed at once; the logged-in user and a company's last administrator cannot be deleted.
class Tfuser : public Tfwingen2 {
    Q_OBJECT
public:
    explicit Tfuser(QWidget* parent = nullptr);
    ~Tfuser() override;

    EditGridModel* model() const { return model_; }
    QLineEdit* edit(const QString& field) const { return edits_.value(field); }
    bool tipoVisible() const;

    // A photo file for the current user: refused (with a message) from 21,000 bytes on.
    void ELEGIR_FOTO(const QString& path);
    // Choosing a top item lists its sub-items; choosing a sub-item lists its screens.
    void selectMenu(int index);
    void selectSubmenu(int index);
    void GUARDAR_PERMISOS();

    QLineEdit* EDPASS;
    QLabel* FOTO;
    QPushButton* BELEGIR;
    QPushButton* BGUARDAR;
    QListWidget* LMENU;
    QListWidget* LSUBMENU;
    QListWidget* LSUBSUBMENU;
    QListWidget* LSUBSUBSUBMENU;
    DbNavigator* NAV;
    QTableView* DBG;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rowChanged();
    void loadPermissions();
    void fillMenu();
    void showPhoto();
    bool grantedBelow(const TMenuItemDef& item, int depth) const;
    // The saved permissions with the shown third level's checks in place of its saved ones.
    QSet<QString> shownPermissions() const;
    void toggle(QListWidgetItem* item);
    const TMenuItemDef* currentSubmenu() const;

    std::unique_ptr<TCON_DB> conn_;
    EditGridModel* model_;
    FieldBinder* binder_;
    QFormLayout* form_;
    QHash<QString, QLineEdit*> edits_;
    QSet<QString> permissions_;
    bool passwordEdited_ = false;
};
