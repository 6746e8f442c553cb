#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TCON_DB;

// Base of the stock filter screens: brand and line combos (first entry "all", key -1) and the
// product filter through the product search. Derived screens add their controls below.
class TFFILTROS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFFILTROS(QWidget* parent = nullptr);
    ~TFFILTROS() override;

    // Fills a combo from a catalog with FIRST (key -1) on top, selected; keys are the items' data.
    static void fillCatalog(QComboBox* combo, TCON_DB& conn, const QString& id, const QString& desc,
                            const QString& table, const QString& orderBy, const QString& first);
    QString marca() const;
    QString clasificacion() const;
    // The product picked, when "FILTRAR MATERIAL" is checked; else empty.
    QString producto();
    void BUSCAR_MATERIAL();

    QComboBox* CBMARCA;
    QComboBox* CBCLAS;
    QCheckBox* CHBFILTRAR;
    QPushButton* BBUSCAR_MAT;
    QLineEdit* EDMATERIAL;

protected:
    TCON_DB& conn() { return *conn_; }
    QVBoxLayout* body_;

private:
    std::unique_ptr<TCON_DB> conn_;
    QString material_;
};
