#pragma once

// Makes the company's error log (LOGS_ERRORS, on a connection of its own) the place where the
// screens and rules classes leave the words of a failure they do not show: a row per such
// failure, under the teller's class name, at this workstation, with the failure as
// TERRORSDAO::textOf keeps it.
void installScreenErrorLog();
