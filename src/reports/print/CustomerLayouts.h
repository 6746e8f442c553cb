#pragma once

// Registers the customer ticket and plain invoice layouts under their class names, so that
// the report registry creates them for its layout keys.
void registerCustomerLayouts();
