#pragma once

// Registers every screen class of the program with the main window's dispatcher.
void registerScreens();
