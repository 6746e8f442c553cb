#pragma once
#include "core/ui/grid/CatalogGridScreen.h"
#include <QList>

class DbNavigator;
class EditGridModel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTableView;
class TCON_DB;

// "CATALOGO DE LAYOUTS": the layout categories and, below, the node layouts of the current one.
class TFCAT_FAC_ELEC : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFCAT_FAC_ELEC(QWidget* parent = nullptr);
    EditGridModel* layouts() const { return layouts_; }
    DbNavigator* layoutNavigator() const { return layoutNav_; }

private:
    void showLayouts();

    EditGridModel* layouts_;
    DbNavigator* layoutNav_;
};

// "CAMPOS": the catalog of the fields the layouts place.
class TFCAMPOS : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFCAMPOS(QWidget* parent = nullptr);
};

// "ADMINSITRACION DE LAYOUTS": the fields of each node layout, by category; a field number
// shows that field's definition from the catalog.
class TFADM_LAYOUTS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFADM_LAYOUTS(QWidget* parent = nullptr);
    ~TFADM_LAYOUTS() override;

    // The category at that position of the combo box becomes the current one.
    void CHANGE_CATEGORIA(int index);
    // A click on the list box's item: the grid shows that layout's fields.
    void SHOW_LAYOUT(int row);

    QComboBox* CBCATEGORIAS;
    QListWidget* LBLAYOUTS;
    QTableView* DBGrid1;
    EditGridModel* fields() const { return fields_; }
    DbNavigator* navigator() const { return nav_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
    EditGridModel* fields_;
    DbNavigator* nav_;
    QList<int> categories_;
    QList<int> layoutIds_;
    int category_ = 0;
    int layout_ = 0;
};

// "DATOS GENERALES": the general e-invoicing data, the key's password kept enciphered.
class TFDATOS_GEN_FE : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFDATOS_GEN_FE(QWidget* parent = nullptr);

    QLineEdit* EDPATH_CER;
    QLineEdit* EDPATH_KEY;
    QLineEdit* EDPASSWORD;

private:
    void showPassword();
};
