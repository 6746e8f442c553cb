#pragma once
#include <QtGlobal>

// The 128-bit mix on four words, the step both the key digest and its mixing cipher repeat.
// Exposed for its known-answer test.
void cipherMix128(quint32& aa, quint32& bb, quint32& cc, quint32& dd);
