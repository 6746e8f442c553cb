#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The delivery result of each line of one document on a route: its state and a remark.
class TFRUTADETALLE : public Tfwingen2 {
    Q_OBJECT
public:
    enum TbtnMov1 { b_start2, b_finish2, b_only_read2 };

    explicit TFRUTADETALLE(QWidget* parent = nullptr);
    ~TFRUTADETALLE() override;

    // Opens the returns screen for a sale's folio, modally; the program installs it. Without
    // one, "DEVOLUCION" answers that it is not available yet.
    using ReturnsScreen = std::function<void(int folio, QWidget* owner)>;
    static void setReturnsScreen(ReturnsScreen screen);

    void SET_DATA_INI(TbtnMov1 mode, int idRuta, const QString& serie, int folio, int td);
    void moveToLine();
    void editRemark();
    void SAVE();
    void DEVOLUCION();

    QLabel* STFOLIO;
    QLabel* LCLIENTE;
    QLabel* LIMPORTE;
    QLabel* LFECHA;
    QLabel* LRUTA;
    QTableView* DBG;
    TGridModel* GRID;
    QPushButton* BMAS;
    QPushButton* BSAVE;
    QComboBox* CBSTAT;
    QPushButton* BDEVOLUCION;
    QPlainTextEdit* RE_OBSERVACIONES;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void remarkReadOnly(bool readOnly);
    int currentCtrl() const;

    std::unique_ptr<TCON_DB> conn_;
    db::Query lines_;
    TbtnMov1 mode_ = b_only_read2;
    int IDRUTA = 0;
    int FOLIO = 0;
    int TD = 0;
    QString SERIE;
};
