#pragma once

// Registers by class name the screens of the company's master data: the company, the small
// catalogs, the SAT catalogs, the folio counters, the price list load and the product code
// relation tool.
void registerMasterDataScreens();
