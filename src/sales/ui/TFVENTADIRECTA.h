#pragma once
#include "sales/ui/TFVENTASGRAL.h"

// The direct sale: products leave the warehouse when the sale is saved.
class TFVENTADIRECTA : public TFVENTASGRAL {
    Q_OBJECT
public:
    explicit TFVENTADIRECTA(QWidget* parent = nullptr);
    void FormCreate() override;
    bool FormShortCut(int key, Qt::KeyboardModifiers modifiers) override;

protected:
    // For the classes below this one, which open with their own name.
    TFVENTADIRECTA(const QString& className, QWidget* parent);
};
