#pragma once
#include <vector>

// One schema script of db/, embedded in the program at build time.
struct DbScript {
    const char* name;
    const char* text;
};

// The company schema scripts in the order they are applied, followed by "demo", "demo_data"
// (what only the demo company holds) and "sat" (the SAT catalog database, never applied to a
// company database).
const std::vector<DbScript>& embeddedDbScripts();
