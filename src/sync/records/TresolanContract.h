#pragma once
#include <QList>
#include <QString>

// The operations of the central service's TresolanWS interface, as the service names them
// letter for letter. The client and the test double both work from this table.
namespace tresolan {

enum class WireType {
    Short,  // XML Schema short: company, point of sale, user, process and status numbers
    Int,    // XML Schema int
    Text,
};

struct Param {
    QString name;
    WireType type;
};

struct Operation {
    QString name;
    QList<Param> params;         // in wire order
    QString successCode;         // element 0 of a successful reply; empty for operations never called
    QString otherSuccessCode{};  // a second code the service also answers on success, if any

    bool accepts(const QString& code) const
    {
        return code == successCode || (!otherSuccessCode.isEmpty() && code == otherSuccessCode);
    }
};

// The thirteen operations in the order of the interface's slots.
const QList<Operation>& operations();
// The operation of that name; raises for a name outside the contract.
const Operation& operation(const QString& name);

}  // namespace tresolan
