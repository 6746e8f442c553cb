#pragma once

// Wires the program together: the screens the main window opens by name, the printouts the
// report registry creates by class name, and the windowed services of the lower layers.
void registerScreens();
void registerReportForms();
void installWindowedServices();
