#pragma once
#include "cfdi/rules/CfdiProcessRun.h"
#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;

// "MONITOR PROCESOS": runs the steps of one saved CFDI document (stamp, files, mail, print)
// as soon as it is shown and painted, with the outcome lines and buttons to mail, open the CFDI
// folder and print again; its timer closes it when it closes by itself.
class TFAC_ELEC_MONITOR_PROC : public QDialog, private CfdiProcessView, private CfdiReports {
    Q_OBJECT
public:
    explicit TFAC_ELEC_MONITOR_PROC(QWidget* parent = nullptr);
    ~TFAC_ELEC_MONITOR_PROC() override;

    void SET_PROC_cFDI(TCON_DB& VCON, int VCIA, int VTD, int VFOL, int VCLI, int VFOL_SAL, const QString& VSERIE,
                       const std::optional<TMapString>& PROC_CFDI);
    void setautoCloseWindow(bool value) { autoCloseWindow = value; }
    bool getAutoCloseWindow() const { return autoCloseWindow; }
    static bool TIMBRADO_OK() { return CfdiProcessRun::TIMBRADO_OK; }
    // What the stamping step answered instead of stamping (CfdiProcessRun::stampRefusal).
    QStringList stampRefusal() const { return run_ ? run_->stampRefusal() : QStringList(); }

    bool leyendapagare = false;

    QProgressBar* PB;
    QProgressBar* PBGENYTIM;
    QTextEdit* RichEdresult;
    QPushButton* SB1;
    QPushButton* SB2;
    QPushButton* SB3;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QLabel* imgCode;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Timer1Timer();

    void clearLines() override;
    void addLine(const QString& text, bool red) override;
    void replaceLines(const QStringList& lines) override;
    void setStepMaximum(int maximum) override;
    void advanceStep() override;
    void setButtonEnabled(int button, bool enabled) override;
    void setImageEnabled(int image, bool enabled) override;
    QString failureText(const std::exception& failure) override;
    void showError(const QString& text) override;
    void showInfo(const QString& text) override;
    void showMailDialog(const std::shared_ptr<TMAIL>& mail) override;
    TCFDIProgress& builderProgress() override;
    QString CHOOSE_SIMPLE_REPORT(const QString& NAME_REPORT, qint16 PRINT_, TDATA_GEN& DATOS) override;

    class Progress;
    std::unique_ptr<Progress> progress_;
    std::unique_ptr<CfdiProcessRun> run_;
    bool INICIO = true;
    bool closeWindowNow = false;
    bool autoCloseWindow = false;
};
