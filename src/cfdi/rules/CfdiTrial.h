#pragma once

// A save's trial of the CFDI its document will get: while one runs on this thread, the build
// judges the document and leaves behind nothing but what its caller's savepoint rolls back. It
// writes no file, and keeps nothing on a connection of its own (a Carta Porte's new IdCCP is
// stored by the stamping build alone).
namespace cfditrial {

bool running();

// Marks the thread's builds as a trial for its lifetime.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool outer_;
};

}  // namespace cfditrial
