#pragma once
#include "einvoice_admin/ui/TFAC_ELEC_ADM.h"
#include <optional>

class QPushButton;

// Picks a stamped document from the administration list: its UUID goes to UUID_REL of the run's
// related-CFDI record (empty: nothing was picked).
class TFAC_ELEC_FIND : public TFAC_ELEC_ADM {
    Q_OBJECT
public:
    explicit TFAC_ELEC_FIND(QWidget* parent = nullptr);

    static inline const QString kSIN_TIMBRE = "Error : SIN CORRESPONDENCIA DE CONSULTA O SIN TIMBRE FISCAL";

    // Shows the picker modally and returns the UUID picked, empty when none; with a customer, it
    // lists only that customer's documents.
    static QString pick(QWidget* owner, std::optional<int> customer = std::nullopt);

    void BitBtn1Click();

    QPushButton* BitBtn1;
};
