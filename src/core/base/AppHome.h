#pragma once
#include <QString>

// The folder that holds conf.ini and the files written beside the program, with its
// trailing separator: TRESOLAN_HOME when set (start-up puts --home there), else the
// program's folder.
QString appHomeFolder();
