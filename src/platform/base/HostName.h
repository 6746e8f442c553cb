#pragma once
#include <QString>

namespace hostname {

// The workstation's name, the point of sale's identity: COMPUTERNAME when set, else the
// host name in upper case.
QString computerName();

}  // namespace hostname
